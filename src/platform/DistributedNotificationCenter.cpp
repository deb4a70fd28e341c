#include "platform/DistributedNotificationCenter.h"

#include "platform/BusValue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace platform {

bool DistributedNotificationCenter::post(const QString &name, const QString &object, const QVariantMap &userInfo)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QString::fromLatin1(kSignal));
    signal << name << object << userInfo;
    return bus.send(signal);
}

DistributedNotificationCenter *DistributedNotificationCenter::defaultCenter()
{
    static DistributedNotificationCenter *center = new DistributedNotificationCenter(QCoreApplication::instance());
    return center;
}

DistributedNotificationCenter::DistributedNotificationCenter(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const bool observing = bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                       QString::fromLatin1(kSignal), this,
                                       SLOT(deliver(QString, QString, QVariantMap)));
    // The match rule travels ahead of this round trip: once it returns,
    // notifications posted from now on are observed.
    if (observing)
        bus.interface()->isServiceRegistered(bus.baseService());
}

bool DistributedNotificationCenter::postNotificationName(const QString &name, const QVariantMap &userInfo)
{
    if (post(name, QString(), userInfo))
        return true;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    mLastError = bus.isConnected() ? bus.lastError().message() : QStringLiteral("no session bus");
    return false;
}

void DistributedNotificationCenter::deliver(const QString &name, const QString &object, const QVariantMap &userInfo)
{
    QVariantMap plain = userInfo;
    for (auto it = plain.begin(); it != plain.end(); ++it)
        it.value() = plainBusValue(it.value());
    emit notificationPosted(name, plain);
    emit notificationPostedWithObject(name, object, plain);
}

} // namespace platform
