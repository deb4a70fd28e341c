/*
 * Reads the machine's identifier and names from system files below a root folder that can be
 * changed for the whole process. Each query takes a copy of that root under a lock and reads the
 * files afresh, so a new root applies from the next query. A value that is missing or blank comes
 * back as a null string.
 */
#include "platform/MachineIdentity.h"

#include <QFile>
#include <QMutex>
#include <QSysInfo>

namespace platform {

namespace {

QMutex rootLock;
QString rootFolder;

QString currentRoot()
{
    QMutexLocker locker(&rootLock);
    return rootFolder;
}

QString firstLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
    return line.isEmpty() ? QString() : line;
}

// A value of an environment-style file (KEY=value, optionally quoted).
QString assignment(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString prefix = key + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(prefix))
            continue;
        // One matching pair of quotes is removed: "My PC" with its quotes has 7 characters, and
        // the middle 5 remain. The minimum of 2 keeps a lone quote from counting as both ends.
        QString value = line.mid(prefix.size()).trimmed();
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        return value.isEmpty() ? QString() : value;
    }
    return QString();
}

} // namespace

QString MachineIdentity::serialNumber()
{
    return firstLineOf(currentRoot() + QStringLiteral("/etc/machine-id"));
}

QString MachineIdentity::computerName()
{
    // Taken once, so that both files come from the same root even if setRoot runs in between.
    const QString root = currentRoot();
    QString name = assignment(root + QStringLiteral("/etc/machine-info"), QStringLiteral("PRETTY_HOSTNAME"));
    if (name.isNull())
        name = firstLineOf(root + QStringLiteral("/etc/hostname"));
    return name;
}

QString MachineIdentity::localHostName()
{
    const QString root = currentRoot();
    if (root.isEmpty()) {
        const QString name = QSysInfo::machineHostName();
        return name.isEmpty() ? QString() : name;
    }
    return firstLineOf(root + QStringLiteral("/proc/sys/kernel/hostname"));
}

void MachineIdentity::setRoot(const QString &root)
{
    QMutexLocker locker(&rootLock);
    rootFolder = root;
}

} // namespace platform
