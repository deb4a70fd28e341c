#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// The user's login session as the session manager (logind) reports it on the
// system bus: the session becoming active or inactive (another user takes
// the screen, fast user switching) and the computer about to power off.
// Without logind nothing is reported and problem() says why.
class SessionWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.login1";
    static constexpr const char *kManagerPath = "/org/freedesktop/login1";
    static constexpr const char *kManagerInterface = "org.freedesktop.login1.Manager";
    static constexpr const char *kSessionInterface = "org.freedesktop.login1.Session";

    // Watches the system bus.
    explicit SessionWatcher(QObject *parent = nullptr);
    // Watches the given bus (tests play logind on the session bus).
    SessionWatcher(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isWatching() const { return mProblem.isEmpty(); }
    QString problem() const { return mProblem; }
    // The session object watched; empty when it could not be found, in
    // which case every session's changes count.
    QString sessionPath() const { return mSessionPath; }

    // A delay lock on power-off: the session manager waits (up to its own
    // limit) after announcing power-off until the lock is released, so that
    // what the program must still say goes out. False when the session
    // manager refused it or is absent. Taking it again keeps one lock.
    bool takeDelayLock(const QString &why);
    void releaseDelayLock();
    bool holdsDelayLock() const { return mDelayLock.isValid(); }

    // The bus the next watcher made with the system bus watches instead
    // (tests play logind on their own bus); a disconnected one restores the
    // system bus.
    static void setBusOverride(const QDBusConnection &bus);

signals:
    void sessionDidBecomeActive();
    void sessionDidResignActive();
    void willPowerOff();
    // A power-off announced earlier was called off.
    void powerOffCancelled();

private slots:
    void prepareForShutdown(bool start);
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void watch();
    QString findSessionPath();

    QDBusConnection mBus;
    QDBusUnixFileDescriptor mDelayLock;
    QString mProblem;
    QString mSessionPath;
};

} // namespace platform
