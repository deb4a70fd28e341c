/*
 * Converts between tree paths and disk paths by adding or cutting the startup volume's path, which
 * is built from the mount root and the display name on each call. The name is read from the bundle
 * once and then kept in overrideName under nameLock, so a later setName() changes what every
 * following conversion recognizes.
 */
#include "platform/StartupVolume.h"

#include "platform/MainBundle.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"

#include <QMutex>

namespace platform {

namespace {

QMutex nameLock;
QString overrideName;

QString defaultName() { return QStringLiteral("Startup Disk"); }

QString configuredName()
{
    const QString plist = MainBundle::pathForResource(QStringLiteral("Localizable"), QStringLiteral("plist"));
    if (plist.isEmpty())
        return defaultName();
    const QString value = PropertyList::readDictionary(plist).value(QStringLiteral("StartupDiskName")).toString();
    // The name becomes one path component.
    if (value.isEmpty() || value.contains(QLatin1Char('/')) || value == QLatin1String(".")
        || value == QLatin1String(".."))
        return defaultName();
    return value;
}

} // namespace

QString StartupVolume::name()
{
    {
        QMutexLocker locker(&nameLock);
        if (!overrideName.isEmpty())
            return overrideName;
    }
    const QString configured = configuredName();
    QMutexLocker locker(&nameLock);
    // The lock was released while the property list was read; a name set meanwhile wins.
    if (overrideName.isEmpty())
        overrideName = configured;
    return overrideName;
}

void StartupVolume::setName(const QString &name)
{
    QMutexLocker locker(&nameLock);
    // An empty name makes the next name() read the configured one again.
    overrideName = name;
}

QString StartupVolume::path()
{
    return MountRoot::volumePath(name());
}

bool StartupVolume::isAtOrBelow(const QString &path, const QString &base)
{
    if (!path.startsWith(base))
        return false;
    if (path.size() == base.size() || base.endsWith(QLatin1Char('/')))
        return true;
    // Keeps "/a/Disk2" from counting as below "/a/Disk": the character after the base must be a
    // slash.
    return path.at(base.size()) == QLatin1Char('/');
}

QString StartupVolume::diskPath(const QString &treePath)
{
    const QString startup = path();
    // Cutting the volume path from itself would leave an empty string, not "/".
    if (treePath == startup || treePath == startup + QLatin1Char('/'))
        return QStringLiteral("/");
    if (isAtOrBelow(treePath, startup))
        return treePath.mid(startup.size());
    return treePath;
}

QString StartupVolume::treePath(const QString &realPath)
{
    // Tree paths already lie here, so converting one twice does not add the volume path again.
    if (isAtOrBelow(realPath, MountRoot::path()))
        return realPath;
    if (realPath == QLatin1String("/"))
        return path();
    return path() + realPath;
}

} // namespace platform
