/*
 * Judges whether a file may steer the program and reads it through the descriptor that was
 * checked. Two sets of rules live here. The protected-file path opens the folder, then the file
 * inside it, and checks owner, type and write bits on each descriptor. The anchor path first walks
 * each entry of the path, as written and as resolved, and then does the same with stricter folder
 * rules and a wider set of owners. The stamp records what the anchor checks depend on, so a caller
 * can tell whether an earlier answer still holds. Refusals go through fail(), which fills in the
 * optional reason.
 */
#include "platform/FileTrust.h"

#include "platform/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Returning nullopt lets functions with an optional result write "return fail(...)";
// openProtectedFile() uses the comma operator to return -1 instead.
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

// Owns a descriptor and closes it on each return path; a negative value means there is nothing to
// close. Copying is disabled because two owners would close the same number twice, possibly
// hitting a file opened in between.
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
            // A signal arriving before any data was read is no error, so the read is repeated.
            if (errno == EINTR)
                continue;
            return fail(reason, QStringLiteral("unreadable"));
        }
        // The size is checked per chunk as well as by the callers' fstat, since the file may grow
        // while it is read. Content of exactly maxSize bytes passes.
        if (content.size() + got > maxSize)
            return fail(reason, QStringLiteral("too large"));
        content.append(buffer, got);
    }
}

// Root, this user, or the installation: the owner of the shared folder.
bool anchorOwner(uid_t owner)
{
    if (trustedOwner(owner))
        return true;
    const QString shared = SharedFiles::root();
    struct stat info {};
    // stat follows a link at the shared root, so the owner that counts is the real folder's. With
    // no shared folder, or one that cannot be examined, only root and this user remain.
    return !shared.isEmpty() && ::stat(QFile::encodeName(shared).constData(), &info) == 0 && info.st_uid == owner;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why an entry on the way to an anchor (folders and links as they are
// named, the file itself checked later) cannot be believed; empty when it
// can.
QString anchorChainProblem(const QString &absolute)
{
    const QStringList names = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString parent = walked.isEmpty() ? QStringLiteral("/") : walked;
        // The path grows one name at a time: "/etc/ssl/a.pem" is examined as "/etc", "/etc/ssl"
        // and then the whole.
        walked += QLatin1Char('/') + names.at(i);
        struct stat info {};
        // lstat judges a link by its own owner; where it leads is covered when readAnchorFile()
        // walks the resolved path.
        if (::lstat(QFile::encodeName(walked).constData(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return QStringLiteral("it is missing");
            if (errno == EACCES)
                return QStringLiteral("this user may not read the folder %1").arg(parent);
            return QStringLiteral("%1 cannot be examined: %2").arg(walked, errorText(errno));
        }
        if (!anchorOwner(info.st_uid)) {
            // The last entry, unless it is a link, is the file itself, so the message says "it"
            // instead of naming a folder.
            if (i + 1 == names.size() && !S_ISLNK(info.st_mode))
                return QStringLiteral("it belongs to another user");
            return QStringLiteral("the %1 %2 belongs to another user")
                .arg(S_ISLNK(info.st_mode) ? QStringLiteral("link") : QStringLiteral("folder"), walked);
        }
    }
    return QString();
}

QString anchorAbsolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

template <class T>
void appendValue(QByteArray *stamp, const T &value)
{
    // The raw bytes of the value are appended, as stamps are meant to be compared and not decoded.
    // T has to be a plain scalar: padding or pointers would make equal states differ.
    stamp->append(reinterpret_cast<const char *>(&value), sizeof value);
}

// How long after its last change a file's times can still be those of its
// next change: one tick of the kernel's coarse clock where the file system
// keeps fractions of a second, its whole granule (two seconds on FAT) where
// it keeps seconds only. Both with a wide margin.
bool changedLately(const struct stat &file)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A non-zero fraction in either time shows that the file system keeps fractions. With both
    // zero the longer wait applies, which at worst withholds a stamp for a while.
    const bool fineTimes = file.st_ctim.tv_nsec != 0 || file.st_mtim.tv_nsec != 0;
    const qint64 settleNs = fineTimes ? 100'000'000 : 3'000'000'000;
    const qint64 sinceChange = (qint64(now.tv_sec) - qint64(file.st_ctim.tv_sec)) * 1'000'000'000
                               + (qint64(now.tv_nsec) - qint64(file.st_ctim.tv_nsec));
    // A file with fractional times changed 0.5 s ago is settled (500,000,000 is not below
    // 100,000,000), while one with whole seconds is not until 3 s have passed. A change time in
    // the future gives a negative difference and counts as recent.
    return sinceChange < settleNs;
}

// Appends every entry on the way to an absolute path, each as lstat finds
// it (a link with its target); false when one cannot be examined. Tells
// whether a link is on the way, and gives the last entry.
bool stampWay(const QByteArray &absolute, QByteArray *stamp, bool *throughLink, struct stat *last)
{
    QByteArray walked = absolute;
    char *name = walked.data();
    // Starts at 1 to step over the leading slash and runs up to size() so that the last name is
    // included. For "/etc/a" the cuts fall at 4 ("/etc") and 6 (the whole path).
    for (qsizetype end = 1; end <= walked.size(); ++end) {
        if (end < walked.size() && name[end] != '/')
            continue;
        const char kept = name[end];
        // The path is cut in place by a temporary NUL, so no copy is made per entry. At the end
        // position this overwrites QByteArray's own terminator with the same value. The original
        // character is put back before any return.
        name[end] = '\0';
        struct stat info {};
        const bool found = ::lstat(name, &info) == 0;
        char target[4096];
        const ssize_t targetSize = found && S_ISLNK(info.st_mode) ? ::readlink(name, target, sizeof target) : 0;
        name[end] = kept;
        if (!found || targetSize < 0)
            return false;
        // Device and inode identify the entry, so a folder replaced by another of the same name
        // changes the stamp. Folder times are not recorded, so an unrelated new file beside the
        // anchor leaves it equal.
        appendValue(stamp, info.st_dev);
        appendValue(stamp, info.st_ino);
        appendValue(stamp, info.st_mode);
        appendValue(stamp, info.st_uid);
        appendValue(stamp, info.st_gid);
        if (S_ISLNK(info.st_mode)) {
            *throughLink = true;
            // readlink adds no terminator, hence the explicit length; the NUL then separates the
            // target from the values that follow.
            stamp->append(target, targetSize);
            stamp->append('\0');
        }
        *last = info;
    }
    return true;
}

} // namespace

QByteArray FileTrust::anchorStamp(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString absolute = anchorAbsolutePath(path);
    const QByteArray written = QFile::encodeName(absolute);
    // The stamp opens with the path itself, so stamps of two different paths differ even when both
    // reach the same file.
    QByteArray stamp = written;
    stamp.append('\0');
    bool throughLink = false;
    struct stat file {};
    if (!stampWay(written, &stamp, &throughLink, &file))
        return {};
    // The resolved path is walked too, and its last entry replaces the link in "file", so the
    // type, size and times below are the target's.
    if (throughLink) {
        const QByteArray resolved = QFile::encodeName(QFileInfo(absolute).canonicalFilePath());
        if (resolved.isEmpty() || !stampWay(resolved, &stamp, &throughLink, &file))
            return {};
    }
    // A recent change gives no stamp, because a second write could leave the same size and times
    // and go unnoticed.
    if (!S_ISREG(file.st_mode) || changedLately(file))
        return {};
    appendValue(&stamp, file.st_size);
    appendValue(&stamp, file.st_mtim.tv_sec);
    appendValue(&stamp, file.st_mtim.tv_nsec);
    appendValue(&stamp, file.st_ctim.tv_sec);
    appendValue(&stamp, file.st_ctim.tv_nsec);
    // Whose files count as the installation's.
    const QByteArray shared = QFile::encodeName(SharedFiles::root());
    stamp.append(shared);
    struct stat sharedInfo {};
    // The uid -1 stands for a shared folder that is not set or cannot be examined, so its
    // appearing later changes the stamp.
    appendValue(&stamp, !shared.isEmpty() && ::stat(shared.constData(), &sharedInfo) == 0 ? sharedInfo.st_uid
                                                                                          : uid_t(-1));
    return stamp;
}

std::optional<QByteArray> FileTrust::readAnchorFile(const QString &path, QString *reason, qint64 maxSize)
{
    if (path.isEmpty())
        return fail(reason, QStringLiteral("no file is named"));
    const QString absolute = anchorAbsolutePath(path);
    QString problem = anchorChainProblem(absolute);
    if (!problem.isEmpty())
        return fail(reason, problem);
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    if (resolved.isEmpty())
        return fail(reason, QStringLiteral("it is missing"));
    // The second walk is needed only if a link changed the path; it checks the owners of folders
    // the written path never mentions.
    if (resolved != absolute && !(problem = anchorChainProblem(resolved)).isEmpty())
        return fail(reason, problem);

    // The folder and the file as opened, so that nothing is swapped between
    // the look and the read.
    const QFileInfo file(resolved);
    const QString folderPath = file.absolutePath();
    // The resolved path holds no links, so O_NOFOLLOW fails only if a link has taken the folder's
    // place since. From here on, checks use descriptors rather than names.
    const Descriptor folder(::open(QFile::encodeName(folderPath).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.fd < 0 || ::fstat(folder.fd, &info) != 0)
        return fail(reason, QStringLiteral("the folder %1 cannot be opened: %2").arg(folderPath, errorText(errno)));
    if (!anchorOwner(info.st_uid))
        return fail(reason, QStringLiteral("the folder %1 belongs to another user").arg(folderPath));
    // There is no exception for sticky or group-shared folders here, unlike in
    // openProtectedFile(): 0755 passes, while 0775 and 1777 are refused.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return fail(reason, QStringLiteral("the folder %1 can be changed by users other than its owner").arg(folderPath));
    // Opening relative to the checked folder keeps the lookup in that folder even if its path is
    // renamed meanwhile. O_NONBLOCK avoids waiting on a pipe, and O_NOCTTY keeps a terminal device
    // from becoming the controlling one.
    const Descriptor opened(::openat(folder.fd, QFile::encodeName(file.fileName()).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.fd < 0) {
        if (errno == ENOENT)
            return fail(reason, QStringLiteral("it is missing"));
        return fail(reason, errno == EACCES ? QStringLiteral("this user may not read it")
                                            : QStringLiteral("it cannot be opened: %1").arg(errorText(errno)));
    }
    // This reuses "info": from here it describes the opened file, no longer the folder.
    if (::fstat(opened.fd, &info) != 0)
        return fail(reason, QStringLiteral("it cannot be read: %1").arg(errorText(errno)));
    if (!S_ISREG(info.st_mode))
        return fail(reason, QStringLiteral("it is not a regular file"));
    if (!anchorOwner(info.st_uid))
        return fail(reason, QStringLiteral("it belongs to another user"));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return fail(reason, QStringLiteral("it can be changed by users other than its owner"));
    // Refuses a large file before reading any of it; readAll() enforces the limit again on what
    // actually arrives.
    if (info.st_size > maxSize)
        return fail(reason, QStringLiteral("it is too large"));
    return readAll(opened.fd, maxSize, reason);
}

int FileTrust::openProtectedFile(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    // A path ending in a slash has no file name, and "." or ".." would lead to a folder instead of
    // an entry in the opened one.
    if (name.isEmpty() || name == "." || name == "..")
        return (fail(reason, QStringLiteral("missing")), -1);

    // Links in the folder part are followed, and the checks below apply to the folder they lead
    // to. Only the file itself may not be a link.
    const Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return (fail(reason, errno == ENOENT ? QStringLiteral("missing") : QStringLiteral("folder unreadable")), -1);
    struct stat folderInfo {};
    if (::fstat(folder.fd, &folderInfo) != 0)
        return (fail(reason, QStringLiteral("folder unreadable")), -1);
    // In a sticky folder an entry can be renamed or removed only by its owner, the folder's owner
    // or root, so the write bits are not held against it.
    const bool sticky = folderInfo.st_mode & S_ISVTX;
    // The shared application folder lets the shared group in: a member may
    // put a file of his own there, which the owner check below refuses.
    const std::optional<gid_t> shared = SharedFiles::groupId();
    const bool groupShared = shared && folderInfo.st_gid == *shared;
    // A folder of the shared group with mode 02770 passes, as no write bit for others is set. The
    // same mode under another group leaves S_IWGRP in the mask's result and is refused.
    const mode_t othersWrite = groupShared ? S_IWOTH : (S_IWGRP | S_IWOTH);
    if (!sticky && ((folderInfo.st_mode & othersWrite) || !trustedOwner(folderInfo.st_uid)))
        return (fail(reason, QStringLiteral("folder writable by others")), -1);

    // Non-blocking, so that a pipe put in the file's place cannot hold us.
    const int fd = ::openat(folder.fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW, open reports a link in the last place as ELOOP, which gets its own
        // reason.
        if (errno == ELOOP)
            return (fail(reason, QStringLiteral("a symbolic link")), -1);
        return (fail(reason, errno == ENOENT ? QStringLiteral("missing") : QStringLiteral("unreadable")), -1);
    }
    // Ownership starts here, so each refusal below closes the file.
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
    // The caller now has to close the descriptor; without release() the destructor would close it
    // on return and hand out a dead number.
    return file.release();
}

std::optional<QByteArray> FileTrust::readProtectedFile(const QString &path, QString *reason, qint64 maxSize)
{
    const Descriptor file(openProtectedFile(path, reason));
    // openProtectedFile() has already filled in the reason, so it is not overwritten here.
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
    // The file is really read, so one that is unreadable or larger than kMaxSize also gives false,
    // whatever its owner and mode.
    return readProtectedFile(path, reason).has_value();
}

} // namespace platform
