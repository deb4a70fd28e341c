#pragma once

#include "storage/sqlcipher/OVMainControllerInterface.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The worker thread and timer that both database writer queues share: a
// repeating tick on a thread of its own, a graceful stop (the tick decides
// when the queues are empty), an immediate stop, and the delegate and main
// controller, neither owned.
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

    bool isStopRequested() const { return mStopDBOperation.load(); }
    bool isImmediateStopRequested() const { return mStopDBOperationImmidietly.load(); }

protected:
    explicit DBManagerWorker(int intervalMilliseconds, int pacingEvery, int pacingMilliseconds);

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
};
