#include "storage/sqlcipher/DBManagerWorker.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

DBManagerWorker::DBManagerWorker(int intervalMilliseconds, int pacingEvery, int pacingMilliseconds)
    : mInterval(intervalMilliseconds), mPacingEvery(pacingEvery), mPacingMilliseconds(pacingMilliseconds)
{
}

DBManagerWorker::~DBManagerWorker()
{
    shutDownWorker();
}

void DBManagerWorker::shutDownWorker()
{
    stopDBOperationImmediately();
    if (mDBThraed) {
        mDBThraed->wait();
        delete mDBThraed;
        mDBThraed = nullptr;
    }
}

void DBManagerWorker::setDelegate(QObject *delegate)
{
    mDelegate = delegate;
}

void DBManagerWorker::setMainController(QObject *controller)
{
    mMainController = controller;
}

OVMainControllerInterface *DBManagerWorker::controller() const
{
    return dynamic_cast<OVMainControllerInterface *>(mMainController.data());
}

void DBManagerWorker::postToController(std::function<void(OVMainControllerInterface *)> call)
{
    QObject *target = mMainController.data();
    if (!target)
        return;
    QPointer<QObject> guard(target);
    QMetaObject::invokeMethod(
        target,
        [guard, call = std::move(call)] {
            if (auto *c = dynamic_cast<OVMainControllerInterface *>(guard.data()))
                call(c);
        },
        Qt::QueuedConnection);
}

void DBManagerWorker::setUpdateInterval(int milliseconds)
{
    mInterval.store(milliseconds);
    QMutexLocker locker(&mStateLock);
    mWake.wakeAll();
}

void DBManagerWorker::setBatchPacing(int every, int pauseMilliseconds)
{
    mPacingEvery.store(qMax(0, every));
    mPacingMilliseconds.store(qMax(0, pauseMilliseconds));
}

void DBManagerWorker::paceAfterEntry(int index) const
{
    const int every = mPacingEvery.load();
    const int pause = mPacingMilliseconds.load();
    if (every > 0 && pause > 0 && index % every == 0)
        QThread::msleep(pause);
}

void DBManagerWorker::startDBOperation()
{
    if (mDBThraed) {
        // A worker that is still finishing its batch must end first: two
        // workers would write the same queue.
        stopDBOperationImmediately();
        mDBThraed->wait();
        delete mDBThraed;
        mDBThraed = nullptr;
    }
    mStopDBOperation.store(false);
    mStopDBOperationImmidietly.store(false);
    {
        QMutexLocker locker(&mStateLock);
        mCancelled = false;
        mTimerValid = true;
    }
    mDBThraed = QThread::create([this] { updaterThread(); });
    mDBThraed->start();
}

void DBManagerWorker::stopDBOperation()
{
    mStopDBOperation.store(true);
}

void DBManagerWorker::stopDBOperationImmediately()
{
    mStopDBOperationImmidietly.store(true);
    QMutexLocker locker(&mStateLock);
    mTimerValid = false;
    mCancelled = true;
    mWake.wakeAll();
}

void DBManagerWorker::endWorkerLoop()
{
    QMutexLocker locker(&mStateLock);
    mTimerValid = false;
    mCancelled = true;
    mWake.wakeAll();
}

bool DBManagerWorker::isWorkerRunning() const
{
    return mDBThraed && mDBThraed->isRunning();
}

bool DBManagerWorker::waitForWorker(int milliseconds)
{
    return !mDBThraed || mDBThraed->wait(QDeadlineTimer(milliseconds));
}

void DBManagerWorker::updaterThread()
{
    {
        QMutexLocker locker(&mStateLock);
        QElapsedTimer sinceTick;
        sinceTick.start();
        while (!mCancelled && mTimerValid) {
            const qint64 remaining = mInterval.load() - sinceTick.elapsed();
            if (remaining > 0) {
                // Woken early by a stop or a new interval: look again.
                mWake.wait(&mStateLock, QDeadlineTimer(remaining));
                continue;
            }
            locker.unlock();
            updaterTimer();
            locker.relock();
            sinceTick.restart();
        }
    }
    QObject *delegate = mDelegate.data();
    if (!delegate)
        return;
    QPointer<QObject> guard(delegate);
    QObject *self = this;
    QMetaObject::invokeMethod(
        delegate,
        [guard, self] {
            if (auto *d = dynamic_cast<OrvaneDBManagerDelegate *>(guard.data()))
                d->didDBOperationStoped(self);
        },
        Qt::QueuedConnection);
}
