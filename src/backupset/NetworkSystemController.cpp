/*
 * Ties the tree of mounted drives to the network-drive set file and its size list. Loading merges
 * the saved files into one set of tree paths and hands it over; saving filters the tree's ticked
 * paths back to network entries, writes them, and then derives the sizes. The owner kind decides
 * which files take part and whether entries missing from the disk survive a load. Sizes come from
 * background probes, so a size list may first be written with old or blank values and written
 * again by rerunSizeLists.
 */
#include "backupset/NetworkSystemController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"

#include <QFileInfo>

#include <utility>

// Returns false if there is no usable place to write, an unread set file has to be kept, or the
// write fails at once. True does not yet mean the owner has been told: that happens in the
// callbacks given to afterSetSaved.
bool NetworkSystemController::saveDataToDisk()
{
    const QString path = applicationFile(ApplicationFile::networkDriveBackupSetPath);
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).path()).isDir() || keepsUnreadSetFile(path))
        return false;
    // Read before the file is overwritten, since the filter below needs the earlier entries.
    const QSet<QString> old = readPathSet(path);
    HCUtility::updateListOfNetworkDevices();
    QStringList list;
    for (const QString &entry : mTree.getMaskedBackupSet()) {
        // An entry whose drive is not recognised now is kept if it was already saved, so a
        // disconnected drive keeps its ticks. A path that is neither on a network drive nor in the
        // old file is left out.
        if (HCUtility::IsNetworkDrive(entry) || old.contains(entry))
            list.append(entry);
    }
    list.sort();
    const bool written = writeSetFile(path, list);
    writeExpandFlags(list.isEmpty(), false);
    // Shared by the immediate and the later failure. It captures copies of the list and path
    // because it can run after this method has returned.
    const auto failed = [this, list, path] {
        reportFailedSetWrite(list, path);
        if (!list.isEmpty() && mOwner)
            mOwner->resetFDAControls();
    };
    if (!written) {
        failed();
        return false;
    }
    saveBackupSetForSizeCalculation(list);
    afterSetSaved(
        [this, path] {
            if (mOwner) {
                mOwner->BackupSetSavedAtPath(path);
                mOwner->resetFDAControls();
            }
        },
        failed);
    return true;
}

void NetworkSystemController::saveEmptyDataToDisk()
{
    const QString path = applicationFile(ApplicationFile::networkDriveBackupSetPath);
    if (keepsUnreadSetFile(path))
        return;
    // Without a successful write the owner is not told and the size list stays. The tree is
    // cleared below in either case.
    if (writePathArray(path, {}) && mOwner) {
        saveBackupSetForSizeCalculation({});
        mOwner->BackupSetSavedAtPath(path);
    }
    clearBackupSet();
}

void NetworkSystemController::saveBackupSetForSizeCalculation(const QStringList &paths)
{
    QString sizeList;
    QString flagFile;
    if (ownerKind() == BackupSetOwnerKind::OnlineBackupView) {
        sizeList = applicationFile(ApplicationFile::networkDriveSizePath);
        flagFile = applicationFile(ApplicationFile::BackupsetSizeFlagPath);
    } else if (ownerKind() == BackupSetOwnerKind::LocalBackupSetWindow) {
        sizeList = applicationFile(ApplicationFile::LocalBackupsetSizePath);
        flagFile = applicationFile(ApplicationFile::LocalBackupsetSizeFlagPath);
    }
    // The old sizes are read before the list is rewritten, because folders and unanswered paths
    // take their values from it.
    const QVariantMap old = sizeList.isEmpty() ? QVariantMap() : readDictionary(sizeList);
    const QStringList volumes = HCUtility::listMountedVolumesPaths();
    QVariantMap sizes;
    bool unanswered = false;
    for (const QString &entry : paths) {
        // The order of the cases matters. A volume gets its used bytes; a folder, or a path with
        // no answer yet, keeps its old value or gets "--"; a file of 2048 bytes gets "2048".
        // Testing for a missing answer before looking at isDir or exists keeps the empty optional
        // from being read.
        const std::optional<NetworkDiskProbe::Facts> facts = entryFacts(entry, volumes);
        unanswered = unanswered || !facts;
        if (facts && !facts->usedBytes.isEmpty())
            sizes.insert(entry, facts->usedBytes);
        else if (!facts || facts->isDir)
            sizes.insert(entry, old.contains(entry) ? old.value(entry) : QVariant(QStringLiteral("--")));
        else if (facts->exists)
            sizes.insert(entry, QString::number(facts->size));
        else
            sizes.insert(entry, QStringLiteral("--")); // a missing file has no size now
    }
    // Keeps the whole list for another run when even one path is unanswered. A fully answered list
    // clears the note, so an older list cannot be rerun over this newer one.
    if (unanswered)
        mUnansweredSizeList = paths;
    else
        mUnansweredSizeList.reset();
    writeDictionaryWithRetries(sizeList, sizes);
    writeFlagFile(flagFile);
}

void NetworkSystemController::rerunSizeLists()
{
    // The note is taken out before the run, as the run sets it again if some path still has no
    // answer.
    if (const std::optional<QStringList> paths = std::exchange(mUnansweredSizeList, std::nullopt))
        saveBackupSetForSizeCalculation(*paths);
}

void NetworkSystemController::load(bool remote)
{
    const QString path = pathForDataFile();
    bool ok = false;
    QStringList saved = readPathArray(path, &ok);
    // A missing file counts as an empty set, but one that exists and cannot be read ends the load.
    // Going on would hand over a partial set that a later save could write back.
    if (!ok && QFileInfo::exists(path)) {
        setFileUnread(path);
        return;
    }
    const bool online = ownerKind() == BackupSetOwnerKind::OnlineBackupView;
    if (!remote) {
        const QString network = applicationFile(ApplicationFile::networkDriveBackupSetPath);
        const QStringList more = readPathArray(network, &ok);
        if (!ok && QFileInfo::exists(network)) {
            setFileUnread(network);
            return;
        }
        saved += more;
        // Outside the online view, paths from the history archive are added to the saved ones.
        if (!online) {
            const QSet<QString> history = readHistoryArchive();
            saved += QStringList(history.cbegin(), history.cend());
        }
    }
    QSet<QString> treePaths;
    for (const QString &entry : saved) {
        // The online view keeps paths that do not exist at the moment, so ticks on an unmounted
        // drive survive a local load. For a remote load or another owner such paths are dropped.
        if ((remote || !online) && !QFileInfo::exists(entry))
            continue;
        // Gathering into a set removes paths that occur in more than one file.
        treePaths.insert(toTreePath(entry, true));
    }
    handOverSavedSet(treePaths);
}

QString NetworkSystemController::rootPath() const
{
    return platform::MountRoot::path() + QLatin1Char('/');
}

bool NetworkSystemController::shouldListFolder(const QString &folderPath)
{
    HCUtility::updateListOfNetworkDevices();
    // With no network device and no saved set there is nothing to show. A saved set alone is
    // enough to go on, even if its drives are absent.
    if (!HCUtility::AnyNetworkDevices() && mTree.savedSetIsEmpty())
        return false;
    // The root is accepted with and without its trailing slash; folders below it must lie on a
    // network drive.
    return folderPath == rootPath() || folderPath == platform::MountRoot::path()
           || HCUtility::IsNetworkDrive(platform::StartupVolume::diskPath(folderPath));
}

bool NetworkSystemController::listsEntry(const QString &childPath) const
{
    // Relies on the device list as last refreshed, which shouldListFolder does for each folder it
    // is asked about, rather than refreshing it for each child.
    return HCUtility::IsNetworkDrive(platform::StartupVolume::diskPath(childPath));
}

QVariantMap NetworkSystemController::historyList() const
{
    return readDictionary(applicationFile(ApplicationFile::networkDriveSizePath));
}

// Keys at or below the mount root are already tree paths. Others get the startup volume's path in
// front: with a mount root of "/mnt", "/mnt/a" stays as it is, while "/home/b" is prefixed.
QString NetworkSystemController::historyTreePath(const QString &key) const
{
    if (platform::StartupVolume::isAtOrBelow(key, platform::MountRoot::path()))
        return key;
    return platform::StartupVolume::path() + key;
}

bool NetworkSystemController::historyNodeIsFile(const QString &, const QVariant &entry) const
{
    return entrySaysFile(entry);
}

void NetworkSystemController::volumesChanged(const QString &devicePath, bool mounted)
{
    // Mounting needs no work here. On a dedup server whose status check holds, the rows stay even
    // after an unmount.
    if (mounted || (HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist()))
        return;
    // The rows go; the ticks stay in the saved set and in file 21, so the
    // volume comes back with them.
    mTree.removeRowsKeepingTicks(devicePath);
}
