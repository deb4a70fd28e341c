/*
 * Turns the chosen folders and file groups into drive database lookups and their answers into
 * utility delete runs. The folder series and the file series advance side by side, one lookup at a
 * time in each, and both feed one queue of groups. callZarn takes the next group whenever no run
 * is under way. The end of a lookup and the success of a run both call callZarn and then
 * endIfDone, which ends the job once both series are through, the queue is empty and nothing runs.
 * A failed lookup does not stop the rest; its error is kept and decides the outcome at the end.
 */
#include "storage/operations/ZarnDriveDeleteJob.h"

#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/sqlcipher/StorageTrace.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityCrypto.h"

#include <QFile>
#include <QUuid>

ZarnDriveDeleteJob::ZarnDriveDeleteJob(const Setup &setup, FoundFolders foundFolders)
    : ZarnDeleteJob(setup), mFoundFolders(foundFolders)
{
}

// Values turned down by refuseValue are left out before a lookup sees them. A parent folder left
// without names is dropped, and so is a group left without parent folders, so a stored group has
// at least one key.
void ZarnDriveDeleteJob::start(const QStringList &folders, const QVariantList &fileGroups, const QString &deviceId)
{
    mDeviceId = deviceId;
    if (!beginJob(true))
        return;
    for (const QString &folder : folders)
        if (!refuseValue(folder))
            mFolders << folder;
    for (const QVariant &group : fileGroups) {
        QVariantMap kept;
        const QVariantMap map = group.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (refuseValue(it.key()))
                continue;
            QVariantList names;
            for (const QVariant &name : it.value().toList())
                if (!refuseValue(name.toString()))
                    names << name;
            if (!names.isEmpty())
                kept.insert(it.key(), names);
        }
        if (!kept.isEmpty())
            mFileGroups << kept;
    }
    if (mFolders.isEmpty() && mFileGroups.isEmpty()) {
        // With nothing to look up, both counters and both list sizes are 0, so endIfDone ends the
        // job at once. It goes through later() so that the end is not told from within start().
        later([this] { endIfDone(); });
        return;
    }
    startFolderLookup();
    startFileLookup();
}

ZarnSearchController *ZarnDriveDeleteJob::newLookup(int opType)
{
    auto *lookup = new ZarnSearchController(this);
    lookup->setDelegate(this);
    lookup->setExecutorPath(executorPath());
    lookup->setProxyDetails(mProxyObject);
    lookup->setOpType(opType);
    return lookup;
}

void ZarnDriveDeleteJob::startFolderLookup()
{
    // The counter is both the index of the current lookup and the measure of progress: with 2
    // folders, a value of 2 means the series is over.
    if (mFolderCountForDelete >= mFolders.size())
        return;
    if (!fetchFilesForLocalFolder)
        fetchFilesForLocalFolder = newLookup(1);
    const QString folder = mFolders.at(mFolderCountForDelete);
    // The whole drive is asked for with a null root; a folder "docs" becomes "/docs".
    fetchFilesForLocalFolder->setPathRoot(folder == QLatin1String("/") ? QString() : QStringLiteral("/") + folder);
    fetchFilesForLocalFolder->setSearchKey(QString());
    // Rows are gathered per lookup. Without the reset, the previous folder's items would be
    // deleted again under this folder's name, and its machine name would stay, because only a null
    // one is filled in.
    mFolderLookupItems.clear();
    mFolderLookupMpc.clear();
    fetchFilesForLocalFolder->startLocalSearch();
}

void ZarnDriveDeleteJob::startFileLookup()
{
    if (mFileCountForDelete >= mFileGroups.size())
        return;
    if (!fetchFilesForLocalFiles)
        fetchFilesForLocalFiles = newLookup(2);
    const QVariantMap group = mFileGroups.at(mFileCountForDelete).toMap();
    // The root is the first parent folder in key order, while the search itself receives the whole
    // group.
    fetchFilesForLocalFiles->setPathRoot(group.isEmpty() ? QString() : group.firstKey());
    fetchFilesForLocalFiles->setSearchKey(QString());
    mFileLookupItems.clear();
    mFileLookupMpc.clear();
    fetchFilesForLocalFiles->startLocalSearchForFiles(group);
}

void ZarnDriveDeleteJob::discardLookups()
{
    // The loop holds the addresses of the members, so that the members themselves become null and
    // isLookup no longer matches the old controllers. deleteLater keeps a controller alive while
    // it may still be on the call stack.
    for (QPointer<ZarnSearchController> *lookup : {&fetchFilesForLocalFolder, &fetchFilesForLocalFiles}) {
        if (!*lookup)
            continue;
        // Its answers may still be on their way; they go nowhere.
        (*lookup)->setDelegate(nullptr);
        (*lookup)->deleteLater();
        *lookup = nullptr;
    }
}

void ZarnDriveDeleteJob::stopWork()
{
    discardLookups();
    mDeleteSetWithMPC.clear();
}

// Answers of this job's running lookups only.
bool ZarnDriveDeleteJob::isLookup(ZarnSearchController *lookup, bool *folderLookup) const
{
    *folderLookup = lookup == fetchFilesForLocalFolder;
    return isRunning() && (*folderLookup || lookup == fetchFilesForLocalFiles);
}

void ZarnDriveDeleteJob::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *lookup)
{
    bool folderLookup = false;
    if (!isLookup(lookup, &folderLookup))
        return;
    QStringList &items = folderLookup ? mFolderLookupItems : mFileLookupItems;
    QString &mpc = folderLookup ? mFolderLookupMpc : mFileLookupMpc;
    for (const QVariant &value : rows) {
        // A folderID "a1" and an encFilename "x9" give the item "/a1/x9".
        const QVariantMap row = value.toMap();
        const QString item = QStringLiteral("/%1/%2").arg(row.value(QStringLiteral("folderID")).toString(),
                                                          row.value(QStringLiteral("encFilename")).toString());
        if (refuseValue(item))
            continue;
        // One machine name stands for the whole lookup: the first that is not null among the
        // accepted rows.
        if (mpc.isNull())
            mpc = row.value(QStringLiteral("mpcName")).toString();
        items << item;
    }
}

void ZarnDriveDeleteJob::searchDidFinishSuccessfully(ZarnSearchController *lookup)
{
    bool folderLookup = false;
    if (!isLookup(lookup, &folderLookup))
        return;
    DriveGroup group;
    group.items = folderLookup ? mFolderLookupItems : mFileLookupItems;
    group.mpcName = folderLookup ? mFolderLookupMpc : mFileLookupMpc;
    // Only a folder lookup names its folder; for a file group it stays null, and runSucceeded then
    // tells the delegate nothing.
    if (folderLookup)
        group.folder = mFolders.value(mFolderCountForDelete);
    if (group.items.isEmpty() || refuseValue(group.mpcName)) {
        // Nothing to hand to the utility: no run for this group.
        StorageTrace::appInterface(
            QStringLiteral("No objects in delete set (ZarnDeleteController searchDidFinishSuccessfully)"), true);
    } else {
        mDeleteSetWithMPC << group;
    }
    // The series must move on before endIfDone, which compares its counter with the list size.
    lookupSeriesEnded(lookup);
    callZarn();
    endIfDone();
}

void ZarnDriveDeleteJob::searchDidFailWithError(const QString &error, ZarnSearchController *lookup)
{
    bool folderLookup = false;
    if (!isLookup(lookup, &folderLookup))
        return;
    // Rows already found are still deleted; the delete ends failed.
    searchDidReceiveDataWithObject({}, lookup);
    // The first failure is the one reported; later ones do not replace it.
    if (mLookupError.isNull())
        mLookupError = error;
    const QStringList found = folderLookup ? mFolderLookupItems : mFileLookupItems;
    // The folder is left null on purpose: its lookup was incomplete, so a successful run must not
    // report the folder as deleted.
    if (!found.isEmpty())
        mDeleteSetWithMPC << DriveGroup{folderLookup ? mFolderLookupMpc : mFileLookupMpc, found, QString()};
    lookupSeriesEnded(lookup);
    callZarn();
    endIfDone();
}

void ZarnDriveDeleteJob::searchDidCancel(ZarnSearchController *lookup)
{
    // A cancelled lookup counts as a failed one: its rows are still deleted and the job ends with
    // the generic failure text.
    searchDidFailWithError(genericFailure(), lookup);
}

// Moves on to the next lookup of the same series.
void ZarnDriveDeleteJob::lookupSeriesEnded(ZarnSearchController *lookup)
{
    if (lookup == fetchFilesForLocalFolder) {
        ++mFolderCountForDelete;
        startFolderLookup();
    } else {
        ++mFileCountForDelete;
        startFileLookup();
    }
}

void ZarnDriveDeleteJob::addFolderToDelete(const QString &folderPath)
{
    if (folderPath.isNull() || !isRunning())
        return;
    // The found folder is passed on only if the delegate is also a RemoteOperationView; otherwise
    // it is dropped.
    RemoteOperationView *view = remoteOperationViewOf(delegate());
    if (!view)
        return;
    if (mFoundFolders == FoundFolders::RestoreTree)
        view->shouldAddFolderToDelete(folderPath);
    else
        view->addMListOfFolderDeleteResult(folderPath);
}

void ZarnDriveDeleteJob::callZarn()
{
    if (!isRunning() || mGroupRunning || mDeleteSetWithMPC.isEmpty())
        return;
    // Set before the launch, so that lookups ending during the run only add to the queue.
    mGroupRunning = true;
    mRunningGroup = mDeleteSetWithMPC.takeFirst();
    mRelativeFolder = mRunningGroup.mpcName;
    ZarnfireDeleteEngineForFiles(mRunningGroup.items);
}

void ZarnDriveDeleteJob::ZarnfireDeleteEngineForFiles(const QStringList &items)
{
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    // Each group has a list file of its own, removed with the work folder.
    const QString listPath = workFile(QStringLiteral("Delete") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // A list that cannot be written ends the whole job, not just this group.
    if (!writeList(listPath, items)) {
        endWithFailure(genericFailure());
        return;
    }
    HCUtility::createTempCheckSums(User::sharedUser()->UserName());
    runDelete(driveDeleteArguments(listPath, remoteTarget(mRelativeFolder), true), listPath, false);
}

// A folder counts as deleted once the run of its group has succeeded.
void ZarnDriveDeleteJob::runSucceeded()
{
    QFile::remove(mCurrentListPath);
    if (!mRunningGroup.folder.isNull()) {
        // A folder "docs" is reported as "/docs/", while "/" stays as it is.
        const QString folder = mRunningGroup.folder;
        if (ZarnDeleteControllerDelegateProtocol *d = delegate())
            d->deleteDidReceiveData(folder == QLatin1String("/") ? folder : QStringLiteral("/%1/").arg(folder));
    }
    mRunningGroup = DriveGroup();
    // Must be cleared before callZarn, which otherwise returns at once and leaves the waiting
    // groups in the queue.
    mGroupRunning = false;
    callZarn();
    endIfDone();
}

void ZarnDriveDeleteJob::endIfDone()
{
    // The running check comes first because callZarn, called just before, may itself have ended
    // the job. With 3 folders and 1 file group, the counters must reach 3 and 1.
    if (!isRunning() || mGroupRunning || !mDeleteSetWithMPC.isEmpty() || mFolderCountForDelete < mFolders.size()
        || mFileCountForDelete < mFileGroups.size())
        return;
    if (!mLookupError.isNull())
        endWithFailure(mLookupError);
    else
        endSuccessfully();
}
