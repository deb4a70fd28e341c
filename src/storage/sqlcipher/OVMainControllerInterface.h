#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// What the database writer queues need of the main controller. The main
// controller (a QObject) implements it; the queues hold it through a QPointer
// and find this interface with dynamic_cast, so a controller that is gone is
// never called. mpcName() and currentBackupPath() are read from the queues'
// worker threads and must be safe to call from any thread; the other calls
// are delivered on the controller's own thread.
class OVMainControllerInterface {
public:
    virtual ~OVMainControllerInterface() = default;

    // Sends a message to the background daemon.
    virtual void sendDataTag(const QVariantMap &data, const QString &tag) = 0;
    // This computer's folder on the account: "/" followed by its name.
    virtual QString mpcName() const = 0;
    // The local-backup folder of the backup in progress.
    virtual QString currentBackupPath() const = 0;
    // Recomputes the used quota from the listing database.
    virtual void updateQuotaAfterBackupUsingLDB() = 0;
};

// Told when a writer queue's worker has ended; delivered on the delegate's
// own thread.
class OrvaneDBManagerDelegate {
public:
    virtual ~OrvaneDBManagerDelegate() = default;
    virtual void didDBOperationStoped(QObject *manager) = 0;
};
