#include "platform/DistributedNotificationCenter.h"

#include "platform/BusValue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace platform {

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool DistributedNotificationCenter::post(const QString &name, const QString &object, const QVariantMap &userInfo,
                                         QString *error)
{
    // What the bus cannot carry unchanged is refused before it is
    // marshalled: the bus library aborts the process on an oversized array,
    // a text would arrive cut at a NUL or with "?" for half a surrogate pair,
    // and the bus drops the connection, this process's shared one, of a
    // message nested too deep. The values go as given, so that observers
    // read the kinds they have always read.
    if (!busCarriesArguments({name, object, userInfo}))
        return fail(error, QStringLiteral("it holds a value the session bus cannot carry unchanged"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(error, QStringLiteral("no session bus"));
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QString::fromLatin1(kSignal));
    signal << name << object << userInfo;
    if (!bus.send(signal))
        return fail(error, bus.lastError().message());
    return true;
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
    return post(name, QString(), userInfo, &mLastError);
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
