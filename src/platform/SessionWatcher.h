#pragma once

#include <QDBusConnection>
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

signals:
    void sessionDidBecomeActive();
    void sessionDidResignActive();
    void willPowerOff();

private slots:
    void prepareForShutdown(bool start);
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void watch();
    QString findSessionPath();

    QDBusConnection mBus;
    QString mProblem;
    QString mSessionPath;
};

} // namespace platform
