/*
 * Subscribes to logind's D-Bus signals and passes them on as Qt signals. Construction does all the
 * wiring through watch(), which stops at the first step that fails and leaves a text in mProblem;
 * isWatching() does nothing but test that text for emptiness. From then on the bus calls the two
 * private slots, which re-emit what they receive. The delay lock is separate state: a file
 * descriptor handed out by logind and kept in mDelayLock until it is released.
 */
#include "platform/SessionWatcher.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMutex>

#include <optional>

#include <unistd.h>

namespace platform {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

QMutex overrideLock;
std::optional<QDBusConnection> busOverride;

QDBusConnection watchedBus()
{
    QMutexLocker locker(&overrideLock);
    // The copy is made while the lock is still held, so setBusOverride() on another thread cannot
    // reset the optional halfway.
    return busOverride ? *busOverride : QDBusConnection::systemBus();
}

} // namespace

SessionWatcher::SessionWatcher(QObject *parent)
    : SessionWatcher(watchedBus(), parent)
{
}

void SessionWatcher::setBusOverride(const QDBusConnection &bus)
{
    QMutexLocker locker(&overrideLock);
    if (bus.isConnected())
        busOverride = bus;
    else
        busOverride.reset();
}

SessionWatcher::SessionWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , mBus(bus)
{
    watch();
}

void SessionWatcher::watch()
{
    if (!mBus.isConnected()) {
        mProblem = QStringLiteral("no bus to reach the session manager");
        return;
    }
    const QString service = QLatin1String(kService);
    if (!mBus.interface() || !mBus.interface()->isServiceRegistered(service).value()) {
        mProblem = QStringLiteral("no session manager on the bus");
        return;
    }
    if (!mBus.connect(service, QLatin1String(kManagerPath), QLatin1String(kManagerInterface),
                      QStringLiteral("PrepareForShutdown"), this, SLOT(prepareForShutdown(bool)))) {
        mProblem = QStringLiteral("the power-off signal could not be watched: ") + mBus.lastError().message();
        return;
    }
    // Looked up before the connect because the path is part of the match rule. A failed look-up
    // sets no problem text: its empty path matches the signal from any object.
    mSessionPath = findSessionPath();
    // The slot is found by its text at run time, so changing the parameters of propertiesChanged()
    // still compiles but makes this connect fail.
    if (!mBus.connect(service, mSessionPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)))) {
        mProblem = QStringLiteral("the session's state could not be watched: ") + mBus.lastError().message();
        return;
    }
    // The match rules travel ahead of this round trip: once it returns, the
    // bus routes every signal the session manager sends from now on.
    mBus.interface()->isServiceRegistered(mBus.baseService());
}

QString SessionWatcher::findSessionPath()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kManagerPath),
                                                       QLatin1String(kManagerInterface),
                                                       QStringLiteral("GetSessionByPID"));
    call << quint32(::getpid());
    // Blocks the calling thread for up to 2000 ms; an error or a timeout ends as an empty path.
    const QDBusReply<QDBusObjectPath> reply = mBus.call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().path() : QString();
}

void SessionWatcher::prepareForShutdown(bool start)
{
    // The same signal with false tells that a shutdown was cancelled.
    if (start)
        emit willPowerOff();
    else
        emit powerOffCancelled();
}

bool SessionWatcher::takeDelayLock(const QString &why)
{
    // The lock already held keeps its first reason; the new text is not sent.
    if (holdsDelayLock())
        return true;
    if (!isWatching())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kManagerPath),
                                                       QLatin1String(kManagerInterface), QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode in this order; "delay" only postpones the shutdown,
    // where "block" would forbid it.
    call << QStringLiteral("shutdown") << QCoreApplication::applicationName() << why << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply = mBus.call(call, QDBus::Block, 2000);
    if (!reply.isValid() || !reply.value().isValid())
        return false;
    // logind waits for as long as the descriptor stays open.
    mDelayLock = reply.value();
    return true;
}

void SessionWatcher::releaseDelayLock()
{
    // Overwriting the descriptor drops this object's reference, and the last reference to go
    // closes it.
    mDelayLock = QDBusUnixFileDescriptor();
}

void SessionWatcher::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    // The signal covers every interface of the object and names only the properties that changed,
    // so one without Active says nothing about the session's state.
    if (interface != QLatin1String(kSessionInterface) || !changed.contains(QStringLiteral("Active")))
        return;
    if (changed.value(QStringLiteral("Active")).toBool())
        emit sessionDidBecomeActive();
    else
        emit sessionDidResignActive();
}

} // namespace platform
