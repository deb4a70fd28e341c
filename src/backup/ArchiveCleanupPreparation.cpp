#include "backup/ArchiveCleanupPreparation.h"

#include "backup/ArchiveCleanupCandidates.h"
#include "backup/ArchiveCleanupListMerge.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"

#include <QFile>
#include <QFileInfo>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString listPath(const char *key, const QString &userName)
{
    return TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QString::fromLatin1(key)), {userName}));
}

} // namespace

ArchiveCleanupPreparation::Lists ArchiveCleanupPreparation::Lists::forUser(const QString &userName)
{
    return {listPath("ArchiveCleanupFileList", userName),
            listPath("ArchiveCleanupNewDBDeletedFileList", userName),
            listPath("ArchiveCleanupNewDbThumbnailList", userName),
            listPath("ArchiveCleanupOldDBTotalFileList", userName),
            listPath("ArchiveCleanupOldDBDeletedFileList", userName),
            listPath("ArchiveCleanupOldDbThumbnailList", userName),
            listPath("ArchiveCleanupTotalFilesList", userName),
            listPath("CleanupPlist", userName),
            listPath("ArchiveCleanupTotalThumbnailList", userName)};
}

ArchiveCleanupPreparation::Outcome ArchiveCleanupPreparation::prepare(const QStringList &setPaths,
                                                                      const QString &mpcName,
                                                                      const OlderSearch &search,
                                                                      const std::atomic<bool> &cancel)
{
    Outcome outcome;
    trace(QStringLiteral("Start Archive cleanup"));
    removeExistingFileList();
    QFile::remove(mLists.cleanupList);
    checkfilesToDeleteForOldDB(setPaths, mpcName, search, cancel);
    const qint64 total = getConsideredFilesAndCompareDeletedFilesList(&outcome.failure);
    if (total < 0)
        return outcome;
    trace(QStringLiteral("Total Files considered for cleanup is: %1").arg(total));
    QString error;
    const std::optional<qint64> candidates = ArchiveCleanupListMerge::calculateCountOfLinesInFile(mLists.cleanupList,
                                                                                                  &error);
    if (!candidates) {
        trace(QStringLiteral("Unable to count the files listed for deletion: %1").arg(error));
        outcome.failure = error;
        return outcome;
    }
    // The list shown is the list deleted: nobody changes it in between.
    if (QFileInfo::exists(mLists.cleanupList))
        QFile::setPermissions(mLists.cleanupList, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    trace(QStringLiteral("Preparing File List completed successfully and coutn of deleted files is: %1").arg(*candidates));
    outcome.prepared = true;
    outcome.total = total;
    outcome.candidates = *candidates;
    return outcome;
}

void ArchiveCleanupPreparation::removeExistingFileList()
{
    for (const QString &path : {mLists.totalFiles, mLists.olderDeleted, mLists.olderConsidered, mLists.olderThumbnails,
                                mLists.totalThumbnails})
        QFile::remove(path);
}

void ArchiveCleanupPreparation::checkfilesToDeleteForOldDB(const QStringList &setPaths, const QString &mpcName,
                                                           const OlderSearch &search, const std::atomic<bool> &cancel)
{
    if (!search)
        return;
    for (const QString &setPath : setPaths) {
        if (cancel)
            break;
        search(mpcName.isEmpty() ? setPath : mpcName + setPath);
    }
}

qint64 ArchiveCleanupPreparation::getConsideredFilesAndCompareDeletedFilesList(QString *failure)
{
    if (!mergePair(mLists.olderConsidered, mLists.daemonConsidered, mLists.totalFiles,
                   "No considered files exist to delete", "Failed to create total considered file path: %1 with Error:%2 ",
                   failure))
        return -1;
    QString error;
    const std::optional<qint64> total = ArchiveCleanupListMerge::calculateCountOfLinesInFile(mLists.totalFiles, &error);
    QFile::remove(mLists.totalFiles);
    if (!total) {
        trace(QStringLiteral("Unable to count the files considered for cleanup: %1").arg(error));
        *failure = error;
        return -1;
    }
    if (!mergePair(mLists.olderDeleted, mLists.daemonDeleted, mLists.cleanupList, "No deleted files exist to delete",
                   "Failed to create deleted file path: %1 with Error:%2 ", failure))
        return -1;
    if (!mergePair(mLists.olderThumbnails, mLists.daemonThumbnails, mLists.totalThumbnails,
                   "No thumbnail files exist to delete", "Failed to create thumbnail file path: %1 with Error:%2 ",
                   failure))
        return -1;
    return *total;
}

bool ArchiveCleanupPreparation::mergePair(const QString &older, const QString &daemon, const QString &destination,
                                          const char *noneTrace, const char *failedTrace, QString *failure)
{
    const bool hasOlder = QFileInfo::exists(older);
    const bool hasDaemon = QFileInfo::exists(daemon);
    QString error;
    bool written = true;
    if (hasOlder && hasDaemon)
        written = ArchiveCleanupListMerge::removeDuplicateRecords(older, daemon, destination, &error);
    else if (hasOlder || hasDaemon)
        written = ArchiveCleanupListMerge::copyList(hasOlder ? older : daemon, destination, &error);
    else
        trace(QString::fromLatin1(noneTrace));
    QFile::remove(older);
    QFile::remove(daemon);
    if (!written) {
        trace(QString::fromLatin1(failedTrace).arg(destination, error));
        *failure = error;
    }
    return written;
}
