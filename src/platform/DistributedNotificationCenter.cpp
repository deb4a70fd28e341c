#include "platform/DistributedNotificationCenter.h"

#include <QDBusConnection>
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

} // namespace platform
