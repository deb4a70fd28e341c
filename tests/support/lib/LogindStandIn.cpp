/*
 * Answers Inhibit calls on a bus connection and a thread of its own, so the test's thread may
 * block in such a call. LogindManager::Inhibit runs on that thread and passes each call to
 * takeLock, while the test reads the results through heldLocks and inhibitCalls. mLock guards the
 * call list and the read ends that both sides use.
 */
#include "LogindStandIn.h"

#include "LogindManager.h"

#include <QDBusMessage>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const QString kConnection = QStringLiteral("logind-standin");
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

QDBusUnixFileDescriptor LogindManager::Inhibit(const QString &what, const QString &who, const QString &why,
                                               const QString &mode)
{
    // The write end belongs to this method once takeLock returns it. Left open here, it would make
    // heldLocks count the lock even after the caller let go.
    const int fd = mOwner->takeLock(QStringList{what, who, why, mode}.join(QLatin1Char('|')));
    QDBusUnixFileDescriptor lock(fd);
    // The descriptor object holds a copy; the copy goes to the caller.
    if (fd >= 0)
        ::close(fd);
    return lock;
}

LogindStandIn::LogindStandIn()
    : mBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection))
    , mThread(new QThread)
{
    mManager = new LogindManager(this);
    mManager->moveToThread(mThread);
    mThread->start();
    // The object is registered before the name, so a client that sees the service appear finds the
    // manager in place.
    mRegistered = mBus.isConnected() && mBus.registerObject(kPath, mManager, QDBusConnection::ExportAllSlots)
                  && mBus.registerService(kService);
}

LogindStandIn::~LogindStandIn()
{
    // Calls are cut off first, then the thread is ended. Only after wait() can the manager be
    // deleted from this thread, as nothing runs on its own any more.
    mBus.unregisterService(kService);
    mBus.unregisterObject(kPath);
    mThread->quit();
    mThread->wait();
    delete mManager;
    delete mThread;
    QDBusConnection::disconnectFromBus(kConnection);
    for (int fd : mReadEnds)
        ::close(fd);
}

bool LogindStandIn::announcePowerOff(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("PrepareForShutdown"));
    signal << start;
    // True means that the message was queued, not that a listener has handled it.
    return mBus.send(signal);
}

int LogindStandIn::takeLock(const QString &call)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    QMutexLocker locker(&mLock);
    mCalls << call;
    mReadEnds << fds[0];
    return fds[1];
}

int LogindStandIn::heldLocks() const
{
    QMutexLocker locker(&mLock);
    int held = 0;
    // Nothing is ever written to these pipes, so a poll that returns 0 at once means that a write
    // end is still open. Read ends of released locks stay in the list and are simply not counted.
    for (int fd : mReadEnds) {
        pollfd closed{fd, POLLIN, 0};
        // The read end reports a hang-up once every copy of the write end
        // is closed.
        if (::poll(&closed, 1, 0) == 0)
            ++held;
    }
    return held;
}

QStringList LogindStandIn::inhibitCalls() const
{
    QMutexLocker locker(&mLock);
    return mCalls;
}
