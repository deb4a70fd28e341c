/*
 * Replaces files as a whole, so a reader finds either the old content or the new. Writes first
 * hand shared paths to SharedFiles; otherwise they make the folder, fill a temporary whose mode is
 * already set, and rename it over the target. The normal write relies on QSaveFile, while the
 * unsynced one takes the same steps by hand and leaves out the wait for the disk. A move is a
 * checked read, a normal write and then a removal.
 */
#include "platform/AtomicFile.h"

#include "platform/FileTrust.h"
#include "platform/SharedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace platform {

namespace {

// A file that is moved is read whole first.
constexpr qint64 kMaxMovedSize = 16 * 1024 * 1024;

bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Why the path cannot be written: none, or no path, a folder that cannot
// be made.
std::optional<QString> refusalOf(const QString &path, FileAccess access)
{
    if (path.isEmpty())
        return QStringLiteral("no file path");
    const QString folder = QFileInfo(path).absolutePath();
    // Creates missing folders as a side effect, so this has to run before the temporary is opened
    // beside the target.
    if (!FileModes::makeFolders(folder, access))
        return QStringLiteral("cannot create folder %1").arg(folder);
    return std::nullopt;
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &content, FileAccess access,
                       QString *error)
{
    return writeWithMode(path, content, FileModes::fileMode(access), access, error);
}

bool AtomicFile::writeWithMode(const QString &path, const QByteArray &content, mode_t fileMode,
                               FileAccess access, QString *error)
{
    // Anyone of the group may have put a link there: never written through.
    if (SharedFiles::isShared(path))
        return SharedFiles::replace(path, content, fileMode, access == FileAccess::Secret, true, error);
    const auto fail = [error](const QString &why) { return failWith(error, why); };
    if (const std::optional<QString> why = refusalOf(path, access))
        return fail(*why);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The mode is set on the open, still empty temporary, so the content never stands there under
    // another mode. The mask drops the special bits: 02660 becomes 0660.
    if (::fchmod(file.handle(), fileMode & 0777) != 0) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot set the mode of %1").arg(path));
    }
    if (file.write(content) != content.size()) {
        // Taken before cancelWriting, while it still tells why the write failed.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool AtomicFile::writeUnsynced(const QString &path, const QByteArray &content, FileAccess access, QString *error)
{
    if (SharedFiles::isShared(path))
        return SharedFiles::replace(path, content, FileModes::fileMode(access), access == FileAccess::Secret, false,
                                    error);
    const auto fail = [error](const QString &why) { return failWith(error, why); };
    if (const std::optional<QString> why = refusalOf(path, access))
        return fail(*why);
    // Beside the target, so that the rename stays within one file system;
    // removed with the object unless it became the target.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fail(file.errorString());
    if (::fchmod(file.handle(), FileModes::fileMode(access)) != 0)
        return fail(QStringLiteral("cannot set the mode of %1").arg(path));
    // Flushed before the rename, or the target could appear while part of the content is still in
    // the process's buffer.
    if (file.write(content) != content.size() || !file.flush())
        return fail(file.errorString());
    // The system's rename replaces an existing target in one step; QFile's own rename refuses when
    // the target exists.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    file.setAutoRemove(false);
    return true;
}

bool AtomicFile::move(const QString &from, const QString &to, FileAccess access, QString *error)
{
    QString reason;
    const std::optional<QByteArray> content = FileTrust::readProtectedFile(from, &reason, kMaxMovedSize);
    if (!content)
        return failWith(error, QStringLiteral("%1 is not read: %2").arg(from, reason));
    // The source is removed only after the copy is in place, so a failure here leaves it whole. If
    // the removal fails, both files exist and the answer is false.
    if (!write(to, *content, access, error))
        return false;
    if (!QFile::remove(from))
        return failWith(error, QStringLiteral("%1 is copied to %2 but not removed").arg(from, to));
    return true;
}

} // namespace platform
