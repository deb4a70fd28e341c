#include "platform/SystemInfo.h"

#include <QMutex>

#include <sys/utsname.h>

namespace platform {

namespace {

QMutex overrideLock;
QString machineOverride;

} // namespace

QString SystemInfo::machine()
{
    {
        QMutexLocker locker(&overrideLock);
        if (!machineOverride.isEmpty())
            return machineOverride;
    }
    utsname info{};
    if (::uname(&info) != 0)
        return QString();
    return QString::fromLatin1(info.machine);
}

void SystemInfo::setMachineOverride(const QString &machine)
{
    QMutexLocker locker(&overrideLock);
    machineOverride = machine;
}

} // namespace platform
