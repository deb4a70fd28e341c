#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QStringList>

#include <memory>

class QThread;
class LogindManager;

// Plays the session manager (logind) on the test's own session bus: its
// name, the power-off announcements, and the delay locks taken with
// Inhibit. Each lock is a pipe; the holder keeps one end, the stand-in
// watches the other and counts the lock as released once it is closed.
//
//   LogindStandIn logind;
//   platform::SessionWatcher watcher(QDBusConnection::sessionBus());
//   watcher.takeDelayLock("why");
//   logind.heldLocks();            // 1
//   logind.announcePowerOff(true); // PrepareForShutdown(true)
class LogindStandIn {
public:
    LogindStandIn();
    ~LogindStandIn();

    LogindStandIn(const LogindStandIn &) = delete;
    LogindStandIn &operator=(const LogindStandIn &) = delete;

    bool isRegistered() const { return mRegistered; }
    bool announcePowerOff(bool start);
    // Locks handed out and not yet released by their holder.
    int heldLocks() const;
    // Each Inhibit call as "what|who|why|mode".
    QStringList inhibitCalls() const;

private:
    friend class LogindManager;
    int takeLock(const QString &call);

    QDBusConnection mBus;
    bool mRegistered = false;
    QThread *mThread = nullptr;
    LogindManager *mManager = nullptr;
    mutable QMutex mLock;
    QList<int> mReadEnds;
    QStringList mCalls;
};
