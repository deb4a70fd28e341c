#include "platform/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace platform {

namespace {

// Nested dictionaries and lists arrive still in their wire form.
QVariant plainValue(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument >> map;
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainValue(it.value());
        return map;
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument >> list;
        for (QVariant &item : list)
            item = plainValue(item);
        return list;
    }
    default:
        return value;
    }
}

} // namespace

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
        it.value() = plainValue(it.value());
    emit notificationPosted(name, plain);
    emit notificationPostedWithObject(name, object, plain);
}

} // namespace platform
