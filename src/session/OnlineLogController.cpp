#include "session/OnlineLogController.h"

#include "platform/AtomicFile.h"
#include "platform/FileModes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

OnlineLogController *OnlineLogController::SharedOnlineLogController()
{
    static OnlineLogController shared;
    return &shared;
}

void OnlineLogController::setOperationStartTime(const QString &time)
{
    QMutexLocker locker(&mLock);
    mOperationStartTime = time;
}

QString OnlineLogController::operationStartTime() const
{
    QMutexLocker locker(&mLock);
    return mOperationStartTime;
}

void OnlineLogController::setOperationStatus(const QString &status)
{
    QMutexLocker locker(&mLock);
    mOperationStatus = status;
}

QString OnlineLogController::operationStatus() const
{
    QMutexLocker locker(&mLock);
    return mOperationStatus;
}

void OnlineLogController::SetSessionPath(const QString &folder)
{
    QMutexLocker locker(&mLock);
    mSessionPath = folder;
}

QString OnlineLogController::SessionPath() const
{
    QMutexLocker locker(&mLock);
    return mSessionPath;
}

void OnlineLogController::SetOperationSessionFile(const QString &path)
{
    QMutexLocker locker(&mLock);
    mOperationSessionFile = path;
}

QString OnlineLogController::OperationSessionFile() const
{
    QMutexLocker locker(&mLock);
    return mOperationSessionFile;
}

void OnlineLogController::AppendOperationMessage(const QString &text)
{
    QMutexLocker locker(&mLock);
    const QByteArray line = (text + QStringLiteral("\r\n")).toUtf8();
    if (!mOperationSessionFile.isEmpty()) {
        QFile file(mOperationSessionFile);
        if (file.open(QIODevice::Append | QIODevice::ExistingOnly))
            file.write(line);
        return;
    }
    if (mSessionPath.isEmpty())
        return;
    if (!QFileInfo::exists(mSessionPath)) {
        QDir().mkpath(mSessionPath);
        // The uploader reads these folders; nobody else writes them.
        platform::FileModes::apply(QFileInfo(mSessionPath).absolutePath(), platform::FileAccess::Shared);
        platform::FileModes::apply(mSessionPath, platform::FileAccess::Shared);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale c = QLocale::c();
    const QString path = QStringLiteral("%1/%2_%3.txt")
                             .arg(mSessionPath, c.toString(now, QStringLiteral("MM-dd-yyyy")),
                                  c.toString(now, QStringLiteral("MMddyyyyHHmmss")));
    mOperationSessionFile = path;
    platform::AtomicFile::write(path, line);
}
