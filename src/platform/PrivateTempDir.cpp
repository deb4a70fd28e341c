#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryFile>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder must still be ours, a real folder and closed to others.
bool isSafeFolder(const QByteArray &native)
{
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The folder of this process, made under an unpredictable name so that no
// other user can take it first; removed with everything in it at exit.
class ProcessFolder {
public:
    ~ProcessFolder()
    {
        if (!mPath.isEmpty() && isSafeFolder(QFile::encodeName(mPath)))
            QDir(mPath).removeRecursively();
    }

    QString path()
    {
        const QMutexLocker lock(&mMutex);
        if (mPath.isEmpty() || !isSafeFolder(QFile::encodeName(mPath)))
            mPath = make();
        return mPath;
    }

private:
    // Under $TMPDIR, else /tmp (the user's runtime folder is a small
    // in-memory file system, and chunk files go here).
    static QString make()
    {
        QByteArray pattern =
            QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("orvane-%1-XXXXXX").arg(::getuid())));
        if (!::mkdtemp(pattern.data()))
            return {};
        return isSafeFolder(pattern) ? QFile::decodeName(pattern) : QString();
    }

    QMutex mMutex;
    QString mPath;
};

ProcessFolder &processFolder()
{
    static ProcessFolder folder;
    return folder;
}

} // namespace

QString PrivateTempDir::path()
{
    return processFolder().path();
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
