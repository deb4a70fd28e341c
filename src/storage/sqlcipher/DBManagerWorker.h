#pragma once

#include "storage/sqlcipher/OVMainControllerInterface.h"

#include <QDeadlineTimer>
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
    // The manager goes: what is queued is written now, nothing held back.
    bool isEnding() const { return mEnding.load(); }

    // How long a manager that goes may take to write what it holds.
    static constexpr int kEndWritesMs = 5000;
    static constexpr int kStoppingTickMs = 50;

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
    // The graceful stop of a manager that goes: the worker ticks every
    // kStoppingTickMs at most until a tick finds nothing to write; waited
    // for until the deadline. Whether the worker ended (its last writes
    // done) in time.
    bool finishQueuedWrites(const QDeadlineTimer &deadline);
    // Stops the worker and waits for it; for destructors of subclasses, whose
    // tick must not run once they are gone. A worker ended this way does
    // not report its stop.
    void shutDownWorker();
    // Run on the worker after its last tick, before it reports its stop:
    // writes the last tick handed elsewhere end here.
    virtual void afterLastTick() {}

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
    std::atomic<bool> mShuttingDown{false};
    std::atomic<bool> mEnding{false};
    std::atomic<int> mInterval;
    std::atomic<int> mPacingEvery;
    std::atomic<int> mPacingMilliseconds;
    mutable QMutex mPathLock;
    QString mPathToUpdate;
};
