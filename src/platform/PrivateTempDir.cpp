#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder must be ours, a real folder and closed to others.
bool isSafeFolder(const QByteArray &native)
{
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString PrivateTempDir::path()
{
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("orvane-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isSafeFolder(native) ? folder : QString();
}

QString PrivateTempDir::createUniqueFile(const QString &pattern)
{
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    QTemporaryFile file(QDir(folder).filePath(pattern.isEmpty() ? QStringLiteral("XXXXXX") : pattern));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.fileName();
}

} // namespace platform
