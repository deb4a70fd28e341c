/*
 * Runs a subclass's updaterTimer over and over on its own thread and stops that thread gracefully
 * or at once. The loop sleeps on mWake until the interval has passed, ticks, and goes on until
 * endWorkerLoop or an immediate stop ends it. mStateLock guards the loop flags and pairs with
 * mWake, while stop requests and settings are atomics that a tick can read without it. The
 * delegate and the controller are reached through queued calls on their own threads.
 */
#include "storage/sqlcipher/DBManagerWorker.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

DBManagerWorker::DBManagerWorker(int intervalMilliseconds, int pacingEvery, int pacingMilliseconds)
    : mInterval(intervalMilliseconds), mPacingEvery(pacingEvery), mPacingMilliseconds(pacingMilliseconds)
{
}

// A subclass must have called shutDownWorker in its own destructor, since its updaterTimer is gone
// by now; the second call then finds no thread to wait for.
DBManagerWorker::~DBManagerWorker()
{
    shutDownWorker();
}

bool DBManagerWorker::finishQueuedWrites(const QDeadlineTimer &deadline)
{
    if (!mDBThraed)
        return true;
    // Set before the wake-up, so that the loop picks the short interval when it looks again.
    mEnding.store(true);
    stopDBOperation();
    return mDBThraed->wait(deadline);
}

void DBManagerWorker::shutDownWorker()
{
    // Set before the stop, so that the ending worker sees it and queues no report to the delegate.
    mShuttingDown.store(true);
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
    // The lock keeps the wake-up from falling between the worker's look at the interval and its
    // sleep, where it would be lost.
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
    // With every = 100 the pauses follow the entries 0, 100 and 200. Zero is ruled out first
    // because a remainder by zero is undefined.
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
    // Cleared once the old worker has ended; any earlier, its batch could miss the stop and go on
    // writing.
    mStopDBOperation.store(false);
    mStopDBOperationImmidietly.store(false);
    {
        QMutexLocker locker(&mStateLock);
        // Set before the thread starts, or the loop would end without a tick.
        mCancelled = false;
        mTimerValid = true;
    }
    mDBThraed = QThread::create([this] { updaterThread(); });
    mDBThraed->start();
}

// Leaves the loop flags alone: the loop goes on until a tick sees the request and calls
// endWorkerLoop. The wake-up makes the loop look at its interval again but does not force a tick.
void DBManagerWorker::stopDBOperation()
{
    mStopDBOperation.store(true);
    QMutexLocker locker(&mStateLock);
    mWake.wakeAll();
}

void DBManagerWorker::stopDBOperationImmediately()
{
    // This flag is for a batch in progress, while mCancelled below ends the loop between ticks.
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
            // A manager that goes writes what is queued without waiting.
            const int interval = isEnding() ? qMin(mInterval.load(), kStoppingTickMs) : mInterval.load();
            // Counted from the end of the last tick: with an interval of 1000 and a wake-up after
            // 300 ms, 700 remain.
            const qint64 remaining = interval - sinceTick.elapsed();
            if (remaining > 0) {
                // Woken early by a stop or a new interval: look again.
                mWake.wait(&mStateLock, QDeadlineTimer(remaining));
                continue;
            }
            // The tick runs unlocked, because endWorkerLoop takes the same non-recursive mutex and
            // would deadlock.
            locker.unlock();
            updaterTimer();
            locker.relock();
            sinceTick.restart();
        }
    }
    afterLastTick();
    QObject *delegate = mDelegate.data();
    if (!delegate || mShuttingDown.load())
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

void DBManagerWorker::setPathToUpdateFromApplicationFile(int applicationFile)
{
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(applicationFile);
    if (!path.isEmpty() && !QFileInfo::exists(path))
        LocalDatabaseSupport::createPrivateFolder(path);
    QMutexLocker locker(&mPathLock);
    mPathToUpdate = path;
}

QString DBManagerWorker::pathToUpdate() const
{
    QMutexLocker locker(&mPathLock);
    return mPathToUpdate;
}

void DBManagerWorker::writeDetailsFile(int applicationFile, const DetailsFileValues &values)
{
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(applicationFile);
    if (path.isEmpty())
        return;
    User *user = User::sharedUser();
    QVariantMap details = platform::PropertyList::readDictionary(path);
    // Both conditions must hold: a file of another user is updated even when it is marked in
    // progress.
    if (values.keepInProgressFileOf
        && details.value(QStringLiteral("User Name")).toString() == *values.keepInProgressFileOf
        && details.value(QStringLiteral("isLDBOperationInProgress")).toBool())
        return;
    const bool zarn = user->isZarnUser();
    details[QStringLiteral("User Name")] = values.userName;
    details[QStringLiteral("Password")] = TextExtensions::encryptedString(values.password);
    details[QStringLiteral("Server Address")] = user->ZarnServerIP();
    details[QStringLiteral("WebDAVServer")] = user->WebServerIP();
    details[QStringLiteral("Server IP")] = user->ZarnServerIP();
    details[QStringLiteral("Account Type")] = zarn;
    // For other accounts an "Encryption Key" already in the file stays, unless the extra values
    // replace it.
    if (zarn)
        details[QStringLiteral("Encryption Key")] = user->isDefaultKey() ? QStringLiteral("NA") : values.privateKeyName;
    // Added last, so these values win over the ones above under the same key.
    for (auto it = values.more.cbegin(); it != values.more.cend(); ++it)
        details[it.key()] = it.value();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // It holds the scrambled password: readable by this user only.
    platform::PropertyList::write(path, details, platform::PlistFormat::Xml, platform::FileAccess::Secret);
}
