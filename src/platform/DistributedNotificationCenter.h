#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// Notifications for other programs of the same user (the monitor, the log
// viewer, the sync daemon): one signal of one fixed interface on the
// session bus, carrying the notification's name, its object and its
// user-info dictionary. Never over a network socket. Without a session bus,
// posting fails and observing receives nothing.
class DistributedNotificationCenter : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPath = "/com/orvane/DistributedNotification";
    static constexpr const char *kInterface = "com.orvane.DistributedNotification";
    static constexpr const char *kSignal = "notification";

    // False, with the reason, when there is no session bus, when the bus
    // cannot carry the name, the object or a value unchanged (see
    // BusValue.h), or when the signal could not be sent. userInfo values are
    // texts, numbers, booleans, bytes, lists or maps.
    static bool post(const QString &name, const QString &object = QString(),
                     const QVariantMap &userInfo = QVariantMap(), QString *error = nullptr);

    // The observing side: one per process.
    static DistributedNotificationCenter *defaultCenter();
    // post() without an object, keeping the reason of a failure.
    bool postNotificationName(const QString &name, const QVariantMap &userInfo = {});
    QString lastError() const { return mLastError; }

signals:
    // Every notification posted in the session, this program's included.
    void notificationPosted(const QString &name, const QVariantMap &userInfo);
    // The same with the notification's object (empty when it has none).
    void notificationPostedWithObject(const QString &name, const QString &object, const QVariantMap &userInfo);

private slots:
    void deliver(const QString &name, const QString &object, const QVariantMap &userInfo);

private:
    explicit DistributedNotificationCenter(QObject *parent = nullptr);

    QString mLastError;
};

} // namespace platform
