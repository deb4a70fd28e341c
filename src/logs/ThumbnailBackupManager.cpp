/*
 * Collects the files of a thumbnail folder that lie below the sync folder, writes their names to a
 * list in that folder and hands the list to Backup for sending. backupFolder runs the whole pass
 * and calls backupImageList for the transfer. The outcome comes back through mBackupStatus, and
 * only a success fills the list that uploadedFiles returns. The handler is called on the thread
 * that runs the pass.
 */
#include "logs/ThumbnailBackupManager.h"

#include "logs/Backup.h"
#include "logs/ThumbnailFolders.h"

#include "foundation/core/ListLine.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool ThumbnailBackupManager::isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

QStringList ThumbnailBackupManager::uploadedFiles() const
{
    QMutexLocker locker(&mLock);
    return mUploadedFiles;
}

void ThumbnailBackupManager::backupFolder(const QString &folder, const QString &target)
{
    if (folder.isEmpty() || target.isEmpty())
        return;
    {
        QMutexLocker locker(&mLock);
        // Cleared before the pass, so that a failed or empty one leaves the handler no files of an
        // earlier upload to delete.
        mUploadedFiles.clear();
    }
    const QString sync = QDir::cleanPath(mSyncFolderPath);
    const QDir root(folder);
    QStringList entries, files;
    bool holdsSourceList = false;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".hcthmtxt")))
            holdsSourceList = true;
        const QString relative = QLatin1Char('/') + root.relativeFilePath(path);
        // Only what lies below the sync folder, by whole components: the
        // lists, the markers and the upload list itself stay behind.
        if (mSyncFolderPath.isEmpty() || relative.size() <= sync.size() || !ThumbnailFolders::isUnder(relative, sync) ||
            relative.endsWith(QLatin1String("chk")) || relative.endsWith(QLatin1String(".rtf")))
            continue;
        QFile file(path);
        // setFileTime needs an open file. One that cannot be opened keeps its old time and is
        // still listed.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        // A name that is not one line would split the utility's list.
        if (!ListLine::fits(relative)) {
            ThumbnailFolders::trace(QStringLiteral("Thumbnail: a path with a line break, NUL or ESC left out: %1")
                                        .arg(TextFormat::printable(relative)));
            continue;
        }
        // With folder /t/D and sync folder /data/pics, the file /t/D/data/pics/a/1.jpg has the
        // relative path /data/pics/a/1.jpg and the entry /a/1.jpg, which fits the RELATIVE_PATH
        // /t/D/data/pics given below.
        entries << relative.mid(sync.size());
        files << path;
    }
    // Only the entries are sorted; files keeps the order of the walk, so the two lists do not
    // match by index.
    entries.sort();
    if (entries.isEmpty()) {
        // Lists still waiting for generation are never thrown away.
        if (!holdsSourceList)
            ThumbnailFolders::removeThumbnailFolder(folder);
    } else {
        const QString listFile = QStringLiteral("%1/source.txt").arg(folder);
        QString error;
        if (!platform::AtomicFile::write(listFile, entries.join(QLatin1Char('\n')).toUtf8(),
                                         platform::FileAccess::Shared, &error)) {
            ThumbnailFolders::trace(QStringLiteral("Thumbnail: cannot write %1: %2").arg(listFile, error));
            mBackupStatus = false;
        } else {
            if (thumbnailBackupDelegate)
                thumbnailBackupDelegate->didThumbnailBackupStarted(this);
            backupImageList({{QStringLiteral("BACKUP_SOURCE_FILE"), listFile},
                             {QStringLiteral("DESTINATION_PATH"), target},
                             {QStringLiteral("RELATIVE_PATH"), folder + sync}});
            if (mBackupStatus) {
                QMutexLocker locker(&mLock);
                mUploadedFiles = files;
            }
        }
    }
    // No lock is held here: the handler may call uploadedFiles, which takes the same non-recursive
    // mutex. The call also comes after an empty pass or a failed list write.
    if (thumbnailBackupDelegate)
        thumbnailBackupDelegate->didThumbnailBackupFinished(this);
}

// Stops at the first result of 0; with five attempts there are at most four pauses. An empty
// RELATIVE_PATH counts as success without a transfer.
void ThumbnailBackupManager::backupImageList(const QVariantMap &list)
{
    const QString relative = list.value(QStringLiteral("RELATIVE_PATH")).toString();
    if (relative.isEmpty()) {
        mBackupStatus = true;
        return;
    }
    const QString listFile = list.value(QStringLiteral("BACKUP_SOURCE_FILE")).toString();
    const QString target = list.value(QStringLiteral("DESTINATION_PATH")).toString();
    const QString errorFile = QStringLiteral("%1/error.rtf").arg(relative);
    int result = -1;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Emptied before each attempt, so that nothing from the attempt before remains. Its .rtf
        // ending keeps it out of later lists.
        platform::AtomicFile::write(errorFile, QByteArray());
        Backup upload(mExecutorPath, mUserName, mPassword, mPortStr, mServerIP, errorFile,
                      QStringLiteral("%1/").arg(relative), target, false, mIsZarnuser, mIsDefaultKey, mPrivateKeyPath,
                      false);
        upload.setUploadLogFlag(false);
        upload.setThumbnailUploadFlag(true);
        result = upload.BackupData(listFile, target);
        if (result == 0)
            break;
        ThumbnailFolders::trace(QStringLiteral("Thumbnail: upload attempt %1 of %2 failed").arg(attempt).arg(kAttempts));
        if (attempt == kAttempts || isUploadCanceled)
            break;
        mTiming.pause(5);
    }
    isUploadCanceled = false;
    mBackupStatus = result == 0;
}
