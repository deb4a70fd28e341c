#include "platform/FileTrust.h"

#include "platform/SharedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::nullopt_t fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return std::nullopt;
}

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int release()
    {
        const int kept = fd;
        fd = -1;
        return kept;
    }
    int fd;
};

std::optional<QByteArray> readAll(int fd, qint64 maxSize, QString *reason)
{
    QByteArray content;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return content;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(reason, QStringLiteral("unreadable"));
        }
        if (content.size() + got > maxSize)
            return fail(reason, QStringLiteral("too large"));
        content.append(buffer, got);
    }
}

} // namespace

int FileTrust::openProtectedFile(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return (fail(reason, QStringLiteral("missing")), -1);

    const Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return (fail(reason, errno == ENOENT ? QStringLiteral("missing") : QStringLiteral("folder unreadable")), -1);
    struct stat folderInfo {};
    if (::fstat(folder.fd, &folderInfo) != 0)
        return (fail(reason, QStringLiteral("folder unreadable")), -1);
    const bool sticky = folderInfo.st_mode & S_ISVTX;
    // The shared application folder lets the shared group in: a member may
    // put a file of his own there, which the owner check below refuses.
    const std::optional<gid_t> shared = SharedFiles::groupId();
    const bool groupShared = shared && folderInfo.st_gid == *shared;
    const mode_t othersWrite = groupShared ? S_IWOTH : (S_IWGRP | S_IWOTH);
    if (!sticky && ((folderInfo.st_mode & othersWrite) || !trustedOwner(folderInfo.st_uid)))
        return (fail(reason, QStringLiteral("folder writable by others")), -1);

    // Non-blocking, so that a pipe put in the file's place cannot hold us.
    const int fd = ::openat(folder.fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            return (fail(reason, QStringLiteral("a symbolic link")), -1);
        return (fail(reason, errno == ENOENT ? QStringLiteral("missing") : QStringLiteral("unreadable")), -1);
    }
    Descriptor file(fd);
    struct stat fileInfo {};
    if (::fstat(file.fd, &fileInfo) != 0)
        return (fail(reason, QStringLiteral("unreadable")), -1);
    if (!S_ISREG(fileInfo.st_mode))
        return (fail(reason, QStringLiteral("not a regular file")), -1);
    if (!trustedOwner(fileInfo.st_uid))
        return (fail(reason, QStringLiteral("owned by another user")), -1);
    if (fileInfo.st_mode & (S_IWGRP | S_IWOTH))
        return (fail(reason, QStringLiteral("writable by others")), -1);
    return file.release();
}

std::optional<QByteArray> FileTrust::readProtectedFile(const QString &path, QString *reason, qint64 maxSize)
{
    const Descriptor file(openProtectedFile(path, reason));
    if (file.fd < 0)
        return std::nullopt;
    struct stat fileInfo {};
    if (::fstat(file.fd, &fileInfo) != 0)
        return fail(reason, QStringLiteral("unreadable"));
    if (fileInfo.st_size > maxSize)
        return fail(reason, QStringLiteral("too large"));
    return readAll(file.fd, maxSize, reason);
}

bool FileTrust::isProtectedFromOthers(const QString &path, QString *reason)
{
    return readProtectedFile(path, reason).has_value();
}

} // namespace platform
