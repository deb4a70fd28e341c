// Reactions around the tree: volumes coming and going, the context menu,
// refreshing and reloading nodes, removals by path and folder sizes.

#include "backupset/BackupSetFileController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/HomeFolders.h"
#include "platform/MountRoot.h"
#include "platform/MountWatcher.h"
#include "platform/StartupVolume.h"
#include "platform/VolumeSource.h"
#include "storage/operations/FolderEnumerator.h"

#include <QDir>
#include <QScopedValueRollback>

// The watcher doubles as the mark that monitoring is on, so a second call connects nothing twice.
// mMainContext is the receiver: the handlers run in its thread and the connections end when it is
// destroyed.
void BackupSetFileController::monitorVolumes()
{
    if (mVolumeWatcher)
        return;
    mVolumeWatcher = std::make_unique<platform::MountWatcher>();
    const auto devicePath = [](const QVariantMap &info) { return info.value(QStringLiteral("NSDevicePath")).toString(); };
    QObject::connect(mVolumeWatcher.get(), &platform::MountWatcher::volumeDidMount, &mMainContext,
                     [this, devicePath](const QVariantMap &info) { volumesChanged(devicePath(info), true); });
    QObject::connect(mVolumeWatcher.get(), &platform::MountWatcher::volumeDidUnmount, &mMainContext,
                     [this, devicePath](const QVariantMap &info) { volumesChanged(devicePath(info), false); });
}

void BackupSetFileController::observePermissionNotices()
{
    // awakeFromNib calls this and may run again; a second connection would clear the tree twice
    // for one notice.
    if (mPermissionNotices)
        return;
    // The name is looked up once and kept by the handler, so posts are compared with the text as
    // it was when observing began.
    const QString name = HCLocalizedString(QStringLiteral("gotPermissionInfo"));
    mPermissionNotices = QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                                          &platform::DistributedNotificationCenter::notificationPosted, &mMainContext,
                                          [this, name](const QString &posted, const QVariantMap &) {
                                              if (posted == name)
                                                  changePermission();
                                          });
}

// The caller gets the observation and decides how long it lasts. The handler holds a bare this, so
// it must not stay registered after the controller is gone.
platform::NotificationCenter::Observation BackupSetFileController::observeTimeMachineNotices()
{
    return platform::NotificationCenter::defaultCenter()->addObserver(
        HCLocalizedString(QStringLiteral("TimeMachineFileBackup")), [this](const platform::Notification &notification) {
            addRemoveTimeMachineFilesToBackupSet(notification.object.toString(), notification.userInfo);
        });
}

// Any object other than "add" is handled as a removal. The path sits under a key that differs in
// case as well as in word, "add" or "Remove", and a notice without it is ignored.
void BackupSetFileController::addRemoveTimeMachineFilesToBackupSet(const QString &object, const QVariantMap &userInfo)
{
    const bool add = object == QLatin1String("add");
    const QString path = userInfo.value(add ? QStringLiteral("add") : QStringLiteral("Remove")).toString();
    if (path.isEmpty())
        return;
    if (add) {
        addPathForBackup(path, false);
        return;
    }
    // Paths under the mount root already have the form the tree uses; others are translated first,
    // or the removal would look for a path the tree does not know.
    const QString treePath = platform::StartupVolume::isAtOrBelow(path, platform::MountRoot::path())
                                 ? path
                                 : platform::StartupVolume::treePath(path);
    mTree.removeNodeWithPath(treePath);
}

// Mounting and unmounting are handled alike. The saved lists on disk are consulted, not the tree,
// and the owner is told to sort out its network paths when at least one saved path is the volume
// or lies below it.
void BackupSetFileController::volumesChanged(const QString &devicePath, bool mounted)
{
    (void)mounted;
    if (!HCUtility::isDedupServer())
        return;
    QStringList saved = readPathArray(applicationFile(ApplicationFile::BackupsetPath));
    saved += readPathArray(applicationFile(ApplicationFile::networkDriveBackupSetPath));
    const bool holdsOne = std::any_of(saved.cbegin(), saved.cend(), [&](const QString &path) {
        return platform::StartupVolume::isAtOrBelow(path, devicePath);
    });
    if (holdsOne && mOwner)
        mOwner->seprateNetworkDriveData();
}

QString BackupSetFileController::exclusionItemTitle(const TreeViewNodePtr &node)
{
    const bool file = node->isAFile();
    if (node->isExcluded())
        return HCLocalizedString(file ? QStringLiteral("Remove this file from exclude")
                                      : QStringLiteral("Remove this folder from exclude"));
    return HCLocalizedString(file ? QStringLiteral("Exclude this file from backup")
                                  : QStringLiteral("Exclude this folder from backup"));
}

// No value means the exclusion item is to be left as it is: BackupSetOutlineMenu then changes
// neither its title nor its permission.
std::optional<BackupSetFileController::MenuItemState>
BackupSetFileController::menuNeedsUpdate(const QString &menuTitle, const TreeViewNodePtr &clicked) const
{
    if (!clicked || clicked == mTree.mDummyNode() || clicked->relativePath().isEmpty()
        || menuTitle == QLatin1String("LocalMenu")
        || HCUtility::isDedupServer())
        return std::nullopt;
    MenuItemState item;
    item.title = exclusionItemTitle(clicked);
    const bool enumerating = ownerKind() == BackupSetOwnerKind::OnlineBackupView && mOwner
                             && mOwner->isBackupsetEnumerationInProgress();
    // One obstacle is enough to disable the item: locked exclusions, an enumeration under way in
    // the online view, or a running backup.
    item.enabled = !ExclusionLists::lockExcludeDetail() && !enumerating && !(mOwner && mOwner->mBackupRunning());
    return item;
}

bool BackupSetFileController::validateMenuItem(MenuItem item, const TreeViewNodePtr &clicked, bool outlineEnabled,
                                               bool *visible) const
{
    // Written before the early returns, so the caller learns the visibility even when the item
    // turns out invalid. It follows the outline's enabled state and not the row.
    if (visible)
        *visible = outlineEnabled;
    if (!outlineEnabled)
        return false;
    if (clicked && clicked == mTree.mDummyNode())
        return false; // the "Loading..." row is no file or folder
    // A click outside the rows leaves Refresh, which performMenuItem passes on with a null node
    // and which then reloads the whole tree.
    if (!clicked)
        return item == MenuItem::Refresh;
    switch (item) {
    case MenuItem::Refresh:
        return !clicked->isAFile();
    case MenuItem::Exclude:
        return true;
    case MenuItem::Other:
        break;
    }
    return false;
}

void BackupSetFileController::performMenuItem(MenuItem item, const TreeViewNodePtr &clicked)
{
    switch (item) {
    case MenuItem::Refresh:
        if (!clicked || !clicked->isAFile())
            refreshNode(clicked);
        return;
    case MenuItem::Exclude:
        excludefilePath(clicked);
        return;
    case MenuItem::Other:
        return;
    }
}

void BackupSetFileController::resetView(const QString &menuTitle)
{
    // An empty title stands for the stored mContextMenuTitle. For "LocalMenu" the hidden flag
    // keeps its earlier value.
    if ((menuTitle.isEmpty() ? mContextMenuTitle : menuTitle) == QLatin1String("LocalMenu"))
        return;
    mExclusionItemHidden = HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist();
}

// Takes one of three ways: a null node, the startup volume, the users folder or the home reloads
// everything; a folder not yet expanded is just opened; an expanded one is emptied and listed
// again.
void BackupSetFileController::refreshNode(const TreeViewNodePtr &node)
{
    const QString startup = platform::StartupVolume::path();
    const QString home = TreeViewController::homeFolderNodePath();
    // Section 1 of the home path is its first component: for /home/me that is "home", giving the
    // startup path followed by /home.
    const QString users = startup + QLatin1Char('/') + QDir::homePath().section(QLatin1Char('/'), 1, 1);
    if (!node || node->fullPath() == startup || node->fullPath() == users || node->fullPath() == home) {
        {
            // The flag holds for this load alone; the inner block ends, and restores the old
            // value, before the view is refreshed.
            const QScopedValueRollback onlyReads(mLoadOnlyReads, true);
            loadDataFromDisk();
        }
        refreshLocalView();
        return;
    }
    // Still "Loading...": the running load lists the folder as it is now.
    if (isLoading(node))
        return;
    const bool mayShow = isItemNotExcluded(node);
    const QString path = node->fullPath();
    // The folder of the home's mail folder is a step of the default walk:
    // its own refresh takes that step once (a folder of that name in a home
    // without mail is the user's own).
    const QString mailParent = platform::HomeFolders::mailFolderParent();
    if (!mailParent.isEmpty() && path == home + QLatin1Char('/') + mailParent)
        mLibExpanded.store(true);
    // Opening the row leads to outlineViewItemDidExpand, which starts the load if the folder has
    // no children yet, so no fetch is made here.
    if (!node->isExpanded()) {
        if (mayShow && mOutline)
            mOutline->expandItem(node);
        return;
    }
    {
        // The children and their table entries go under one lock, so a thread that takes the same
        // lock does not find the table still listing rows the folder has lost.
        QMutexLocker locker(&mTree.mutex());
        node->setChildren({mTree.mDummyNode()});
        // Descendants by whole components: names may hold any character.
        const QString below = path + QLatin1Char('/');
        QStringList descendants;
        // Keys are gathered first and removed afterwards, since removing inside forEach would
        // change the table while it is being walked.
        mTree.mMapTable().forEach([&](const QString &key, const TreeViewNodePtr &) {
            if (key.startsWith(below))
                descendants << key;
        });
        for (const QString &key : std::as_const(descendants)) {
            // The tick would vanish with the node, so the path is saved before its entry is
            // removed.
            if (const TreeViewNodePtr child = mTree.mMapTable().value(key); child && child->checkState() == 1)
                mTree.addSavedPath(key);
            mTree.mMapTable().remove(key);
        }
    }
    if (mOutline) {
        // The folder now holds the placeholder, so outlineViewItemDidExpand does not see it as
        // empty and starts no load; the fetch at the end of this method does that once.
        if (mayShow && !mOutline->isItemExpanded(node))
            mOutline->expandItem(node);
        mOutline->reloadData();
    }
    fetchchildrenForItem(node);
}

void BackupSetFileController::reload()
{
    // Refused while a load runs, because the nodes it is filling would be deleted under it.
    if (isThreadRunning() > 0)
        return;
    saveDataToDiskInBackground();
    saveHistoryDataToDisk();
    // The rows go, the choice stays: the next loads tick from it again.
    const QSet<QString> chosen = mTree.getBackupSet();
    const QSet<QString> history = mTree.getHistorySet();
    if (const TreeViewNodePtr root = mTree.mRootItem())
        mTree.deleteNodeFromTreeWithPath(root->fullPath());
    mTree.setMBackupSet(SavedPathSet(chosen.cbegin(), chosen.cend()));
    mTree.setHistorySet(history);
    // A cancel flag left up would make isItemExpandable refuse every row of the new tree.
    mCancel.store(false);
    reloadData();
}

// Takes the path out of the backup set, whereas DeleteFullNode takes its row out of the tree. Both
// ignore an empty path, which the menu passes when there is no clicked row.
void BackupSetFileController::Delete(const QString &path)
{
    if (!path.isEmpty())
        mTree.removeNodeWithPath(path);
}

void BackupSetFileController::DeleteFullNode(const QString &path)
{
    if (!path.isEmpty())
        mTree.deleteNodeFromTreeWithPath(path);
}

// Shows a waiting text, then answers at once for a volume, from its used space, or starts a walk
// on the pool whose result arrives in didCalculateSizeofFolder.
void BackupSetFileController::getFolderSize(const TreeViewNodePtr &node)
{
    if (!node)
        return;
    node->setFileSize(HCLocalizedString(QStringLiteral("Calculating...")));
    if (mOutline)
        mOutline->reloadItem(node);
    const QString diskPath = platform::StartupVolume::diskPath(node->fullPath());
    const QStringList volumes = HCUtility::listMountedVolumesPaths();
    if (diskPath == QLatin1String("/") || volumes.contains(diskPath)) {
        const std::optional<platform::VolumeSpace> space = platform::VolumeSource::space(diskPath);
        // A volume whose space cannot be read is shown with a size of 0.
        node->setFileSize(HCUtility::formatedFileSizeAsString(QVariant(space ? space->used : 0)));
        return;
    }
    mLoadPool.start([this, diskPath] {
        FolderEnumerator enumerator;
        enumerator.setDelegate(this);
        enumerator.shouldEnumerateFolder(true);
        {
            QMutexLocker locker(&mSizeLock);
            // The enumerator lives on this task's stack, so the set holds a borrowed pointer that
            // must be taken out again before the task ends.
            mSizeWalks.insert(&enumerator);
        }
        // Checked after registering: a stop that raises the flag and then goes through mSizeWalks
        // either is seen here or finds this walk in the set.
        if (!mCancelSizes.load())
            enumerator.FolderSize({diskPath});
        QMutexLocker locker(&mSizeLock);
        mSizeWalks.remove(&enumerator);
    });
}

void BackupSetFileController::didCalculateSizeofFolder(const QVariant &size, const QString &path, FolderEnumerator *)
{
    const QString treePath = platform::StartupVolume::treePath(path);
    const QString text = HCUtility::formatedFileSizeForOutlineView(QVariant(size.toULongLong()));
    // The node is looked up by path on the main thread, not carried along from the request,
    // because it may have left the tree during the walk; the size is then dropped.
    onMainThread(generation(), [this, treePath, text] {
        const TreeViewNodePtr node = mTree.mMapTable().value(treePath);
        if (!node)
            return;
        node->setFileSize(text);
        if (mOutline)
            mOutline->reloadItem(node);
    });
}
