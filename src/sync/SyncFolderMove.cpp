/*
 * Moves a folder with a plain rename where the system allows it, and otherwise copies the tree,
 * compares it with the source and only then removes the source. The static move does all the work
 * and blocks; start runs it on a worker thread and reports through finished on this object's
 * thread. The rename and the file copy can be replaced through two global hooks guarded by one
 * lock.
 */
#include "sync/SyncFolderMove.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards both hooks, since they may be set on one thread while a move reads them on a worker.
QMutex gHooksLock;
SyncFolderMove::Rename gRename;
SyncFolderMove::CopyFile gCopyFile;

// A link's target as it is written, not resolved.
QByteArray linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof(buffer) - 1);
    // readlink does not end the text with a zero byte, so the length it returns sets the size. An
    // error gives an empty array, which copyTree treats as a failure.
    return length < 0 ? QByteArray() : QByteArray(buffer, int(length));
}

int systemRename(const QByteArray &from, const QByteArray &to)
{
    // Gives 0 or the error number, the form move expects from a replacement as well.
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

enum class Kind { Missing, Folder, Link, File, Special };

// What the entry itself is, without following a link.
Kind kindOf(const QString &path, qint64 *size = nullptr)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Kind::Missing;
    if (size)
        *size = qint64(status.st_size);
    if (S_ISLNK(status.st_mode))
        return Kind::Link;
    if (S_ISDIR(status.st_mode))
        return Kind::Folder;
    return S_ISREG(status.st_mode) ? Kind::File : Kind::Special;
}

// A regular file's bytes and permissions. The source is opened without
// following a link and without waiting, then checked on its descriptor: an
// entry swapped for a FIFO since it was looked at fails instead of blocking.
bool copyRegularFile(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat status;
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL makes the copy fail if the target already exists, so no file is overwritten. The
    // umask can remove mode bits at creation, which is why fchmod sets them again after the data
    // is written.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           status.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // One write may take only part of the buffer. Of 65536 bytes read, a first write of 40000
        // leaves 25536 to be written from offset 40000. A result of zero or below clears ok and
        // ends the loop.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t written = ::write(out, buffer + done, size_t(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            ok = written > 0;
            done += written;
        }
        if (!ok)
            break;
    }
    ::fchmod(out, status.st_mode & 07777);
    // close stands first so that it runs even after a failed write. Its own error counts too,
    // because some file systems report a write problem only then.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

bool copyOneFile(const QString &from, const QString &to)
{
    // The hook is copied under the lock and called outside it, so a long copy does not hold up
    // other users of the hooks.
    SyncFolderMove::CopyFile hook;
    {
        QMutexLocker lock(&gHooksLock);
        hook = gCopyFile;
    }
    return hook ? hook(from, to) : copyRegularFile(from, to);
}

// Every entry below root by relative path that a copy takes: 'd' folder, 'l'
// link and its target, 'f' file and its size. Special files are no part of it.
QMap<QString, QString> treeOf(const QString &root)
{
    QMap<QString, QString> tree;
    // The iterator lists links to folders but does not enter them, in line with copyTree, which
    // recreates a link instead of copying what it points to.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        qint64 size = 0;
        QString kind;
        switch (kindOf(path, &size)) {
        case Kind::Link:
            kind = QStringLiteral("l") + QString::fromLocal8Bit(linkText(path));
            break;
        case Kind::Folder:
            kind = QStringLiteral("d");
            break;
        case Kind::File:
            // A 12-byte file a/b.txt is stored as "a/b.txt" with "f12". Sizes are compared, not
            // contents.
            kind = QStringLiteral("f%1").arg(size);
            break;
        case Kind::Special:
        case Kind::Missing:
            continue;
        }
        tree.insert(base.relativeFilePath(path), kind);
    }
    return tree;
}

bool copyTree(const QString &from, const QString &to, QString *error, QStringList *skipped)
{
    if (!QDir().mkpath(to)) {
        *error = QStringLiteral("Could not create the folder %1").arg(to);
        return false;
    }
    const QDir source(from);
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const Kind kind = kindOf(entry.absoluteFilePath());
        // treeOf leaves special files out as well. If the two differed here, one FIFO in the
        // source would make the comparison in move fail.
        if (kind == Kind::Special) {
            skipped->append(entry.absoluteFilePath());
            continue;
        }
        if (kind == Kind::Link) {
            // The text is copied as written, so a relative target is resolved from the link's new
            // place.
            const QByteArray link = linkText(entry.absoluteFilePath());
            if (link.isEmpty() || ::symlink(link.constData(), QFile::encodeName(target).constData()) != 0) {
                *error = QStringLiteral("Could not copy the link %1").arg(entry.absoluteFilePath());
                return false;
            }
        } else if (kind == Kind::Folder) {
            if (!copyTree(entry.absoluteFilePath(), target, error, skipped))
                return false;
        } else if (!copyOneFile(entry.absoluteFilePath(), target)) {
            *error = QStringLiteral("Could not copy the file %1").arg(entry.absoluteFilePath());
            return false;
        }
    }
    return true;
}

} // namespace

SyncFolderMove::SyncFolderMove(QObject *parent)
    : QObject(parent)
{
    // Lets a Result travel through a queued signal connection to another thread.
    qRegisterMetaType<SyncFolderMove::Result>();
}

SyncFolderMove::~SyncFolderMove() = default;

void SyncFolderMove::setRenameForTests(Rename rename)
{
    QMutexLocker lock(&gHooksLock);
    // Applies to the whole process. Setting an empty function brings the system rename back.
    gRename = std::move(rename);
}

void SyncFolderMove::setCopyFileForTests(CopyFile copy)
{
    QMutexLocker lock(&gHooksLock);
    gCopyFile = std::move(copy);
}

SyncFolderMove::Result SyncFolderMove::move(const QString &source, const QString &destination)
{
    Rename rename;
    {
        QMutexLocker lock(&gHooksLock);
        rename = gRename ? gRename : Rename(systemRename);
    }
    Result result;
    const int failure = rename(QFile::encodeName(source), QFile::encodeName(destination));
    if (failure == 0) {
        result.moved = true;
        return result;
    }
    // Only another volume calls for a copy: any other refusal (EINVAL is a
    // folder moved into itself) is a failure.
    if (failure != EXDEV) {
        result.renameFailed = true;
        result.errorNumber = failure;
        result.error = QString::fromLocal8Bit(std::strerror(failure));
        return result;
    }
    // Must be read before copyTree creates the destination. Cleaning up after a failure then
    // removes only a folder that this move made.
    const bool existed = QFileInfo::exists(destination);
    QString error;
    QStringList skipped;
    bool copied = copyTree(source, destination, &error, &skipped);
    // Catches a source that changed during the copy: a file copied at 10 bytes and since grown to
    // 12 gives "f10" against "f12", and the source is kept.
    if (copied && treeOf(source) != treeOf(destination)) {
        copied = false;
        error = QStringLiteral("The copy of %1 does not match its source").arg(source);
    }
    if (!copied) {
        if (!existed)
            QDir(destination).removeRecursively();
        result.error = error;
        return result;
    }
    QDir(source).removeRecursively();
    result.moved = true;
    result.skipped = skipped;
    return result;
}

void SyncFolderMove::start(const QString &source, const QString &destination)
{
    mRunning = true;
    // The worker and the finished handler share the result, so it lives until both have let go of
    // it. The handler reads it only after the worker has stopped writing.
    auto result = std::make_shared<Result>();
    QThread *worker = QThread::create([result, source, destination] { *result = move(source, destination); });
    // Queued to this object's thread; dropped when the mover is gone.
    connect(worker, &QThread::finished, this, [this, result] {
        // Cleared before the signal, so a slot connected to finished already sees the mover as
        // idle.
        mRunning = false;
        emit finished(*result);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
