/*
 * Decides and sets the permission bits of files and folders by access kind. A folder's mode also
 * depends on its place: at or below the private root it is always 0700. Paths that SharedFiles
 * claims follow that class's rules instead, both when modes are applied and when folders are made.
 * The private root is process-wide state behind a mutex, so it has to be set before the folders it
 * should govern are made.
 */
#include "platform/FileModes.h"

#include "platform/SharedFiles.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex &privateRootLock()
{
    static QMutex lock;
    return lock;
}

QString &privateRoot()
{
    static QString folder;
    return folder;
}

} // namespace

mode_t FileModes::fileMode(FileAccess access)
{
    return access == FileAccess::Secret ? 0600 : 0644;
}

mode_t FileModes::folderMode(FileAccess access)
{
    return access == FileAccess::Secret ? 0700 : 0755;
}

bool FileModes::apply(const QString &path, FileAccess access)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // chmod follows links, so a link is refused here rather than changing the mode of its target.
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    if (SharedFiles::isShared(path)) {
        // A folder there is the group's: one of ours gets its mode, any
        // other is used as it is.
        if (S_ISDIR(info.st_mode)) {
            if (info.st_uid != ::geteuid())
                return true;
            const std::optional<gid_t> group = SharedFiles::groupId();
            // The chown is tried only when the group differs, and uid -1 leaves the owner alone.
            const bool grouped = group && (info.st_gid == *group || ::chown(native.constData(), uid_t(-1), *group) == 0);
            // The set-group-ID bit makes new entries inherit the shared group. If the group could
            // not be set, 0700 keeps whatever other group the folder has out.
            return ::chmod(native.constData(), grouped ? 02770 : 0700) == 0;
        }
        if (!SharedFiles::mayUse(path))
            return false;
        // The mode is set through the descriptor, so it reaches the file that was opened.
        // O_NONBLOCK keeps a pipe without a writer from blocking the open.
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool applied = fd >= 0 && SharedFiles::applyMode(fd, access == FileAccess::Secret);
        if (fd >= 0)
            ::close(fd);
        return applied;
    }
    const mode_t mode = S_ISDIR(info.st_mode) ? folderModeOf(path, access) : fileMode(access);
    return ::chmod(native.constData(), mode) == 0;
}

void FileModes::setPrivateRoot(const QString &folder)
{
    QMutexLocker locker(&privateRootLock());
    // Cleaning drops a trailing slash, which the prefix comparison in folderModeOf() relies on. An
    // empty folder switches the rule off.
    privateRoot() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

mode_t FileModes::folderModeOf(const QString &folder, FileAccess access)
{
    const QString path = QDir::cleanPath(folder);
    QMutexLocker locker(&privateRootLock());
    const QString &root = privateRoot();
    // The added slash keeps siblings out: with root "/h/app", "/h/app/x" matches but "/h/apple"
    // does not.
    const bool own = !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
    return own ? folderMode(FileAccess::Secret) : folderMode(access);
}

bool FileModes::makeFolders(const QString &folder, FileAccess access)
{
    QStringList missing;
    QFileInfo info(folder);
    // Climbs to the nearest existing ancestor, prepending so that parents are made first: with
    // only "/a" present, "/a/b/c" gives "/a/b", "/a/b/c".
    while (!info.exists()) {
        missing.prepend(info.absoluteFilePath());
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    for (const QString &path : missing) {
        if (SharedFiles::isShared(path)) {
            if (!SharedFiles::makeFolder(path))
                return false;
            continue;
        }
        const QByteArray native = QFile::encodeName(path);
        const mode_t mode = folderModeOf(path, access);
        // The umask can only take bits away, so the folder is never wider than intended before the
        // chmod below.
        if (::mkdir(native.constData(), mode) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Exactly the mode of the access kind, whatever the umask took away.
        if (::chmod(native.constData(), mode) != 0)
            return false;
    }
    // Also catches a plain file standing at the path, which ends the climb at once but is no
    // folder.
    return QFileInfo(folder).isDir();
}

} // namespace platform
