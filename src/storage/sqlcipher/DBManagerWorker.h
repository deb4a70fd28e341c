#pragma once

#include "storage/sqlcipher/OVMainControllerInterface.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <optional>

// What both database writer queues share: a repeating tick on a worker
// thread of its own, a graceful stop (the tick decides when the queues are
// empty), an immediate stop, the delegate and main controller (neither
// owned), the database folder in use and the details file that the daemon
// reads.
class DBManagerWorker : public QObject {
    Q_OBJECT
public:
    ~DBManagerWorker() override;

    void setDelegate(QObject *delegate);
    virtual void setMainController(QObject *controller);

    // Clears both stop flags and starts the worker (after the previous one,
    // if any, has ended).
    void startDBOperation();
    // Lets the worker write what is queued, then end.
    virtual void stopDBOperation();
    // Ends the worker's loop now; a batch in progress stops at its next entry.
    void stopDBOperationImmediately();

    // One tick: writes what is queued.
    virtual void updaterTimer() = 0;

    bool isWorkerRunning() const;
    // Waits for the worker to end; false on time-out.
    bool waitForWorker(int milliseconds);

    void setUpdateInterval(int milliseconds);
    int updateInterval() const { return mInterval.load(); }
    // A pause of pauseMilliseconds after every `every` entries of a batch,
    // so that a large batch does not hold the disk; 0 turns it off.
    void setBatchPacing(int every, int pauseMilliseconds);

    // The database folder the batches write into.
    QString pathToUpdate() const;

    bool isStopRequested() const { return mStopDBOperation.load(); }
    bool isImmediateStopRequested() const { return mStopDBOperationImmidietly.load(); }

protected:
    explicit DBManagerWorker(int intervalMilliseconds, int pacingEvery, int pacingMilliseconds);

    // The folder of the application file becomes pathToUpdate, made private
    // when it is missing.
    void setPathToUpdateFromApplicationFile(int applicationFile);

    // What each queue puts into its details file beside the server values
    // both write.
    struct DetailsFileValues {
        QString userName;
        // In clear; the file holds it scrambled.
        QString password;
        // "Encryption Key" of a storage-service account with a private key.
        QString privateKeyName;
        // A file of this user marked in progress by another program is left
        // as it is; none: always written.
        std::optional<QString> keepInProgressFileOf;
        QVariantMap more;
    };
    // Updates the details file (application file), keeping other keys.
    void writeDetailsFile(int applicationFile, const DetailsFileValues &values);

    // Ends the loop after this tick (the tick found nothing left to do).
    void endWorkerLoop();
    OVMainControllerInterface *controller() const;
    QObject *controllerObject() const { return mMainController.data(); }
    // Runs the call on the controller's thread, if it is still there.
    void postToController(std::function<void(OVMainControllerInterface *)> call);
    // After the entry with this index (from 0): pause when it is due.
    void paceAfterEntry(int index) const;
    // Stops the worker and waits for it; for destructors of subclasses, whose
    // tick must not run once they are gone.
    void shutDownWorker();

private:
    void updaterThread();

    QPointer<QObject> mDelegate;
    QPointer<QObject> mMainController;
    QThread *mDBThraed = nullptr;
    mutable QMutex mStateLock;
    QWaitCondition mWake;
    bool mCancelled = false;
    bool mTimerValid = false;
    std::atomic<bool> mStopDBOperation{false};
    std::atomic<bool> mStopDBOperationImmidietly{false};
    std::atomic<int> mInterval;
    std::atomic<int> mPacingEvery;
    std::atomic<int> mPacingMilliseconds;
    mutable QMutex mPathLock;
    QString mPathToUpdate;
};
