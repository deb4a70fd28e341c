/*
 * Saves and loads the backup set of a tree and keeps the size lists that belong to it. A save
 * takes the set from the tree, splits off network paths for a deduplicated online set, writes the
 * set file, then the size lists, and then reports to the owner. Loading joins the files again and
 * hands the paths to the tree. Size lists built before the probe answered for all their paths are
 * remembered, and rerunSizeLists builds them again. A set file that exists but cannot be read
 * stops a load or a split before anything is changed.
 */
#include "backupset/FileSystemController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// Names that compare equal after case folding keep the order they came in, because the sort is
// stable: "b", "A", "a" becomes "A", "a", "b".
QStringList sortedCaseInsensitive(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
    });
    return paths;
}

} // namespace

bool FileSystemController::saveDataToDisk()
{
    const QString path = pathForDataFile();
    const QSet<QString> set = mTree.getMaskedBackupSet();
    // Nothing has been written when this returns: the path must be known, its folder must exist,
    // and neither set file may be one that keepsUnreadSetFile holds back.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).path()).isDir() || keepsUnreadSetFile(path)
        || keepsUnreadSetFile(applicationFile(ApplicationFile::networkDriveBackupSetPath)))
        return false;
    // Read before the network file is written below. An entry listed there stays a network entry
    // even when IsNetworkDrive does not say so at the moment.
    const QSet<QString> oldNetwork = readPathSet(applicationFile(ApplicationFile::networkDriveBackupSetPath));
    const bool online = ownerKind() == BackupSetOwnerKind::OnlineBackupView;
    const bool dedupOnline = HCUtility::isDedupServer() && online;
    QStringList mainList;
    QStringList networkList;
    if (dedupOnline) {
        HCUtility::updateListOfNetworkDevices();
        for (const QString &entry : set) {
            if (HCUtility::IsNetworkDrive(entry) || oldNetwork.contains(entry))
                networkList.append(entry);
            else
                mainList.append(entry);
        }
        writeExpandFlags(networkList.isEmpty(), true);
        writePathArray(applicationFile(ApplicationFile::networkDriveBackupSetPath), networkList);
    } else {
        // Without the split, the main file takes the whole set and the network list stays empty.
        mainList = QStringList(set.cbegin(), set.cend());
    }
    // A QSet has no fixed order; sorting makes the same set give the same file.
    mainList.sort();
    networkList.sort();
    // Holds copies, taken after the sort, so that it can also serve as the failure callback of
    // afterSetSaved once this method's locals are gone.
    const auto failed = [this, mainList, path, dedupOnline] {
        reportFailedSetWrite(mainList, path);
        if (!mainList.isEmpty() && dedupOnline && mOwner)
            mOwner->resetFDAControls();
    };
    // The size lists follow the set file: if this write fails, they keep describing the earlier
    // set.
    if (!writeSetFile(path, mainList)) {
        failed();
        return false;
    }
    saveBackupSetForSizeCalculation(mainList, false);
    if (online)
        saveBackupSetForSizeCalculation(networkList, true);
    saveBackupSetForSizeCalculationForDedup(mainList);
    afterSetSaved(
        [this, path, dedupOnline] {
            if (mOwner)
                mOwner->BackupSetSavedAtPath(path);
            if (dedupOnline && mOwner)
                mOwner->resetFDAControls();
        },
        failed);
    return true;
}

void FileSystemController::saveEmptyDataToDisk()
{
    const QString path = pathForDataFile();
    if (keepsUnreadSetFile(path))
        return;
    // Writes the empty list directly, without asking the tree. The tree is cleared and saved in
    // the usual way afterwards, even when this write fails or there is no owner.
    if (writePathArray(path, {}) && mOwner) {
        saveBackupSetForSizeCalculation({}, true);
        mOwner->BackupSetSavedAtPath(path);
    }
    clearBackupSet();
    saveDataToDisk();
}

// Builds a map from path to used size, writes it whole, then brings a second, merged list in line
// with its keys. The owner kind and isNetworkDrive choose the files.
void FileSystemController::saveBackupSetForSizeCalculation(const QStringList &paths, bool isNetworkDrive)
{
    QString sizeList;
    QString mergedList;
    QString flagFile;
    switch (ownerKind()) {
    case BackupSetOwnerKind::OnlineBackupView:
        // With deduplication on, the main online set is listed by
        // saveBackupSetForSizeCalculationForDedup instead; its network paths are still listed
        // here.
        if (HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist() && !isNetworkDrive)
            return;
        sizeList = applicationFile(isNetworkDrive ? 81 : 80);
        // Network paths have no merged list, and the empty name skips the merge below.
        mergedList = isNetworkDrive ? QString() : applicationFile(ApplicationFile::NewOnlineBackupsetSizePath);
        flagFile = applicationFile(ApplicationFile::BackupsetSizeFlagPath);
        break;
    case BackupSetOwnerKind::LocalBackupSetWindow:
        sizeList = applicationFile(ApplicationFile::LocalBackupsetSizePath);
        mergedList = applicationFile(ApplicationFile::NewLocalBackupsetSizePath);
        flagFile = applicationFile(ApplicationFile::LocalBackupsetSizeFlagPath);
        break;
    case BackupSetOwnerKind::Other:
        break;
    }
    // A tree without set files has no size list to write: nothing to retry.
    if (sizeList.isEmpty())
        return;
    const QVariantMap old = readDictionary(sizeList);
    const QStringList volumes = HCUtility::listMountedVolumesPaths();
    // Which entries sit on a network drive decides where they are read.
    HCUtility::updateListOfNetworkDevices();
    QVariantMap sizes;
    bool unanswered = false;
    for (const QString &entry : paths) {
        const std::optional<NetworkDiskProbe::Facts> facts = entryFacts(entry, volumes);
        unanswered = unanswered || !facts;
        // An entry without a measured size keeps its earlier value, or gets "--" if it has none.
        // With /a measured and /b and /c not, and an old list that knows /b, the result is the new
        // size for /a, the old one for /b and "--" for /c.
        if (facts && !facts->usedBytes.isEmpty())
            sizes.insert(entry, facts->usedBytes);
        else
            sizes.insert(entry, old.contains(entry) ? old.value(entry) : QVariant(QStringLiteral("--")));
    }
    // Kept apart for network and other paths, so one list does not displace the other. A fully
    // answered run drops the pending request for its kind.
    if (unanswered)
        mUnansweredSizeLists.insert(isNetworkDrive, paths);
    else
        mUnansweredSizeLists.remove(isNetworkDrive);
    // Up to three tries. The merged list is read again each time, so a retry starts from what is
    // on disk, and it is written only when it changed and the size list was written.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool sizesWritten = writeDictionary(sizeList, sizes);
        bool mergedWritten = true;
        if (!mergedList.isEmpty()) {
            QVariantMap merged = readDictionary(mergedList);
            bool changed = false;
            // Only keys are matched; values already in the merged list stay. Merged {a: 5, b: 7}
            // with sizes {b: 9, c: 3} becomes {b: 7, c: 3}.
            for (auto it = merged.begin(); it != merged.end();) {
                if (!sizes.contains(it.key())) {
                    it = merged.erase(it);
                    changed = true;
                } else {
                    ++it;
                }
            }
            for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
                if (!merged.contains(it.key())) {
                    merged.insert(it.key(), it.value());
                    changed = true;
                }
            }
            if (changed && sizesWritten)
                mergedWritten = writeDictionary(mergedList, merged);
        }
        if (sizesWritten && mergedWritten)
            break;
        pauseAfterFailure();
    }
    writeFlagFile(flagFile);
}

// Lists already in the new place win, and the earlier ones are then deleted unread. Otherwise the
// earlier ones are copied over and deleted.
bool FileSystemController::moveEarlierDedupLists()
{
    const QString earlierSizes = applicationFile(ApplicationFile::OldBackupsetSize);
    const QString earlierOrder = applicationFile(ApplicationFile::OldBackupsetOrder);
    const QString sizes = applicationFile(ApplicationFile::DedupBackupsetSize);
    if (earlierSizes.isEmpty() || !QFileInfo::exists(earlierSizes))
        return false;
    if (QFileInfo::exists(sizes)) {
        QFile::remove(earlierSizes);
        QFile::remove(earlierOrder);
        return false;
    }
    // The order list goes first because the size file is the sign that the move was done. If the
    // work stops between the two, the earlier files are still there and the next call moves them
    // again.
    writeDictionary(applicationFile(ApplicationFile::DedupBackupsetOrder),
                    readDictionary(earlierOrder));
    writeDictionaryWithRetries(sizes, readDictionary(earlierSizes));
    QFile::remove(earlierSizes);
    QFile::remove(earlierOrder);
    return true;
}

// Writes two lists: one from position to path, one from path to its details. Details that are
// already known are carried over, not measured again.
void FileSystemController::saveBackupSetForSizeCalculationForDedup(const QStringList &paths)
{
    // Only the online set has these lists; other trees have nothing to write.
    if (ownerKind() != BackupSetOwnerKind::OnlineBackupView)
        return;
    const QString sizeFile = applicationFile(ApplicationFile::DedupBackupsetSize);
    const QString orderFile = applicationFile(ApplicationFile::DedupBackupsetOrder);
    // The moved lists are brought up to date with the given paths at once.
    moveEarlierDedupLists();
    // Read after the move, so that details from the earlier lists count as old ones.
    const QVariantMap old = readDictionary(sizeFile);
    const QStringList volumes = HCUtility::listMountedVolumesPaths();
    QStringList volumeGroup;
    QStringList folderGroup;
    QStringList otherGroup;
    QHash<QString, NetworkDiskProbe::Facts> known;
    HCUtility::updateListOfNetworkDevices();
    bool unanswered = false;
    for (const QString &entry : paths) {
        const std::optional<NetworkDiskProbe::Facts> facts = entryFacts(entry, volumes);
        unanswered = unanswered || !facts;
        if (facts)
            known.insert(entry, *facts);
        // Until the probe answers, the last list tells a file from a folder.
        const bool isDir = facts ? facts->isDir : !entrySaysFile(old.value(entry));
        if (isDir)
            (isVolumePath(entry, volumes) ? volumeGroup : folderGroup).append(entry);
        else
            otherGroup.append(entry);
    }
    if (unanswered)
        mUnansweredDedupList = paths;
    else
        mUnansweredDedupList.reset();
    // Volumes come first, then folders, then files, each group by name. Volume /v, folders /b and
    // /A and file /c.txt become "0" /v, "1" /A, "2" /b, "3" /c.txt.
    const QStringList ordered = sortedCaseInsensitive(volumeGroup) + sortedCaseInsensitive(folderGroup)
                                + sortedCaseInsensitive(otherGroup);
    QVariantMap order;
    QVariantMap sizes;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const QString &entry = ordered.at(i);
        // The keys are text, so the map itself sorts "10" before "2"; the order is in the number,
        // not in the map's iteration.
        order.insert(QString::number(i), entry);
        const auto facts = known.constFind(entry);
        const bool found = facts != known.cend() && facts->exists;
        // An empty entry waits for its facts; a measured one is kept.
        const QVariant earlier = old.value(entry);
        const bool waited =
            found && earlier.metaType().id() == QMetaType::QVariantMap && earlier.toMap().isEmpty();
        // Known details stay, even if the path is not found now. A found path that is new or had
        // an empty entry gets IsFile, "1" for a file and "0" for a folder. A new path that is not
        // found gets an empty entry, to be filled by a later run.
        if (old.contains(entry) && !waited)
            sizes.insert(entry, old.value(entry));
        else if (found)
            sizes.insert(entry, QVariantMap{{QStringLiteral("IsFile"),
                                             facts->isDir ? QStringLiteral("0") : QStringLiteral("1")}});
        else
            sizes.insert(entry, QVariantMap());
    }
    writeDictionary(orderFile, order);
    writeDictionaryWithRetries(sizeFile, sizes);
}

void FileSystemController::rerunSizeLists()
{
    // Takes the pending lists out first: the calls below add to or remove from the same member
    // while the probe has not answered for everything, which must not happen to a hash being
    // iterated.
    const QHash<bool, QStringList> sizeLists = std::exchange(mUnansweredSizeLists, {});
    for (auto it = sizeLists.cbegin(); it != sizeLists.cend(); ++it)
        saveBackupSetForSizeCalculation(it.value(), it.key());
    if (const std::optional<QStringList> dedup = std::exchange(mUnansweredDedupList, std::nullopt))
        saveBackupSetForSizeCalculationForDedup(*dedup);
}

bool FileSystemController::seprateNetworkDriveBackupSet()
{
    // A set file that cannot be read is left as it is: writing over it
    // would throw the user's set away.
    bool ok = false;
    const QString onlinePath = applicationFile(ApplicationFile::BackupsetPath);
    const QString networkPath = applicationFile(ApplicationFile::networkDriveBackupSetPath);
    const QStringList online = readPathArray(onlinePath, &ok);
    // A missing file is no obstacle and counts as an empty list. Both files are checked before
    // either one is written.
    if (!ok && QFileInfo::exists(onlinePath)) {
        traceUnreadableSetFile(onlinePath);
        return false;
    }
    const QStringList earlierNetwork = readPathArray(networkPath, &ok);
    if (!ok && QFileInfo::exists(networkPath)) {
        traceUnreadableSetFile(networkPath);
        return false;
    }
    const QSet<QString> set(online.cbegin(), online.cend());
    HCUtility::updateListOfNetworkDevices();
    QStringList moved;
    QStringList kept;
    for (const QString &entry : set)
        (HCUtility::IsNetworkDrive(entry) ? moved : kept).append(entry);
    kept.sort();
    moved.sort();
    // Taken before the earlier network entries are added, so the answer covers this call's moves
    // alone. Online /a and /n/x, with /n/x on a network drive, and an earlier /n/y leave /a
    // online, put /n/x and /n/y in the network file and give true.
    const bool anyMoved = !moved.isEmpty();
    writePathArray(onlinePath, kept);
    saveBackupSetForSizeCalculationForDedup(kept);
    moved += earlierNetwork;
    writePathArray(networkPath, moved);
    saveBackupSetForSizeCalculation(moved, true);
    writeExpandFlags(moved.isEmpty(), true);
    return anyMoved;
}

// Both ways of loading read the same files; remote only changes how toTreePath maps each entry.
void FileSystemController::load(bool remote)
{
    const QString path = pathForDataFile();
    bool ok = false;
    QStringList saved = readPathArray(path, &ok);
    if (!ok && QFileInfo::exists(path)) {
        setFileUnread(path);
        return; // malformed: the tree keeps its set
    }
    if (ownerKind() == BackupSetOwnerKind::OnlineBackupView) {
        const QString network = applicationFile(ApplicationFile::networkDriveBackupSetPath);
        const QStringList more = readPathArray(network, &ok);
        if (!ok && QFileInfo::exists(network)) {
            // Leaves before the handover, so the tree never gets the main half of the set without
            // its network half.
            setFileUnread(network);
            return;
        }
        saved += more;
    } else {
        // Trees other than the online one have no network file; they add the paths of the history
        // archive.
        const QSet<QString> history = readHistoryArchive();
        saved += QStringList(history.cbegin(), history.cend());
    }
    // Collected as a set, so a path found in both sources reaches the tree once.
    QSet<QString> treePaths;
    for (const QString &entry : saved)
        treePaths.insert(toTreePath(entry, remote));
    handOverSavedSet(treePaths);
}
