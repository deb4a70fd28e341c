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
#include <unistd.h>

namespace {

QMutex gHooksLock;
SyncFolderMove::Rename gRename;
SyncFolderMove::CopyFile gCopyFile;

// A link's target as it is written, not resolved.
QByteArray linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof(buffer) - 1);
    return length < 0 ? QByteArray() : QByteArray(buffer, int(length));
}

int systemRename(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool copyOneFile(const QString &from, const QString &to)
{
    SyncFolderMove::CopyFile hook;
    {
        QMutexLocker lock(&gHooksLock);
        hook = gCopyFile;
    }
    return hook ? hook(from, to) : QFile::copy(from, to);
}

// Every entry below root by relative path: 'd' folder, 'l' link and its
// target, 'f' file and its size.
QMap<QString, QString> treeOf(const QString &root)
{
    QMap<QString, QString> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString kind;
        if (info.isSymLink())
            kind = QStringLiteral("l") + QString::fromLocal8Bit(linkText(path));
        else if (info.isDir())
            kind = QStringLiteral("d");
        else
            kind = QStringLiteral("f%1").arg(info.size());
        tree.insert(base.relativeFilePath(path), kind);
    }
    return tree;
}

bool copyTree(const QString &from, const QString &to, QString *error)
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
        if (entry.isSymLink()) {
            const QByteArray link = linkText(entry.absoluteFilePath());
            if (link.isEmpty() || ::symlink(link.constData(), QFile::encodeName(target).constData()) != 0) {
                *error = QStringLiteral("Could not copy the link %1").arg(entry.absoluteFilePath());
                return false;
            }
        } else if (entry.isDir()) {
            if (!copyTree(entry.absoluteFilePath(), target, error))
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
    qRegisterMetaType<SyncFolderMove::Result>();
}

SyncFolderMove::~SyncFolderMove() = default;

void SyncFolderMove::setRenameForTests(Rename rename)
{
    QMutexLocker lock(&gHooksLock);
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
    const bool existed = QFileInfo::exists(destination);
    QString error;
    bool copied = copyTree(source, destination, &error);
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
    return result;
}

void SyncFolderMove::start(const QString &source, const QString &destination)
{
    mRunning = true;
    auto result = std::make_shared<Result>();
    QThread *worker = QThread::create([result, source, destination] { *result = move(source, destination); });
    // Queued to this object's thread; dropped when the mover is gone.
    connect(worker, &QThread::finished, this, [this, result] {
        mRunning = false;
        emit finished(*result);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
