/*
 * Runs an action once a second between start() and stop(), with mRunning deciding whether a tick
 * still counts.
 */
#include "backup/BackupCountdown.h"

#include "platform/MainThread.h"

BackupCountdown::BackupCountdown(QObject *parent)
    : QObject(parent)
{
    mTimer.setInterval(1000);
    connect(&mTimer, &QTimer::timeout, this, &BackupCountdown::tick);
}

bool BackupCountdown::start()
{
    std::lock_guard<std::recursive_mutex> lock(mTickLock);
    // A second start changes nothing, so the count under way is not reset.
    if (mRunning.load())
        return false;
    mCount.store(kSeconds);
    mRunning.store(true);
    mTimer.start();
    return true;
}

void BackupCountdown::stop()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mTickLock);
        mRunning.store(false);
    }
    // A QTimer may only be stopped from its own thread. The flag is checked again there because a
    // start() may have come in between.
    if (platform::MainThread::isCurrent())
        mTimer.stop();
    else
        QMetaObject::invokeMethod(this, [this] {
            if (!mRunning.load())
                mTimer.stop();
        }, Qt::QueuedConnection);
}

void BackupCountdown::tick()
{
    // The lock is recursive, so the action may call stop() from within a tick.
    std::lock_guard<std::recursive_mutex> lock(mTickLock);
    if (!mRunning.load()) {
        mTimer.stop();
        return;
    }
    if (mAction)
        mAction();
}
