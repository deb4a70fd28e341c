#include "platform/AtomicFile.h"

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

bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Why the path cannot be written: none, or no path, a shared file that
// others could have planted (left as it is), a folder that cannot be made.
std::optional<QString> refusalOf(const QString &path, FileAccess access)
{
    if (path.isEmpty())
        return QStringLiteral("no file path");
    QString refusal;
    if (!SharedFiles::mayUse(path, &refusal))
        return QStringLiteral("%1 is left as it is: %2").arg(path, refusal);
    const QString folder = QFileInfo(path).absolutePath();
    if (!FileModes::makeFolders(folder, access))
        return QStringLiteral("cannot create folder %1").arg(folder);
    return std::nullopt;
}

// A shared file takes the shared group's mode, any other the one asked.
bool applyMode(const QString &path, int fd, mode_t fileMode)
{
    return SharedFiles::isShared(path) ? SharedFiles::applyMode(fd) : ::fchmod(fd, fileMode & 0777) == 0;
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
    const auto fail = [error](const QString &why) { return failWith(error, why); };
    if (const std::optional<QString> why = refusalOf(path, access))
        return fail(*why);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!applyMode(path, file.handle(), fileMode)) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot set the mode of %1").arg(path));
    }
    if (file.write(content) != content.size()) {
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
    const auto fail = [error](const QString &why) { return failWith(error, why); };
    if (const std::optional<QString> why = refusalOf(path, access))
        return fail(*why);
    // Beside the target, so that the rename stays within one file system;
    // removed with the object unless it became the target.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fail(file.errorString());
    if (!applyMode(path, file.handle(), FileModes::fileMode(access)))
        return fail(QStringLiteral("cannot set the mode of %1").arg(path));
    if (file.write(content) != content.size() || !file.flush())
        return fail(file.errorString());
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    file.setAutoRemove(false);
    return true;
}

} // namespace platform
