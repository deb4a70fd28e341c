// The default backup set: the walk from the root to the home folder after
// every refresh, the home's standard folders at the top, and the default
// ticks.

#include "backupset/FileSystemController.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/HomeFolders.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

QString homeInTree(const QString &home)
{
    if (platform::StartupVolume::isAtOrBelow(home, platform::MountRoot::path()))
        return home;
    return platform::StartupVolume::path() + home;
}

} // namespace

QString FileSystemController::homeTreePath()
{
    return homeInTree(QDir::homePath());
}

void FileSystemController::rebuildHomeChain()
{
    const QString home = homeTreePath();
    QStringList chain;
    for (qsizetype slash = home.indexOf(QLatin1Char('/')); slash >= 0; slash = home.indexOf(QLatin1Char('/'), slash + 1))
        chain << home.left(slash);
    chain << home;
    // The walk goes on into the folder that holds the mail folder.
    const QString mail = platform::HomeFolders::mailFolder();
    if (!mail.isEmpty() && QFileInfo::exists(platform::StartupVolume::diskPath(home + QLatin1Char('/') + mail)))
        chain << home + QLatin1Char('/') + platform::HomeFolders::mailFolderParent();
    QMutexLocker locker(&mChainLock);
    mHomeChain = chain;
}

QStringList FileSystemController::homeDirectoryHierarchy() const
{
    QMutexLocker locker(&mChainLock);
    return mHomeChain;
}

void FileSystemController::fetchDefaultBackupSet(const TreeViewNodePtr &folder)
{
    if (mLibExpanded.exchange(false))
        return;
    const QString path = folder->fullPath();
    const QStringList chain = homeDirectoryHierarchy();
    if (!chain.contains(path))
        return;
    const QString homePath = QDir::homePath();
    const QString startupHome = platform::StartupVolume::path() + homePath;
    const QString mailParent = platform::HomeFolders::mailFolderParent();
    const QString target = mailParent.isEmpty() ? startupHome : startupHome + QLatin1Char('/') + mailParent;
    if (path == target || path == homePath) {
        const quint64 current = generation();
        onMainThread(current, [this] { addDefaultBackupsetToRoot(); });
        return;
    }
    for (const QString &entry : chain) {
        if (treeParentPath(entry) != path)
            continue;
        const TreeViewNodePtr next = mTree.mMapTable().value(entry);
        if (!next)
            return;
        // Counted now so that the count never falls to 0 between two steps;
        // the child list is made on the main thread, which owns the tree.
        // A load of it already running takes the walk on when it ends.
        const std::optional<quint64> current = reserveLoad(next);
        if (!current)
            return;
        QMetaObject::invokeMethod(
            &mainContext(),
            [this, next, current = *current] {
                if (current == generation() && !mCancelAllOperation())
                    next->children();
                startReservedLoad(next, current);
            },
            Qt::QueuedConnection);
        return;
    }
}

void FileSystemController::addDefaultBackupsetToRoot()
{
    const TreeViewNodePtr root = mTree.mRootItem();
    if (mCancelAllOperation() || !root)
        return;
    const QString home = QDir::homePath();
    const QString treeHome = homeTreePath();
    QList<TreeViewNodePtr> children = root->childList();
    qsizetype position = 0;
    for (const QString &name : platform::HomeFolders::standardFolders()) {
        const QString plain = home + QLatin1Char('/') + name;
        const QString treePath = treeHome + QLatin1Char('/') + name;
        const TreeViewNodePtr node = mTree.mMapTable().value(treePath);
        if (!QFileInfo::exists(plain) || !QFileInfo::exists(platform::StartupVolume::diskPath(treePath)) || !node)
            continue;
        children.removeIf([&](const TreeViewNodePtr &child) { return child->fullPath() == treePath; });
        children.insert(position++, node);
    }
    root->children();
    root->setChildren(children);
    if (outlineView())
        outlineView()->reloadData();
}

QStringList FileSystemController::defaultSelection() const
{
    // The desktop's own user folders, by the names it gives them.
    QStringList folders = platform::HomeFolders::standardFolders();
    const QString mail = platform::HomeFolders::mailFolder();
    if (!mail.isEmpty() && ownerKind() != BackupSetOwnerKind::LocalBackupSetWindow)
        folders.insert(qMin(qsizetype(1), folders.size()), mail);
    return folders;
}

QStringList FileSystemController::missingDefaultFolders() const
{
    const QString home = QDir::homePath();
    QStringList missing;
    for (const QString &name : platform::HomeFolders::standardFolders()) {
        if (!QFileInfo(home + QLatin1Char('/') + name).isDir())
            missing << home + QLatin1Char('/') + name;
    }
    return missing;
}

bool FileSystemController::defaultFoldersNeedWalk()
{
    const QString treeHome = homeTreePath();
    for (const QString &folder : defaultSelection()) {
        const QString path = treeHome + QLatin1Char('/') + folder;
        if (!mTree.mMapTable().contains(path) && QFileInfo::exists(platform::StartupVolume::diskPath(path)))
            return true;
    }
    return false;
}

void FileSystemController::addDefaultBackupset(std::function<void()> done)
{
    // At a first sign-in no window has listed anything: the walk starts
    // here, from the root, as the outline's first question would start it,
    // and the loads it chains keep the count above 0 until it ends.
    if (defaultFoldersNeedWalk()) {
        refreshLocalView();
        numberOfChildrenOfItem(nullptr);
    }
    // The wait runs off the main thread; the ticks run on it.
    waitForLoadsThen([this, done = std::move(done)] {
        const QString treeHome = homeTreePath();
        const QString mail = platform::HomeFolders::mailFolder();
        for (const QString &folder : defaultSelection()) {
            const TreeViewNodePtr node = mTree.mMapTable().value(treeHome + QLatin1Char('/') + folder);
            if (node && node->checkState() != 1)
                mTree.toggleCheckboxStateforNode(node);
            if (!mail.isEmpty() && folder == mail) {
                const QString parent = treeHome + QLatin1Char('/') + platform::HomeFolders::mailFolderParent();
                if (const TreeViewNodePtr library = mTree.mMapTable().value(parent))
                    library->setCheckBoxState(-1);
            }
        }
        saveDataToDiskInBackground();
        refreshLocalView();
        loadDataFromDisk();
        reloadData();
        if (done)
            done();
    });
}

void FileSystemController::setDefaultBackupSetCheckStateToOne(bool firstLogin)
{
    QTimer::singleShot(mDefaultSetDelayMs, &mainContext(), [this, firstLogin] {
        addDefaultBackupset([this, firstLogin] {
            if (ownerKind() != BackupSetOwnerKind::OnlineBackupView || !HCUtility::isDedupServer()
                || !HCUtility::checkDedupStatusFromPlist() || !mOwner)
                return;
            mOwner->startEnumerationForFiles(firstLogin ? QStringList{QStringLiteral("FirstTimeLogin")} : QStringList());
        });
    });
}

void FileSystemController::changePermission()
{
    BackupSetFileController::changePermission();
    setDefaultBackupSetCheckStateToOne(false);
}
