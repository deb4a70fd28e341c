#include "platform/SessionWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <unistd.h>

namespace platform {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

SessionWatcher::SessionWatcher(QObject *parent)
    : SessionWatcher(QDBusConnection::systemBus(), parent)
{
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
    mSessionPath = findSessionPath();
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
    const QDBusReply<QDBusObjectPath> reply = mBus.call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().path() : QString();
}

void SessionWatcher::prepareForShutdown(bool start)
{
    // The same signal with false tells that a shutdown was cancelled.
    if (start)
        emit willPowerOff();
}

void SessionWatcher::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    if (interface != QLatin1String(kSessionInterface) || !changed.contains(QStringLiteral("Active")))
        return;
    if (changed.value(QStringLiteral("Active")).toBool())
        emit sessionDidBecomeActive();
    else
        emit sessionDidResignActive();
}

} // namespace platform
