#include "platform/FileModes.h"

#include <QFile>
#include <sys/stat.h>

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
    const mode_t mode = S_ISDIR(info.st_mode) ? folderMode(access) : fileMode(access);
    return ::chmod(native.constData(), mode) == 0;
}

} // namespace platform
