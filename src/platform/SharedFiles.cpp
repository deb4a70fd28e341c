#include "platform/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <grp.h>
#include <unistd.h>

namespace platform {

namespace {

struct Registry {
    QMutex lock;
    QString group;
    QSet<QString> paths;
    std::function<void(const QString &, const QString &)> refused;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QString key(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

void tell(const QString &path, const QString &reason)
{
    std::function<void(const QString &, const QString &)> handler;
    {
        QMutexLocker locker(&registry().lock);
        handler = registry().refused;
    }
    if (handler)
        handler(path, reason);
}

bool setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

void SharedFiles::configure(const QString &groupName, const QStringList &paths)
{
    QSet<QString> keys;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            keys.insert(key(path));
    }
    QMutexLocker locker(&registry().lock);
    registry().group = groupName;
    registry().paths = keys;
}

bool SharedFiles::isShared(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString wanted = key(path);
    QMutexLocker locker(&registry().lock);
    return registry().paths.contains(wanted);
}

QString SharedFiles::groupName()
{
    QMutexLocker locker(&registry().lock);
    return registry().group;
}

std::optional<gid_t> SharedFiles::groupId()
{
    const QByteArray name = groupName().toLocal8Bit();
    if (name.isEmpty())
        return std::nullopt;
    struct group entry {};
    struct group *found = nullptr;
    QByteArray buffer(16384, Qt::Uninitialized);
    if (::getgrnam_r(name.constData(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

bool SharedFiles::isTrustedStatus(const struct stat &info, QString *reason)
{
    if (!S_ISREG(info.st_mode))
        return setReason(reason, QStringLiteral("it is not a regular file"));
    if (info.st_mode & S_IWOTH)
        return setReason(reason, QStringLiteral("every user can change it"));
    const std::optional<gid_t> shared = groupId();
    if (shared && info.st_gid == *shared)
        return true;
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return setReason(reason, QStringLiteral("another user owns it outside the shared group"));
    if (info.st_mode & S_IWGRP)
        return setReason(reason, QStringLiteral("a group other than the shared group can change it"));
    return true;
}

bool SharedFiles::mayUse(const QString &path, QString *reason)
{
    if (!isShared(path))
        return true;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return true;
    QString why;
    if (isTrustedStatus(info, &why))
        return true;
    tell(path, why);
    return setReason(reason, why);
}

bool SharedFiles::mayRead(const QString &path, int fd, QString *reason)
{
    if (!isShared(path))
        return true;
    struct stat info {};
    QString why = QStringLiteral("its status cannot be read");
    if (::fstat(fd, &info) == 0 && isTrustedStatus(info, &why))
        return true;
    tell(path, why);
    return setReason(reason, why);
}

bool SharedFiles::applyMode(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    const std::optional<gid_t> shared = groupId();
    // A folder laid out for the group hands new files its group already.
    const bool grouped = shared && (info.st_gid == *shared || ::fchown(fd, uid_t(-1), *shared) == 0);
    return ::fchmod(fd, grouped ? 0660 : 0600) == 0;
}

void SharedFiles::setRefusalHandler(std::function<void(const QString &path, const QString &reason)> handler)
{
    QMutexLocker locker(&registry().lock);
    registry().refused = std::move(handler);
}

} // namespace platform
