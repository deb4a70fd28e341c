#include "engines/ZarnBackupManager.h"

#include "engines/ZarnBackupRestoreHandlerProtocol.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ListLine.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"
#include "storage/operations/WifiStructureTree.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "storage/operations/ZarnSearchController.h"

#include <QMutexLocker>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString refusedRowsText()
{
    return HCLocalizedString(QStringLiteral(
        "Unable to restore: the files of the selected folder were named outside it, or by unusable names."));
}

// A folder-version restore names older versions "<path>_HCVER00<d>" or
// "_HCVER0<d>"; versions out of range keep the plain path.
QString versionSuffix(bool folderVersionRestore, qint64 folderVersion, const QVariant &versionInfo)
{
    if (!folderVersionRestore || folderVersion < 1)
        return QString();
    const qint64 d = versionInfo.toString().toLongLong() - folderVersion;
    if (d < 1 || d >= 30)
        return QString();
    return QStringLiteral("%1%2").arg(d < 10 ? QStringLiteral("_HCVER00") : QStringLiteral("_HCVER0")).arg(d);
}

} // namespace

void ZarnBackupManager::startRestore()
{
    isRestore = true;
    resetRunState();
    trace(QStringLiteral("In ExecuteRestore"));
    mFilesEnumerationDone = true;
    startRSyncOperation();
    setRunningState(true);
    if (mDelegate)
        mDelegate->operationDidStart(this);
    mFolderCountForRelativeRestore = 0;
    mFileCountforRestore = 0;
    if (!mIsLocalRestore)
        mFolderSetForRelativeRestore.clear();
    setFileFoldersToBackup({});
    mSearchControllers.clear();
    listRestoreSelection();
}

void ZarnBackupManager::listRestoreSelection()
{
    const QString marker = QLatin1String(ZarnCommandLine::kNoRootMarker);
    // A single file the user ticked: its name as the server listed it.
    const auto addFile = [this, &marker](const QVariantMap &item) {
        const QString name = item.value(QStringLiteral("FileName")).toString();
        if (!ListLine::fits(name)) {
            refuseRow(name, QString());
            return false;
        }
        if (pendingCount() == 0)
            addPendingPath(marker, 0);
        addPendingPath(name, 0);
        ++filesConsideredforOp;
        return true;
    };
    // A folder's name becomes a search argument, one line of its file.
    const auto folderFits = [this](const QVariantMap &item) {
        const QString name = item.value(QStringLiteral("FileName")).toString();
        if (ListLine::fits(name))
            return true;
        refuseRow(name, QString());
        return false;
    };
    if (mIsLocalRestore) {
        listLocalRestore();
        return;
    }
    if (!forOB) {
        for (const QVariant &item : mFileFolderSetForOperation) {
            if (addRestorePath(item.toString(), 0))
                ++filesConsideredforOp;
        }
    } else if (!mIsMirrorRestore) {
        for (const QVariant &value : mFileFolderSetForOperation) {
            if (mIsBackupCancel || mRunEnded)
                return;
            mFilesEnumerationDone = false;
            const QVariantMap item = value.toMap();
            const QString type = item.value(QStringLiteral("FileType")).toString();
            if (type == QLatin1String("Folder")) {
                if (folderFits(item))
                    mFolderSetForRelativeRestore << item.value(QStringLiteral("FileName")).toString();
            } else if (type == QLatin1String("File")) {
                if (addFile(item))
                    mTotalBytes += item.value(QStringLiteral("fileSize")).toLongLong();
            }
        }
    } else {
        int searches = 0;
        for (const QVariant &value : mFileFolderSetForOperation) {
            const QVariantMap item = value.toMap();
            const QString type = item.value(QStringLiteral("FileType")).toString();
            if (type == QLatin1String("Folder")) {
                if (!folderFits(item))
                    continue;
                ZarnSearchController *search = newSearchController(false);
                search->setPathRoot(QStringLiteral("%1/").arg(item.value(QStringLiteral("FileName")).toString()));
                search->setSearchKey(QString());
                search->setOpType(0);
                mFilesEnumerationDone = false;
                ++searches;
                search->startSearch();
            } else if (type == QLatin1String("File")) {
                addFile(item);
            }
        }
        if (searches > 0)
            return;
    }
    // A listing still to come keeps the run open; otherwise it is complete.
    const bool folders = !mFolderSetForRelativeRestore.isEmpty();
    mFilesEnumerationDone = !folders;
    writeRestoreSetToOperationFiles(takePendingPaths());
    if (mRunEnded)
        return;
    if (folders)
        searchNextFolder(nullptr);
    else if (mDelegate)
        mDelegate->operationDidFinishFileListGeneration(mTotalBytes);
}

// A local restore lists its folders one after the other and looks its
// single files up one after the other, both in the drive's database.
void ZarnBackupManager::listLocalRestore()
{
    mFolderListingDone = mFolderSetForRelativeRestore.isEmpty();
    mFileListingDone = mFileSetForRestore.isEmpty();
    mFilesEnumerationDone = mFolderListingDone && mFileListingDone;
    if (mFilesEnumerationDone) {
        writeRestoreSetToOperationFiles({});
        return;
    }
    if (mIsWifiDevice) {
        walkWifiDevice();
        return;
    }
    if (!mFolderListingDone)
        searchNextFolder(nullptr);
    if (!mFileListingDone)
        lookUpNextFile();
}

// A Wi-Fi device's drive holds a record file for each file backed up, in
// the device's structure tree: the selected folders are walked there and the
// selected files looked up there, on a thread of the run's own.
void ZarnBackupManager::walkWifiDevice()
{
    QStringList starts;
    for (const QString &name : mFolderSetForRelativeRestore + mFileSetForRestore) {
        QString userTree;
        const QString record = WifiStructureTree::recordPathForName(name, &userTree);
        if (record.isNull()) {
            refuseRow(name, QString());
            continue;
        }
        mWifiUserTree = userTree;
        starts << record;
    }
    mFilesEnumerationDone = false;
    startEnumeration([this, starts] { fileListFetcher->getFolderSize(starts); });
}

// The walk's thread: a record becomes the device's path of its file.
void ZarnBackupManager::wifiRecordFound(const QString &recordPath)
{
    const QString name = WifiStructureTree::nameForRecord(recordPath, mWifiUserTree);
    if (name.isNull() || !TextFormat::isPlainPathBelow(QLatin1Char('/') + name, QString())) {
        refuseRow(recordPath, mWifiUserTree);
        return;
    }
    const QVariant size = platform::PropertyList::readDictionary(recordPath).value(QStringLiteral("Filesize"));
    addPendingPath(QLatin1Char('/') + name, size.toULongLong());
    ++filesConsideredforOp;
}

void ZarnBackupManager::lookUpNextFile()
{
    ZarnSearchController *search = newSearchController(true);
    search->setPathRoot(mFileSetForRestore.value(mFileCountforRestore));
    search->setSearchKey(QString());
    search->setOpType(2);
    search->startSearchForLocalRestore();
}

ZarnSearchController *ZarnBackupManager::newSearchController(bool local)
{
    auto controller = std::make_unique<ZarnSearchController>();
    controller->setDelegate(this);
    controller->setExecutorPath(mHalcoveExecutorPath);
    controller->setProxyObjectWithSettingsFile(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting));
    controller->setMIsLocalSearch(local);
    mRowsOfSearch.insert(controller.get(), 0);
    mSearchControllers.push_back(std::move(controller));
    return mSearchControllers.back().get();
}

void ZarnBackupManager::searchNextFolder(ZarnSearchController *)
{
    const QString folder = mFolderSetForRelativeRestore.value(mFolderCountForRelativeRestore);
    mFolderForRelativeRestoreWrite = folder;
    // A controller per folder: the one that just ended is still reporting.
    ZarnSearchController *search = newSearchController(mIsLocalRestore);
    if (isFolderVersionRestore) {
        search->setIsFolderVersionRestore(true);
        search->setFolderVersion(folderVersion);
    }
    if (mIsLocalRestore) {
        search->setPathRoot(folder.startsWith(QLatin1Char('/')) ? folder : QStringLiteral("/%1").arg(folder));
        search->setSearchKey(QString());
        search->setOpType(1);
        search->startSearchForLocalRestore();
        return;
    }
    search->setPathRoot(mFolderCountForRelativeRestore == 0 ? folder : QStringLiteral("%1/").arg(folder));
    search->setSearchKey(mFolderCountForRelativeRestore == 0 ? QStringLiteral("/") : QStringLiteral("*"));
    search->setOpType(0);
    search->startSearch();
}

void ZarnBackupManager::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller)
{
    if (mIsBackupCancel || mRunEnded) {
        controller->cancelSearch();
        return;
    }
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString name = row.value(QStringLiteral("FileName")).toString();
        // Folders are not taken; device rows name their files by stored name.
        if (name.endsWith(QLatin1Char('/')) || (name.isEmpty() && !mIsLocalRestore))
            continue;
        // A folder whose rows are all refused was not empty.
        ++mRowsOfSearch[controller];
        const QString suffix = versionSuffix(isFolderVersionRestore, folderVersion, row.value(QStringLiteral("VersionInfo")));
        if (!mIsLocalRestore) {
            // The server names the path: only one inside the folder searched
            // may reach a list, or the restore would write where it says.
            if (!TextFormat::isPlainPathBelow(name, controller->rootPath())) {
                refuseRow(name, controller->rootPath());
                continue;
            }
            addPendingPath(name + suffix, 0);
        } else {
            // Device rows name the stored file; each part must be one component.
            const QString folderId = row.value(QStringLiteral("folderID")).toString();
            const QString encoded = row.value(QStringLiteral("encFilename")).toString();
            const QString device = row.value(QStringLiteral("mpcName")).toString();
            if (!TextFormat::isPlainPathComponent(folderId) || !TextFormat::isPlainPathComponent(encoded)
                || (!isFolderVersionRestore && !TextFormat::isPlainPathComponent(device))) {
                refuseRow(QStringLiteral("%1/%2/%3").arg(device, folderId, encoded), controller->rootPath());
                continue;
            }
            if (!suffix.isEmpty())
                addPendingPath(QStringLiteral("/%1/%2%3").arg(folderId, encoded, suffix), 0);
            else if (isFolderVersionRestore)
                addPendingPath(QStringLiteral("/%1/%2").arg(folderId, encoded), 0);
            else
                addPendingPath(QStringLiteral("%1/%2/%3").arg(device, folderId, encoded), 0);
        }
        mTotalBytes += row.value(QStringLiteral("FileSize")).toLongLong();
        ++filesConsideredforOp;
    }
    if (pendingCount() >= 2 * CHANGEABLE_VALUE)
        writeRestoreSetToOperationFiles(takePendingPaths());
}

// A refused row is a file the run does not restore: it counts as failed, so
// the run cannot end as a plain success, and the owner hears which it was.
void ZarnBackupManager::refuseRow(const QString &path, const QString &folder)
{
    ++mFailureCount;
    const QString shown = TextFormat::printable(path);
    trace(QStringLiteral("Refused a restore row outside %1 or with an unusable name: %2")
              .arg(TextFormat::printable(folder), shown));
    const QString message = HCLocalizedString(QStringLiteral(
                                "Not restored: a file named outside the folder being restored, or by an unusable name: %1"))
                                .arg(shown);
    toDelegate([this, message, shown](ZarnBackupRestoreHandlerProtocol *d) {
        if (!mRunEnded)
            d->operationDidReceiveErrors(message, shown, this);
    });
}

void ZarnBackupManager::listingFailed(const QString &folder, const QString &error)
{
    ++mFailureCount;
    const QString shown = TextFormat::printable(folder);
    trace(QStringLiteral("The listing of %1 failed: %2").arg(shown, error));
    const QString message =
        HCLocalizedString(QStringLiteral("Not restored whole: the listing of a folder failed: %1 Reason: %2"))
            .arg(shown, TextFormat::printable(error));
    toDelegate([this, message, shown](ZarnBackupRestoreHandlerProtocol *d) {
        if (!mRunEnded)
            d->operationDidReceiveErrors(message, shown, this);
    });
}

bool ZarnBackupManager::restoreListingGoesOn(ZarnSearchController *ended)
{
    if (mIsLocalRestore) {
        if (ended->opType() == 2) {
            if (++mFileCountforRestore < mFileSetForRestore.size())
                lookUpNextFile();
            else
                mFileListingDone = true;
        } else {
            if (++mFolderCountForRelativeRestore < mFolderSetForRelativeRestore.size())
                searchNextFolder(ended);
            else
                mFolderListingDone = true;
        }
        return !(mFolderListingDone && mFileListingDone);
    }
    if (!mIsMirrorRestore) {
        ++mFolderCountForRelativeRestore;
        if (mFolderCountForRelativeRestore < mFolderSetForRelativeRestore.size()) {
            searchNextFolder(ended);
            return true;
        }
        return false;
    }
    for (const auto &controller : mSearchControllers)
        if (controller.get() != ended && controller->isRunning())
            return true;
    return false;
}

bool ZarnBackupManager::restoreListingEndsWith(ZarnSearchController *ended)
{
    if (mIsBackupCancel || mRunEnded)
        return false;
    // The paths of this folder are split before the next folder is listed:
    // their relative root is this folder's.
    if (pendingCount() > 0)
        writeRestoreSetToOperationFiles(takePendingPaths());
    if (mRunEnded || restoreListingGoesOn(ended))
        return false;
    mFilesEnumerationDone = true;
    return true;
}

void ZarnBackupManager::searchDidFinishSuccessfully(ZarnSearchController *controller)
{
    // A local search is done with the drive once it has answered.
    if (mIsLocalRestore)
        controller->closeFileSearchDBQuery();
    if (mRowsOfSearch.value(controller) == 0 && !isFolderVersionRestore && mDelegate && !mRunEnded)
        mDelegate->operationDidReceiveErrors(QStringLiteral("Empty Folder encountered: %1").arg(controller->rootPath()),
                                             QString(), this);
    if (!restoreListingEndsWith(controller))
        return;
    if (mDelegate)
        mDelegate->operationDidFinishFileListGeneration(mTotalBytes);
    if (filesConsideredforOp == 0) {
        if (isFolderVersionRestore)
            endRun(Outcome::Failure, HCLocalizedString(QStringLiteral(
                                         "Failed to continue the Restore operation. Reason : There are no files to restore")));
        else if (mFailureCount > 0)
            endRun(Outcome::Failure, refusedRowsText());
        else
            endRun(Outcome::Success);
    }
}

void ZarnBackupManager::searchDidFailWithError(const QString &error, ZarnSearchController *controller)
{
    const bool runGoesOn = !mIsBackupCancel && !mRunEnded;
    // A listing that failed and found nothing has failed.
    if (restoreListingEndsWith(controller) && filesConsideredforOp == 0) {
        endRun(Outcome::Failure, error);
        return;
    }
    // Whatever the folder's listing gave before it failed is not the whole
    // folder: the restore goes on with it, and ends as a failure that says so.
    if (runGoesOn && !mRunEnded)
        listingFailed(controller->rootPath(), error);
}
