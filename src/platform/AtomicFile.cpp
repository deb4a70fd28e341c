#include "platform/AtomicFile.h"

#include "platform/SharedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace platform {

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
    // A shared file that others could have planted is left as it is.
    QString refusal;
    if (!SharedFiles::mayUse(path, &refusal))
        return fail(QStringLiteral("%1 is left as it is: %2").arg(path, refusal));
    const QString folder = QFileInfo(path).absolutePath();
    if (!FileModes::makeFolders(folder, access))
        return fail(QStringLiteral("cannot create folder %1").arg(folder));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const bool moded = SharedFiles::isShared(path) ? SharedFiles::applyMode(file.handle())
                                                   : ::fchmod(file.handle(), fileMode & 0777) == 0;
    if (!moded) {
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
