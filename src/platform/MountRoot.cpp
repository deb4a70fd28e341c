/*
 * Decides where volumes are mounted and translates between volume names and mount points. path()
 * takes the first answer among the override, the environment, /Volumes and the user's media
 * folders. volumePath() and volumeName() look among the added shares before they fall back to the
 * root or the last path component. One mutex guards both the override and the shares; it is not
 * recursive, so path() must be called while it is not held.
 */
#include "platform/MountRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMutex>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex overrideLock;
QString overrideRoot;
// Shares mounted outside the root: name to mount point.
QMap<QString, QString> addedShares;

QString currentUserName()
{
    if (const passwd *entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
}

} // namespace

QString MountRoot::path()
{
    {
        QMutexLocker locker(&overrideLock);
        if (!overrideRoot.isEmpty())
            return overrideRoot;
    }
    const QByteArray fromEnvironment = qgetenv("ORVANE_MOUNT_ROOT");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(fromEnvironment));
    if (QFileInfo(QStringLiteral("/Volumes")).isDir())
        return QStringLiteral("/Volumes");
    const QString user = currentUserName();
    const QString runMedia = QStringLiteral("/run/media/") + user;
    // With an empty user name the path would be /run/media/ itself, which is no user's folder.
    if (!user.isEmpty() && QFileInfo(runMedia).isDir())
        return runMedia;
    return QStringLiteral("/media/") + user;
}

QString MountRoot::volumePath(const QString &volumeName)
{
    {
        QMutexLocker locker(&overrideLock);
        const auto added = addedShares.constFind(volumeName);
        if (added != addedShares.cend())
            return *added;
    }
    return path() + QLatin1Char('/') + volumeName;
}

QString MountRoot::volumeName(const QString &mountPoint)
{
    const QString point = QDir::cleanPath(mountPoint);
    {
        QMutexLocker locker(&overrideLock);
        for (auto added = addedShares.cbegin(); added != addedShares.cend(); ++added) {
            if (*added == point)
                return added.key();
        }
    }
    return QFileInfo(point).fileName();
}

bool MountRoot::addVolume(const QString &volumeName, const QString &mountPoint)
{
    // Stored cleaned, so that volumeName() can compare with plain equality: "/run/x/" and "/run/x"
    // are one point.
    const QString point = QDir::cleanPath(mountPoint);
    const QString root = path();
    // Directly under the root the folder fixes the name: with root /Volumes, /Volumes/Data is
    // accepted only as "Data", and nothing is stored.
    if (QFileInfo(point).absolutePath() == root)
        return QFileInfo(point).fileName() == volumeName;
    // A folder of the root by that name would be hidden by the share.
    if (QFileInfo(root + QLatin1Char('/') + volumeName).exists())
        return false;
    QMutexLocker locker(&overrideLock);
    const auto added = addedShares.constFind(volumeName);
    // A name is taken only while its share's folder still exists; a stale entry is overwritten,
    // and adding the same point again succeeds.
    if (added != addedShares.cend() && *added != point && QFileInfo(*added).isDir())
        return false;
    addedShares.insert(volumeName, point);
    return true;
}

QStringList MountRoot::addedVolumes()
{
    QMutexLocker locker(&overrideLock);
    QStringList names;
    for (auto added = addedShares.cbegin(); added != addedShares.cend(); ++added) {
        // Stale entries are skipped but stay in the table, so a share mounted again at the same
        // point reappears.
        if (QFileInfo(*added).isDir())
            names << added.key();
    }
    return names;
}

void MountRoot::removeAddedVolumes()
{
    QMutexLocker locker(&overrideLock);
    addedShares.clear();
}

void MountRoot::setOverride(const QString &root)
{
    QMutexLocker locker(&overrideLock);
    overrideRoot = root.isEmpty() ? QString() : QDir::cleanPath(root);
}

} // namespace platform
