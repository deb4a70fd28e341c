#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <sys/stat.h>

namespace platform {

namespace {

// Creates the missing folders of a path, each with the folder mode of the
// access kind: a secret file's new folders are closed to others too.
bool makeFolders(const QString &folder, FileAccess access)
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
        if (::mkdir(native.constData(), FileModes::folderMode(access)) != 0) {
            if (errno == EEXIST)
                continue; // made meanwhile by someone else: not ours to change
            return false;
        }
        // Exactly the mode of the access kind, whatever the umask took away.
        if (::chmod(native.constData(), FileModes::folderMode(access)) != 0)
            return false;
    }
    return QFileInfo(folder).isDir();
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
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file path"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeFolders(folder, access))
        return fail(QStringLiteral("cannot create folder %1").arg(folder));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (::fchmod(file.handle(), fileMode & 0777) != 0) {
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

} // namespace platform
