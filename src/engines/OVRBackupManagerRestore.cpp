/*
 * Runs the restore side of the manager: it turns the selected files and folders into numbered file
 * lists for the two engines. Single files go straight to the pending paths, while each folder is
 * listed by a search controller that reports rows back in batches. Rows are checked against the
 * searched folder, added to the counts and the byte total, and written out as lists once a batch
 * is full or a search finishes. mSearchesRunning and mFilesEnumerationDone tie this together: the
 * listing counts as done when the last search has ended, and an idle run can end only from there.
 */
#include "engines/OVRBackupManager.h"

#include "engines/OVRBackupRestoreHandlerProtocol.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/ListLine.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "storage/legacy/RSyncSearchController.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// The remote folder of a path, its snapshot part first when it has one;
// "/" for a path at the top.
QString folderOf(const QString &path)
{
    // Example: a snapshot part "s1" with the file part "/a/b.txt" gives "/s1/a", and with "/b.txt"
    // it gives "/s1", since a bare "/" is dropped after a snapshot. With no snapshot, "b.txt" has
    // the path ".", which is cleared and comes back as "/".
    const QStringList parts = HCUtility::parentFolderAndFilePath(path);
    const QString snapshot = parts.value(0);
    QString folder = QFileInfo(parts.value(1)).path();
    if (folder == QLatin1String("."))
        folder.clear();
    if (!snapshot.isEmpty())
        folder = QStringLiteral("/%1%2").arg(snapshot, folder == QLatin1String("/") ? QString() : folder);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

} // namespace

void OVRBackupManager::startRestore()
{
    // A start is refused while a run thread exists or a run is still open; a run that has ended
    // but still has mIsRunning set does not block a new one.
    if (mRunThread || (mIsRunning && !mRunEnded))
        return;
    trace(QStringLiteral("In ExecuteRestore"));
    isRestore = true;
    // Single files need no listing, so enumeration starts out as done. listRestoreSelection sets
    // the flag back to false when it has folder searches to wait for.
    mFilesEnumerationDone = true;
    resetRunState();
    startRSyncOperation();
    setRunningState(true);
    if (mDelegate)
        mDelegate->operationDidStart(this);
    {
        QMutexLocker lock(&mLockforSelectedFile);
        mSelectedFilePaths.clear();
    }
    listRestoreSelection();
}

void OVRBackupManager::listRestoreSelection()
{
    // Without forOB each item is a plain path string and all lists are written at once. With forOB
    // each item is a map holding a type, a name and a size, and folders need a search first.
    if (!forOB) {
        for (const QVariant &item : mFileFolderSetForOperation) {
            if (addRestorePath(item.toString()))
                ++filesConsideredforOp;
        }
        writeRestoreFiles(takePendingPaths());
        return;
    }
    const bool zarnUser = User::sharedUser()->isZarnUser();
    const QString proxyFile =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting);
    // The controllers are gathered here and started after the loop, when the number of running
    // searches is known. Starting them one by one could let an early finish bring the count to
    // zero while other folders still wait.
    QList<QObject *> started;
    for (const QVariant &value : mFileFolderSetForOperation) {
        if (mIsBackupCancel || mRunEnded)
            return;
        const QVariantMap item = value.toMap();
        const QString type = item.value(QStringLiteral("FileType")).toString();
        const QString name = item.value(QStringLiteral("FileName")).toString();
        if (type == QLatin1String("File")) {
            // A path that addRestorePath turns down adds neither to the byte total nor to the file
            // count, so both match what is really queued.
            if (!addRestorePath(name))
                continue;
            mTotalBytes += item.value(QStringLiteral("fileSize")).toLongLong();
            ++filesConsideredforOp;
        } else if (type == QLatin1String("Folder")) {
            // A folder name is a search argument, one line of its file.
            if (!ListLine::fits(name)) {
                refuseRow(name, QString());
                continue;
            }
            if (zarnUser) {
                auto search = std::make_unique<ZarnSearchController>();
                search->setDelegate(this);
                search->setExecutorPath(mHalcoveExecutorPath);
                search->setProxyObjectWithSettingsFile(proxyFile);
                search->setPathRoot(QStringLiteral("/"));
                // The key with its closing slash is used again when rows arrive: it is the folder
                // each returned path must lie in.
                search->setSearchKey(QStringLiteral("%1/").arg(name));
                started << search.get();
                // mSearches owns the controller from here on. The move changes the owner and not
                // the object's address, so the plain pointer in started stays valid.
                mSearches.push_back(std::move(search));
            } else {
                auto search = std::make_unique<RSyncSearchController>();
                search->setDelegate(this);
                search->setExecutorPath(mHalcoveExecutorPath);
                const QStringList parts = HCUtility::parentFolderAndFilePath(name);
                search->setPathRoot(QStringLiteral("%1/%2/").arg(parts.value(0), parts.value(1)));
                search->setSnapshotVersion(parts.value(0));
                search->setParentFolderPath(parts.value(1));
                search->setSearchKey(QString());
                started << search.get();
                mSearches.push_back(std::move(search));
            }
        }
    }
    if (started.isEmpty()) {
        writeRestoreFiles(takePendingPaths());
        return;
    }
    // The run goes on while the folders are listed; the single files wait
    // in the pending paths for the searches' batches.
    mSearchesRunning = int(started.size());
    // The flag goes down before the first search starts, because a search that ends sets it to
    // true again through searchEnded.
    mFilesEnumerationDone = false;
    for (QObject *search : started) {
        if (auto *zarn = qobject_cast<ZarnSearchController *>(search))
            zarn->startSearch();
        else if (auto *legacy = qobject_cast<RSyncSearchController *>(search))
            legacy->startSearch();
    }
}

void OVRBackupManager::writeRestoreFiles(const QStringList &paths)
{
    QStringList A, B;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        // The list carries bare file names, since the remote folder is handed to writeList
        // separately.
        const QString name = QFileInfo(HCUtility::parentFolderAndFilePath(path).value(1)).fileName();
        ((i + 1) % 2 == 1 ? B : A) << name;
        const QString folder = folderOf(path);
        // The last path compares with its own folder, so it never looks like a folder change; what
        // is left is written by the final branch below. Example: /x/a, /x/b, /x/c, /y/d gives
        // engine two a and c and engine one b when the folder changes, then engine two d at the
        // end.
        const QString next = i + 1 < paths.size() ? folderOf(paths.at(i + 1)) : folder;
        // A list holds the names of one remote folder.
        if ((!A.isEmpty() && A.size() >= kListSize) || next != folder) {
            if (!A.isEmpty())
                writeList(A, 1, folder);
            A.clear();
        }
        if ((!B.isEmpty() && B.size() >= kListSize) || next != folder) {
            if (!B.isEmpty())
                writeList(B, 2, folder);
            B.clear();
        }
        if (i + 1 == paths.size()) {
            if (!A.isEmpty())
                writeList(A, 1, folder);
            if (!B.isEmpty())
                writeList(B, 2, folder);
        }
    }
    // With no list written and nothing left to enumerate, the empty call makes
    // writeRestoreSetToOperationFiles end the run with its failure message.
    if (mBackupsetFileCount == 0 && mFilesEnumerationDone)
        writeRestoreSetToOperationFiles({});
}

void OVRBackupManager::writeRestoreSet(const QStringList &paths, const QString &parentFolder)
{
    // Unlike writeRestoreFiles, this keeps the full paths and does not split by folder: every list
    // gets the one parentFolder, for which the callers pass the snapshot version.
    QStringList A, B;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        ((i + 1) % 2 == 1 ? B : A) << paths.at(i);
        if (A.size() >= kListSize) {
            writeList(A, 1, parentFolder);
            A.clear();
        }
        if (B.size() >= kListSize) {
            writeList(B, 2, parentFolder);
            B.clear();
        }
    }
    if (!A.isEmpty())
        writeList(A, 1, parentFolder);
    if (!B.isEmpty())
        writeList(B, 2, parentFolder);
}

// --- folder searches ---

void OVRBackupManager::refuseRow(const QString &path, const QString &folder)
{
    // A refused row counts as a failure, so a restore that skipped a file does not pass as
    // complete.
    ++mFailureCount;
    // The name may hold line breaks, so its printable form goes into the trace and the session
    // log.
    const QString shown = TextFormat::printable(path);
    trace(QStringLiteral("Refused a restore row outside %1 or with an unusable name: %2")
              .arg(TextFormat::printable(folder), shown));
    sessionLog(QStringLiteral("[Error] File: %1 Description: Not restored: named outside the folder being restored, "
                              "or by a name that is not one line.")
                   .arg(shown));
}

// Whatever a folder's listing gave before it failed is not the whole
// folder: the restore goes on with it, and ends as a failure that says so.
void OVRBackupManager::listingFailed(const QString &folder, const QString &error)
{
    ++mFailureCount;
    sessionLog(QStringLiteral("[Error] Folder: %1 Description: Not restored whole: its listing failed: %2")
                   .arg(TextFormat::printable(folder), TextFormat::printable(error)));
}

void OVRBackupManager::takeSearchRows(const QVariantList &rows, const QString &prefix, const QString &folder)
{
    // The prefix completes names that are relative to their folder. With prefix "/docs/" and
    // folder "/docs", the row "b.txt" is checked and queued as "/docs/b.txt"; storage-service rows
    // come with an empty prefix.
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString name = row.value(QStringLiteral("FileName")).toString();
        // Folders are listed by their files.
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
            continue;
        // The server names the path: only one inside the folder searched
        // may reach a list. A refused row is a file not restored.
        if (!TextFormat::isPlainPathBelow(prefix + name, folder)) {
            refuseRow(prefix + name, folder);
            continue;
        }
        // The count and the byte total grow together with the queue, after the checks, so folders
        // and refused rows do not inflate the progress total.
        addPendingPath(prefix + name);
        ++filesConsideredforOp;
        mTotalBytes += row.value(QStringLiteral("FileSize")).toLongLong();
    }
}

void OVRBackupManager::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller)
{
    // Rows that arrive after a cancel or the end of the run are dropped, and the search is told to
    // stop sending more.
    if (mIsBackupCancel || mRunEnded) {
        controller->cancelSearch();
        return;
    }
    // A storage-service row names the whole remote path; the key is the folder.
    takeSearchRows(rows, QString(), controller->searchKey());
    // Below a full batch the paths stay pending and are joined by later rows, which may come from
    // another search.
    if (pendingCount() >= kBatchSize)
        writeRestoreFiles(takePendingPaths());
}

void OVRBackupManager::searchDidFinishSuccessfully(ZarnSearchController *)
{
    if (mIsBackupCancel || mRunEnded)
        return;
    // The remaining paths are written before searchEnded, which looks at mBackupsetFileCount and
    // would report an empty selection if these lists were still missing.
    writeRestoreFiles(takePendingPaths());
    searchEnded();
}

void OVRBackupManager::searchDidFailWithError(const QString &error, ZarnSearchController *controller)
{
    trace(QStringLiteral("A folder search failed: %1").arg(error));
    if (mIsBackupCancel || mRunEnded)
        return;
    // The failed folder is recorded before searchEnded runs, since that call may end the run and
    // the failure has to be counted by then.
    listingFailed(controller->rootPath(), error);
    if (pendingCount() >= kBatchSize)
        writeRestoreFiles(takePendingPaths());
    searchEnded();
}

void OVRBackupManager::searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *controller)
{
    if (mIsBackupCancel || mRunEnded) {
        controller->cancelSearch();
        return;
    }
    // These rows are relative to the searched folder, so the prefix is that folder with a slash,
    // and the same folder serves as the boundary for the check.
    takeSearchRows(rows, controller->parentFolder() + QLatin1Char('/'), controller->parentFolder());
    if (pendingCount() >= kBatchSize)
        writeRestoreSet(takePendingPaths(), controller->snapshotVersion());
}

void OVRBackupManager::searchDidFinishSuccessfully(RSyncSearchController *controller)
{
    if (mIsBackupCancel || mRunEnded)
        return;
    writeRestoreSet(takePendingPaths(), controller->snapshotVersion());
    searchEnded();
}

void OVRBackupManager::searchDidFailWithError(const QString &error, RSyncSearchController *controller)
{
    trace(QStringLiteral("A folder search failed: %1").arg(error));
    if (mIsBackupCancel || mRunEnded)
        return;
    listingFailed(controller->parentFolder(), error);
    if (pendingCount() >= kBatchSize)
        writeRestoreSet(takePendingPaths(), controller->snapshotVersion());
    searchEnded();
}

void OVRBackupManager::searchEnded()
{
    // With three searches the first two calls leave 2 and 1 and return; the third reaches 0 and
    // closes the listing. Each search must therefore arrive here once, whether it succeeded or
    // failed.
    if (--mSearchesRunning > 0)
        return;
    mFilesEnumerationDone = true;
    if (mDelegate)
        mDelegate->operationDidFinishFileListGeneration(mTotalBytes);
    // Searches that produced no list at all leave the engines nothing to do, so the run ends here
    // with the empty selection message.
    if (mBackupsetFileCount == 0) {
        writeRestoreSetToOperationFiles({});
        return;
    }
    // Engines idle meanwhile end the run now.
    endIfIdle();
}

void OVRBackupManager::cancelSearches()
{
    // The controllers are cancelled but stay in mSearches, so one that is just calling back is not
    // destroyed under its own feet. resetRunState and the destructor release them.
    for (const auto &search : mSearches) {
        if (auto *zarn = qobject_cast<ZarnSearchController *>(search.get()))
            zarn->cancelSearch();
        else if (auto *legacy = qobject_cast<RSyncSearchController *>(search.get()))
            legacy->cancelSearch();
    }
}
