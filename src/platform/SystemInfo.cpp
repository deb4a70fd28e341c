/*
 * Reports the machine type and the system's name and version. The machine type comes from a
 * process-wide override when one is set, otherwise from uname; a mutex guards that override for
 * reader and writer. The os-release reading is separate and keeps no state between calls.
 */
#include "platform/SystemInfo.h"

#include <QFile>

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
        // The inner block ends the lock before uname runs, which needs no shared state.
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

platform::SystemInfo::OsRelease platform::SystemInfo::osRelease(const QString &path)
{
    OsRelease release;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return release;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips blank lines and lines with no "=" or nothing before it.
        if (equals <= 0)
            continue;
        QString value = line.mid(equals + 1);
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        const QString key = line.left(equals);
        // Keys must match whole, so PRETTY_NAME does not count as NAME; a repeated key overwrites
        // the earlier value.
        if (key == QLatin1String("NAME"))
            release.name = value;
        else if (key == QLatin1String("VERSION"))
            release.version = value;
    }
    return release;
}
