/*
 * Reads, replaces, appends to and empties files, with stricter rules for paths under one
 * configured shared folder. These operations open the parent folder through reach() and then work
 * on that descriptor, so later steps stay with the folder that was opened even if its path changes
 * meanwhile. What is found at a shared name is judged by isTrustedStatus() from its type, mode,
 * owner and group, and refusals are passed to a handler through tell(). The root, the group, the
 * handler and the cached group id are process-wide and guarded by one mutex. Until configure()
 * sets a root, no path counts as shared.
 */
#include "platform/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// In groupId the outer optional says whether a look-up was made and the inner one whether it found
// a group, so a name without a group is remembered too.
struct Registry {
    // Held only to copy values in or out. It is not recursive, so calling root(), groupName() or
    // groupId() while holding it would deadlock.
    QMutex lock;
    QString group;
    QString root;
    SharedFiles::RefusalHandler refused;
    // The group's id as looked up for the configured name, once looked up,
    // and how the local group file stood then.
    std::optional<std::optional<gid_t>> groupId;
    std::array<qint64, 7> groupFileStamp {};
};

// How the local group file stands: a group added, removed or renumbered
// there changes it.
std::array<qint64, 7> groupFileStamp()
{
    struct stat info {};
    // A failed stat gives all zeros, which equal the zeros of the next failure, so the cached id
    // also holds where there is no such file.
    if (::stat("/etc/group", &info) != 0)
        return {};
    // The inode shows a file swapped in by a rename, and the change time shows an edit whose
    // modification time was set back.
    return {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
            qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)};
}

// How many writers that tell their own failures this thread is within.
thread_local int toldByWriter = 0;

Registry &registry()
{
    // Built on first use, which the language makes safe between threads and independent of the
    // order of static initialisation.
    static Registry instance;
    return instance;
}

QString key(const QString &path)
{
    // Works on the text alone: "/srv/shared/../x" becomes "/srv/x", and links are not resolved.
    // Links are dealt with when reach() opens the folders.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

void tell(const QString &path, const QString &reason, SharedFiles::Problem problem = SharedFiles::Problem::Refused)
{
    SharedFiles::RefusalHandler handler;
    {
        // The handler is copied and then called without the lock, so it may itself use
        // SharedFiles, for instance to write a trace.
        QMutexLocker locker(&registry().lock);
        handler = registry().refused;
    }
    if (handler)
        handler(path, reason, problem, toldByWriter > 0);
}

// The result is false in each case, so a caller can set the reason and fail in one return
// statement.
bool setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : mFd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return mFd; }
    bool isOpen() const { return mFd >= 0; }
    // Takes over the new descriptor and closes the old one. close() may change errno, so a caller
    // that still needs errno must save it first.
    void reset(int fd = -1)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }

private:
    int mFd;
};

// The folder that holds a path, and the path's last name in it. Under the
// shared folder it is reached from the shared folder one name at a time,
// never through a link; elsewhere as the system finds it.
struct Place {
    bool shared = false;
    QString name;
    Descriptor folder;
    int error = 0;   // errno of the failed open of a folder
    QString reason;  // why the folder could not be reached
};

void reach(const QString &path, Place &place)
{
    const QString full = key(path);
    place.shared = SharedFiles::isShared(full);
    place.name = QFileInfo(full).fileName();
    const QString sharedRoot = SharedFiles::root();
    // The shared folder's own parent lies outside it, so the root entry is reached the ordinary
    // way, like any path that is not shared.
    if (!place.shared || full == sharedRoot) {
        const QString folder = QFileInfo(full).absolutePath();
        place.folder.reset(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!place.folder.isOpen()) {
            place.error = errno;
            place.reason = QStringLiteral("the folder %1 cannot be opened: %2").arg(folder, errorText(errno));
        }
        return;
    }
    place.folder.reset(::open(QFile::encodeName(sharedRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // With the root "/srv/shared" (11 characters), "/srv/shared/a/b/f.txt" is cut at 12 to
    // "a/b/f.txt". Dropping the last name leaves "a" and "b" to walk through.
    QStringList names = full.mid(sharedRoot.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeLast();
    QString walked = sharedRoot;
    for (const QString &name : std::as_const(names)) {
        if (!place.folder.isOpen())
            break;
        walked += QLatin1Char('/') + name;
        const int next = ::openat(place.folder.get(), QFile::encodeName(name).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The reset below closes the parent folder, which may overwrite errno; the saved value is
        // put back for the check after the loop.
        const int error = errno;
        place.folder.reset(next);
        errno = error;
    }
    if (!place.folder.isOpen()) {
        place.error = errno;
        // With O_DIRECTORY and O_NOFOLLOW together a link can be reported as either error, so both
        // get the same text.
        place.reason = place.error == ELOOP || place.error == ENOTDIR
            ? QStringLiteral("the folder %1 on its way is not a folder but a link or a file").arg(walked)
            : QStringLiteral("the folder %1 cannot be opened: %2").arg(walked, errorText(errno));
    }
}

// Whether the folder of a named path could be opened, as reach() opens it.
bool reachFolderOf(const QString &path, Place &place)
{
    // An empty path would otherwise be resolved to the current folder.
    if (path.isEmpty())
        return false;
    reach(path, place);
    return place.folder.isOpen();
}

// Why a shared entry found at a name is refused; empty when it is believed.
QString refusalOf(const struct stat &info)
{
    QString why;
    return SharedFiles::isTrustedStatus(info, &why) ? QString() : why;
}

QString notRegularReason(mode_t mode)
{
    // Only links and FIFOs are named; a folder, for example, gives "it is not a regular file".
    return QStringLiteral("it is ") + (S_ISLNK(mode) || S_ISFIFO(mode) ? SharedFiles::entryKind(mode)
                                                                        : QStringLiteral("not a regular file"));
}

bool writeAll(int fd, const QByteArray &content)
{
    // write() may take fewer bytes than offered, so the loop goes on from the count done. A signal
    // only repeats the call, and a result of 0 counts as failure so that the loop ends. After a
    // failure part of the content may already be written.
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

void SharedFiles::configure(const QString &groupName, const QString &root)
{
    QMutexLocker locker(&registry().lock);
    registry().group = groupName;
    // The stamp follows only the group file, not the configured name, so a new name must drop the
    // cached id itself.
    registry().groupId.reset();
    registry().root = root.isEmpty() ? QString() : key(root);
}

QString SharedFiles::root()
{
    QMutexLocker locker(&registry().lock);
    return registry().root;
}

bool SharedFiles::isShared(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString sharedRoot = root();
    if (sharedRoot.isEmpty())
        return false;
    const QString wanted = key(path);
    // The added slash keeps "/srv/shared2/x" out of "/srv/shared".
    return wanted == sharedRoot || wanted.startsWith(sharedRoot + QLatin1Char('/'));
}

QString SharedFiles::groupName()
{
    QMutexLocker locker(&registry().lock);
    return registry().group;
}

std::optional<gid_t> SharedFiles::groupId()
{
    // Every check of a shared file asks, and a look-up goes through each
    // source of groups: a name none knows costs half a millisecond where
    // one of them is a service. The name's id is looked up again only when
    // the local group file changes.
    const std::array<qint64, 7> stamp = groupFileStamp();
    QString configured;
    {
        // The lock covers just the cache check and the copy of the name; the look-up runs without
        // it, so a slow group service does not hold up other threads.
        QMutexLocker locker(&registry().lock);
        if (registry().groupId && registry().groupFileStamp == stamp)
            return *registry().groupId;
        configured = registry().group;
    }
    const QByteArray name = configured.toLocal8Bit();
    std::optional<gid_t> id;
    struct group entry {};
    struct group *found = nullptr;
    QByteArray buffer(16384, Qt::Uninitialized);
    // Only the number is taken from the entry, so it does not matter that the strings in the
    // buffer go away. An error counts as no group, like an unknown name.
    if (!name.isEmpty() && ::getgrnam_r(name.constData(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0
        && found)
        id = found->gr_gid;
    QMutexLocker locker(&registry().lock);
    // configure() may have set another name during the look-up; the id found is then returned but
    // not cached.
    if (registry().group == configured) {
        registry().groupId = id;
        // This stamp was taken before the look-up, so a change to the file in between makes the
        // next call look again.
        registry().groupFileStamp = stamp;
    }
    return id;
}

QString SharedFiles::entryKind(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("a file");
}

// Refusals come in a fixed order. Mode 0666 fails even in the shared group; 0664 in the shared
// group passes whoever owns it; root's 0644 file in another group passes; the user's own 0664 file
// in another group fails.
bool SharedFiles::isTrustedStatus(const struct stat &info, QString *reason)
{
    if (!S_ISREG(info.st_mode))
        return setReason(reason, notRegularReason(info.st_mode));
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
    // Paths outside the shared folder are not examined at all.
    if (!isShared(path))
        return true;
    Place place;
    reach(path, place);
    if (!place.folder.isOpen()) {
        // Nothing is there to refuse, and the caller may be about to create it. A missing entry in
        // an existing folder is answered the same way below.
        if (place.error == ENOENT)
            return true;
        tell(path, place.reason);
        return setReason(reason, place.reason);
    }
    struct stat info {};
    if (::fstatat(place.folder.get(), QFile::encodeName(place.name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    // This judges the entry as it is now; read() checks again on the file it has opened.
    const QString why = refusalOf(info);
    if (why.isEmpty())
        return true;
    tell(path, why);
    return setReason(reason, why);
}

SharedFiles::Contents SharedFiles::read(const QString &path, qint64 maxBytes, Oversize oversize)
{
    Contents contents;
    const auto refuse = [&](Contents::Status status, const QString &why) {
        contents.status = status;
        contents.reason = why;
        // Only refusals in the shared folder reach the handler; a missing file or a failed call
        // shows up in the status alone.
        if (status == Contents::Refused && isShared(path))
            tell(path, why);
        return contents;
    };
    if (path.isEmpty())
        return refuse(Contents::Missing, QStringLiteral("no file path"));
    Place place;
    reach(path, place);
    if (!place.folder.isOpen()) {
        if (place.error == ENOENT)
            return refuse(Contents::Missing, QStringLiteral("%1 does not exist").arg(path));
        return refuse(place.error == ELOOP || place.error == ENOTDIR ? Contents::Refused : Contents::Failed,
                      place.reason);
    }
    // Without blocking: a FIFO opens at once and is refused below.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (place.shared ? O_NOFOLLOW : 0);
    Descriptor file(::openat(place.folder.get(), QFile::encodeName(place.name).constData(), flags));
    if (!file.isOpen()) {
        if (errno == ENOENT)
            return refuse(Contents::Missing, QStringLiteral("%1 does not exist").arg(path));
        // In the shared folder O_NOFOLLOW makes a link fail with ELOOP. Elsewhere links are
        // followed, and this error is an ordinary failure.
        if (errno == ELOOP && place.shared)
            return refuse(Contents::Refused, notRegularReason(S_IFLNK));
        return refuse(Contents::Failed, errorText(errno));
    }
    struct stat info {};
    // The status is taken from the open descriptor, so the file that is checked is the file that
    // is read.
    if (::fstat(file.get(), &info) != 0)
        return refuse(Contents::Failed, errorText(errno));
    QString why;
    if (!S_ISREG(info.st_mode))
        return refuse(Contents::Refused, notRegularReason(info.st_mode));
    if (place.shared && !isTrustedStatus(info, &why))
        return refuse(Contents::Refused, why);
    qint64 wanted = info.st_size;
    if (info.st_size > maxBytes) {
        if (oversize == Oversize::Refuse)
            return refuse(Contents::Refused, QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
        // Keeps the end of the file: of 1000 bytes with a bound of 300, reading starts at 700 and
        // cut is set.
        if (::lseek(file.get(), info.st_size - maxBytes, SEEK_SET) < 0)
            return refuse(Contents::Failed, errorText(errno));
        wanted = maxBytes;
        contents.cut = true;
    }
    // No more than the bound, even when the file grows meanwhile.
    contents.bytes.resize(qsizetype(wanted));
    qint64 done = 0;
    while (done < wanted) {
        const ssize_t got = ::read(file.get(), contents.bytes.data() + done, size_t(wanted - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(Contents::Failed, errorText(errno));
        // The file became shorter after its size was taken; the truncate below cuts the buffer to
        // what arrived.
        if (got == 0)
            break;
        done += got;
    }
    contents.bytes.truncate(qsizetype(done));
    contents.status = Contents::Read;
    return contents;
}

bool SharedFiles::replace(const QString &path, const QByteArray &content, mode_t fileMode, bool secret, bool sync,
                          QString *error)
{
    return replaceFile(path, content, fileMode, secret, sync, true, error);
}

// A trace's own replacement is not told (telling writes a trace), and
// replaces even a file that cannot be believed.
bool SharedFiles::replaceFile(const QString &path, const QByteArray &content, mode_t fileMode, bool secret, bool sync,
                              bool told, QString *error)
{
    const bool shared = isShared(path);
    const auto fail = [&](const QString &why) {
        if (shared && told)
            tell(path, why, Problem::NotWritten);
        return setReason(error, why);
    };
    if (path.isEmpty())
        return setReason(error, QStringLiteral("no file path"));
    const QString folderPath = QFileInfo(key(path)).absolutePath();
    QStringList missing;
    // Climbs to the first folder that exists and collects the missing ones outermost first, as
    // "/srv/shared/a" before "/srv/shared/a/b". A dangling link also stops the climb, and the root
    // test ends it where a folder is its own parent.
    for (QFileInfo folder(folderPath); !folder.exists() && !folder.isSymLink(); folder = QFileInfo(folder.absolutePath())) {
        missing.prepend(folder.absoluteFilePath());
        if (folder.isRoot())
            break;
    }
    for (const QString &folder : std::as_const(missing)) {
        // Folders are created only from the shared root downwards; elsewhere a missing folder is a
        // failure.
        if (!isShared(folder) || !makeFolder(folder))
            return fail(QStringLiteral("cannot create folder %1").arg(folder));
    }
    Place place;
    reach(path, place);
    if (!place.folder.isOpen())
        return fail(place.reason);
    const QByteArray name = QFile::encodeName(place.name);
    struct stat existing {};
    const bool found = ::fstatat(place.folder.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (found) {
        // A regular file that others could have changed may hold what an
        // administrator must see: left as it is. Anything else (a link, a
        // FIFO) is only replaced, never written through.
        QString why;
        if (told && shared && S_ISREG(existing.st_mode) && !isTrustedStatus(existing, &why)) {
            tell(path, why);
            return setReason(error, QStringLiteral("%1 is left as it is: %2").arg(path, why));
        }
        if (S_ISDIR(existing.st_mode))
            return fail(QStringLiteral("%1 is a folder").arg(path));
    }
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        // The temporary file lies beside the target because a rename works only within one file
        // system. O_EXCL makes a name already taken fail, and only that error leads to another
        // attempt.
        temporary = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        file.reset(::openat(place.folder.get(), temporary.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isOpen() && errno != EEXIST)
            break;
    }
    if (!file.isOpen())
        return fail(QStringLiteral("cannot create a file beside %1: %2").arg(path, errorText(errno)));
    const auto abandon = [&](const QString &why) {
        // The caller builds the error text before this runs, so closing and unlinking cannot
        // change the errno it reports.
        file.reset();
        ::unlinkat(place.folder.get(), temporary.constData(), 0);
        return fail(why);
    };
    // The mode is set while the file is still empty, so the content is never there under another
    // mode. In the shared folder fileMode is ignored and applyMode() decides; elsewhere fchmod()
    // sets the bits regardless of the umask.
    const bool moded = shared ? applyMode(file.get(), secret) : ::fchmod(file.get(), fileMode & 0777) == 0;
    if (!moded)
        return abandon(QStringLiteral("cannot set the mode of %1").arg(path));
    // The sync comes before the rename, so that after a power cut the new name does not stand for
    // content that never reached the disk.
    if (!writeAll(file.get(), content) || (sync && ::fsync(file.get()) != 0))
        return abandon(QStringLiteral("cannot write %1: %2").arg(path, errorText(errno)));
    // The name changes over in one step: a reader opens either the old file or the complete new
    // one. A link at the name is itself replaced, and its target stays untouched.
    if (::renameat(place.folder.get(), temporary.constData(), place.folder.get(), name.constData()) != 0)
        return abandon(QStringLiteral("cannot replace %1: %2").arg(path, errorText(errno)));
    if (found && shared && told && !S_ISREG(existing.st_mode))
        tell(path, entryKind(existing.st_mode), Problem::Replaced);
    return true;
}

bool SharedFiles::append(const QString &path, const QByteArray &content)
{
    Place place;
    if (!reachFolderOf(path, place))
        return false;
    const QByteArray name = QFile::encodeName(place.name);
    // O_CREAT is left out on purpose: a missing file is made by replaceFile(), which also creates
    // shared folders and sets the mode. O_NONBLOCK keeps a FIFO without a reader from hanging the
    // open.
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | (place.shared ? O_NOFOLLOW : 0);
    Descriptor file(::openat(place.folder.get(), name.constData(), flags));
    // Saved at once, since the calls below overwrite errno.
    const int openError = errno;
    QString why;
    if (file.isOpen()) {
        struct stat info {};
        if (::fstat(file.get(), &info) != 0)
            why = errorText(errno);
        else if (!S_ISREG(info.st_mode))
            why = QStringLiteral("it is not a regular file");
        else if (place.shared && !isTrustedStatus(info, &why))
            ;
        else
            return writeAll(file.get(), content);
    } else if (openError == ENOENT) {
        return replaceFile(path, content, 0644, false, false, false, nullptr);
    } else {
        // What is there, when that is why it did not open (a FIFO without a reader).
        struct stat info {};
        const bool found = ::fstatat(place.folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        // An empty reason means the entry is acceptable or could not be examined; a filled one
        // leads on to the replacement below.
        why = found && place.shared ? refusalOf(info) : QString();
        if (why.isEmpty()) {
            // A trace that can be believed but not opened by this user (the
            // daemon's own, 0644 in the group) keeps its history and owner.
            if (found && place.shared)
                tell(path, errorText(openError), Problem::NotAddedTo);
            return false;
        }
    }
    // Outside the shared folder a file that cannot be added to is left alone, never replaced.
    if (!place.shared)
        return false;
    // The note becomes the first line of the new file, so a reader learns why the earlier lines
    // are gone.
    const QByteArray note =
        QStringLiteral("The trace %1 was replaced, as it could not be added to: %2\n").arg(path, why).toUtf8();
    return replaceFile(path, note + content, 0644, false, false, false, nullptr);
}

bool SharedFiles::emptyOwnTrace(const QString &path, qint64 maxBytes)
{
    Place place;
    if (!reachFolderOf(path, place))
        return false;
    const QByteArray name = QFile::encodeName(place.name);
    struct stat info {};
    // The limit itself is allowed: a file of exactly maxBytes is left as it is.
    if (::fstatat(place.folder.get(), name.constData(), &info, place.shared ? AT_SYMLINK_NOFOLLOW : 0) != 0
        || !S_ISREG(info.st_mode) || info.st_size <= maxBytes)
        return false;
    if (info.st_uid != ::geteuid()) {
        // Another writer's history (the daemon's, another member's) is
        // theirs to keep.
        tell(path,
             QStringLiteral("it holds %1 bytes, more than %2, and another user owns it").arg(info.st_size).arg(maxBytes),
             Problem::NotEmptied);
        return false;
    }
    // Opened without O_TRUNC, because the file must pass the checks below before anything is lost.
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (place.shared ? O_NOFOLLOW : 0);
    Descriptor file(::openat(place.folder.get(), name.constData(), flags));
    // The file as opened decides: another may have taken the name meanwhile.
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_size <= maxBytes || (place.shared && !isTrustedStatus(info)))
        return false;
    // Emptying in place keeps the file's owner, group and mode, and a writer that has it open for
    // appending goes on from the new end.
    return ::ftruncate(file.get(), 0) == 0;
}

bool SharedFiles::applyMode(int fd, bool secret)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    const std::optional<gid_t> shared = groupId();
    // A folder laid out for the group hands new files its group already.
    const bool grouped = shared && (info.st_gid == *shared || ::fchown(fd, uid_t(-1), *shared) == 0);
    // The group gets access only when it is the shared one and the content is not secret: 0660 in
    // that case, 0600 in the others.
    return ::fchmod(fd, grouped && !secret ? 0660 : 0600) == 0;
}

bool SharedFiles::makeFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // The folder starts as 0700, so nobody else can enter before its group is set. One that
    // already exists counts as success and keeps its mode.
    if (::mkdir(native.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
    // Opened without following a link someone put in its place meanwhile.
    Descriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return false;
    struct stat info {};
    const std::optional<gid_t> shared = groupId();
    const bool grouped = shared && ::fstat(folder.get(), &info) == 0
        && (info.st_gid == *shared || ::fchown(folder.get(), uid_t(-1), *shared) == 0);
    // The setgid bit in 02770 makes new entries take over the folder's group, which is how
    // applyMode() can find the group already right. Without the shared group the folder stays
    // private.
    return ::fchmod(folder.get(), grouped ? 02770 : 0700) == 0;
}

SharedFiles::FailureToldByWriter::FailureToldByWriter()
{
    // A count rather than a flag, so that nested scopes work: leaving the inner one takes 2 back
    // to 1 and the outer still holds. It is kept per thread, so the object must be destroyed on
    // the thread that made it.
    ++toldByWriter;
}

SharedFiles::FailureToldByWriter::~FailureToldByWriter()
{
    --toldByWriter;
}

void SharedFiles::setRefusalHandler(RefusalHandler handler)
{
    // The handler runs on whichever thread meets the problem, so it must be able to cope with
    // several at once. An empty one turns telling off.
    QMutexLocker locker(&registry().lock);
    registry().refused = std::move(handler);
}

} // namespace platform
