#include "platform/MountRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex overrideLock;
QString overrideRoot;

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
    if (!user.isEmpty() && QFileInfo(runMedia).isDir())
        return runMedia;
    return QStringLiteral("/media/") + user;
}

QString MountRoot::volumePath(const QString &volumeName)
{
    return path() + QLatin1Char('/') + volumeName;
}

QString MountRoot::volumeName(const QString &mountPoint)
{
    return QFileInfo(QDir::cleanPath(mountPoint)).fileName();
}

void MountRoot::setOverride(const QString &root)
{
    QMutexLocker locker(&overrideLock);
    overrideRoot = root.isEmpty() ? QString() : QDir::cleanPath(root);
}

} // namespace platform
