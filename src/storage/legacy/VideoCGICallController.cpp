/*
 * Holds the user details and the video paths of a legacy backup behind one mutex, and lets a path
 * in only when its extension is on a fixed list. Readers get copies taken under the lock.
 */
#include "storage/legacy/VideoCGICallController.h"

#include <QFileInfo>
#include <QMutexLocker>

VideoCGICallController::VideoCGICallController()
    : mSupportVideoFormats{QStringLiteral("wmv"), QStringLiteral("avi"),  QStringLiteral("mov"), QStringLiteral("mpeg"),
                           QStringLiteral("mpg"), QStringLiteral("flv"),  QStringLiteral("3gp"), QStringLiteral("3gpp"),
                           QStringLiteral("mp4"), QStringLiteral("m4v")}
{
}

void VideoCGICallController::setUserDetails(const QVariantMap &details)
{
    QMutexLocker lock(&mLock);
    mUserDetails = details;
}

QVariantMap VideoCGICallController::userDetails() const
{
    QMutexLocker lock(&mLock);
    return mUserDetails;
}

bool VideoCGICallController::isSupportedVideoFile(const QString &path) const
{
    // suffix() is the text after the last dot, so "/a/Clip.old.MP4" gives "mp4" and passes.
    const QString extension = QFileInfo(path).suffix().toLower();
    return !extension.isEmpty() && mSupportVideoFormats.contains(extension);
}

void VideoCGICallController::addFiles(const QString &path)
{
    // Tested before locking, since the format set is const.
    if (!isSupportedVideoFile(path))
        return;
    QMutexLocker lock(&mLock);
    mFileList << path;
}

QStringList VideoCGICallController::fileList() const
{
    QMutexLocker lock(&mLock);
    return mFileList;
}
