#include "platform/FileModes.h"

#include "platform/SharedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    if (SharedFiles::isShared(path)) {
        if (!SharedFiles::mayUse(path))
            return false;
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool applied = fd >= 0 && SharedFiles::applyMode(fd);
        if (fd >= 0)
            ::close(fd);
        return applied;
    }
    const mode_t mode = S_ISDIR(info.st_mode) ? folderMode(access) : fileMode(access);
    return ::chmod(native.constData(), mode) == 0;
}

bool FileModes::makeFolders(const QString &folder, FileAccess access)
{
    QStringList missing;
    QFileInfo info(folder);
    while (!info.exists()) {
        missing.prepend(info.absoluteFilePath());
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    for (const QString &path : missing) {
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), folderMode(access)) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Exactly the mode of the access kind, whatever the umask took away.
        if (::chmod(native.constData(), folderMode(access)) != 0)
            return false;
    }
    return QFileInfo(folder).isDir();
}

} // namespace platform
