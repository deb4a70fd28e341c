// The outline's questions about the tree: rows, values, enabling, colours,
// expansion bookkeeping, sorting and drops.

#include "backupset/BackupSetFileController.h"

#include "backupset/ExclusionDefaults.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "platform/HomeFolders.h"
#include "platform/MainThread.h"
#include "platform/StartupVolume.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kDateFormat = QStringLiteral("MM/dd/yyyy HH:mm:ss");

} // namespace

// Puts the view state back to its starting point; awakeFromNib and initializeTreeView both run it
// before setUpRoot, so the root is built with the sort order and default exclusions in place. With
// system-file exclusion off, the default list is set to empty, not left as it was.
void BackupSetFileController::initialize()
{
    mExpandItems.clear();
    mCollapseItems.clear();
    mCurrentPath.clear();
    mCancel.store(false);
    setSortOrder(TreeViewController::SortByName, true);
    QStringList systemList;
    if (HCUtility::shouldExcludeSystemFiles()) {
        systemList = ExclusionDefaults::systemList();
        // The custom-icon file sits just before the system folder.
        systemList.insert(systemList.indexOf(QStringLiteral("/System")), QStringLiteral("Icon\r"));
    }
    setMDefaultExcludeFilesArray(systemList);
    populateProfileSpecificDefaultExcludeArrary();
}

void BackupSetFileController::awakeFromNib()
{
    initialize();
    observePermissionNotices();
    mShouldExpandDefaultSet.store(false);
    setUpRoot();
}

void BackupSetFileController::initializeTreeView()
{
    // Work for the main thread is posted with a generation number, as in didCalculateSizeofFolder,
    // so the number moves on before the nodes that work refers to are cleared.
    startNewGeneration();
    mTree.clearAllNodes();
    mTree.setMBackupSet({});
    mTree.setHistorySet({});
    initialize();
    setUpRoot();
    if (mOutline)
        mOutline->resetData();
}

void BackupSetFileController::changePermission()
{
    mTree.removeAllNode();
    clearBackupSet();
}

// A null item stands for the root. A folder not yet expanded answers 1 without being read, enough
// to show that it can be opened; once expanded it gives its real count, and a file gives 0.
qsizetype BackupSetFileController::numberOfChildrenOfItem(const TreeViewNodePtr &item)
{
    if (!mTree.mRootItem())
        setUpRoot();
    if (!item) {
        const TreeViewNodePtr root = mTree.mRootItem();
        // Asking for the count can start a load: an empty root gets the placeholder first, so
        // there is one row to show while the fetch runs.
        if (root->numberOfChildren() <= 0) {
            root->appendChild(mTree.mDummyNode());
            fetchchildrenForItem(root);
            return 1;
        }
        return root->numberOfChildren();
    }
    if (item->isExpanded())
        return std::max<qsizetype>(item->numberOfChildren(), 0);
    return item->isAFile() ? 0 : 1;
}

bool BackupSetFileController::isItemExpandable(const TreeViewNodePtr &item) const
{
    if (mCancel.load())
        return false;
    if (!item)
        return true;
    // Asked for every row drawn: the answer of a read off the main thread,
    // expandable until it comes.
    if (isNetworkTree() && item != mTree.mDummyNode()) {
        const std::optional<NetworkDiskProbe::Facts> facts =
            mProbe->facts(platform::StartupVolume::diskPath(item->fullPath()));
        // No facts yet is not the same as a missing folder: the row loses its arrow when the probe
        // has answered that the path does not exist.
        if (facts && !facts->exists)
            return false;
    }
    return !item->isAFile();
}

// The three named columns are tested in turn and any other name falls through to the check box
// value, which is how callers asking for "checkState" get it.
QVariant BackupSetFileController::objectValueForColumn(const QString &column, const TreeViewNodePtr &node) const
{
    if (column == QLatin1String("FileName"))
        return node->relativePath();
    if (column == QLatin1String("Size"))
        return node->fileSize();
    if (column == QLatin1String("Date Modified")) {
        if (node == mTree.mDummyNode())
            return QVariant();
        const QVariant date = node->modificationDate();
        return date.metaType().id() == QMetaType::QDateTime ? date.toDateTime().toLocalTime().toString(kDateFormat) : date;
    }
    // The check box shows a checked or unchecked parent's state; drawing
    // never writes it, or a row drawn under a stale parent would lose its
    // tick at the next save.
    const TreeViewNodePtr parent = node->parent();
    // A parent at 1 or 0 decides for the row, so a node stored as 0 under a parent at 1 shows 1.
    // With the parent at -1, partly ticked, the node's own state is shown. A node without a parent
    // reads 0.
    const qint64 parentState = parent ? parent->checkState() : 0;
    if (parentState == 1 || parentState == 0)
        return parentState;
    return node->checkState();
}

// Tells whether the row may be ticked or opened. The node's own mark is not enough: it counts
// while the exclusion lists still hold the path or the node is the startup volume, so a stale mark
// does not block the row. The mark itself is left alone here; rowLook clears it.
bool BackupSetFileController::isItemNotExcluded(const TreeViewNodePtr &node) const
{
    if (!HCUtility::isDedupUser())
        return true;
    const TreeViewNodePtr parent = node->parent();
    const bool parentExcluded = parent && parent->isExcluded();
    if (parentExcluded)
        return false;
    if (!node->isExcluded())
        return true;
    return !mExclusions.listsContain(ExclusionLists::storedPath(node->fullPath()))
           && node->fullPath() != platform::StartupVolume::path();
}

// Works out the row's colours and also brings exclusion marks up to date, so drawing changes nodes
// although the method is const.
BackupSetFileController::RowLook BackupSetFileController::rowLook(const TreeViewNodePtr &node, bool selected) const
{
    RowLook look;
    if (node == mTree.mDummyNode()) {
        look.placeholder = true;
        return look;
    }
    const TreeViewNodePtr parent = node->parent();
    const bool parentExcluded = parent && parent->isExcluded();
    if (node->isExcluded()) {
        if (parentExcluded || mExclusions.listsContain(ExclusionLists::storedPath(node->fullPath()))
            || node->fullPath() == platform::StartupVolume::path()) {
            look.text = RowLook::Red;
        } else {
            node->setIsExcluded(false); // a stale mark
            look.text = RowLook::Black;
        }
    } else if (node->isHistorySet()) {
        look.text = RowLook::DarkGrey;
        look.historyFolder = !node->isAFile();
    } else if (parentExcluded) {
        // The mark passes down one level per row drawn: once this node carries it, its own
        // children find an excluded parent in turn.
        node->setIsExcluded(true);
        look.text = RowLook::Red;
    } else {
        look.text = selected && !mContextMenuPresented ? RowLook::White : RowLook::Black;
    }
    // Asked last, because the branches above may just have set or cleared the mark this answer
    // depends on.
    look.checkBoxEnabled = isItemNotExcluded(node);
    return look;
}

void BackupSetFileController::outlineViewItemDidCollapse(const TreeViewNodePtr &item)
{
    if (!item)
        return;
    const QString path = item->fullPath();
    mCollapseItems.append(path);
    // Collapsing a folder also forgets the expansions below it: after /a/b closes, neither /a/b
    // nor /a/b/c is kept as expanded.
    mExpandItems.removeIf([&](const QString &entry) { return entry.startsWith(path); });
}

void BackupSetFileController::outlineViewItemDidExpand(const TreeViewNodePtr &item)
{
    if (!item)
        return;
    const QString path = item->fullPath();
    // mChildrenExpand is up while the loop below opens folders by itself. Those openings are not
    // recorded, so mExpandItems and mCurrentPath keep to the expansion that set them off.
    if (!mChildrenExpand && !mCallFromDelegate) {
        mExpandItems.append(path);
        const bool collapsedBelow = std::any_of(mCollapseItems.cbegin(), mCollapseItems.cend(),
                                                [&](const QString &entry) { return entry.startsWith(path); });
        // The opened path alone leaves the collapse records; with /a opened, a record for /a/b
        // stays.
        if (collapsedBelow)
            mCollapseItems.removeAll(path);
        mCurrentPath = {path};
    }
    if (item->isAFile())
        return;
    const QList<TreeViewNodePtr> children = item->children();
    // First opening: the placeholder goes in and is shown before the fetch starts. The loop below
    // needs real children, so it is not reached on this pass.
    if (children.isEmpty()) {
        item->appendChild(mTree.mDummyNode());
        if (mOutline)
            mOutline->reloadData();
        fetchchildrenForItem(item);
        return;
    }
    const QString systemPath = platform::StartupVolume::path();
    const QString usersPath = TreeViewController::homeFolderNodePath();
    const QString desktop = usersPath + QLatin1Char('/') + platform::HomeFolders::desktopFolder();
    for (const TreeViewNodePtr &child : children) {
        // Partly ticked folders are opened in turn, so that the ticks inside them come into sight;
        // fully ticked or unticked ones stay closed.
        if (child->checkState() != -1 || child == mTree.mDummyNode() || child->isAFile())
            continue;
        if (mCurrentPath.isEmpty())
            mCurrentPath = {path};
        // When the expansion began at the startup volume, the desktop folder is left closed even
        // if it is partly ticked.
        if (mCurrentPath.first() == systemPath && child->fullPath() == desktop)
            continue;
        if (!mOutline)
            continue;
        // Expanding a row comes back into this method through the view's expanded signal. The flag
        // is raised anew for each child because such a nested call may lower it on its way out.
        mChildrenExpand = true;
        mOutline->expandItem(child);
        mChildrenExpand = false;
    }
}

void BackupSetFileController::expandeNode(const TreeViewNodePtr &node)
{
    if (!node || !mOutline || !isItemNotExcluded(node))
        return;
    if (mOutline->isItemExpanded(node))
        mOutline->collapseItem(node);
    else
        mOutline->expandItem(node);
}

void BackupSetFileController::outlineViewSortDescriptorsDidChange(qint64 key, bool ascending)
{
    setSortOrder(key, ascending);
    if (const TreeViewNodePtr root = mTree.mRootItem()) {
        // The sort is started on each child of the root, not on the root itself.
        for (const TreeViewNodePtr &volume : root->childList())
            mTree.sortNodeRecursively(volume, ascending, key);
    }
    if (mOutline)
        mOutline->reloadData();
}

void BackupSetFileController::toggleCheckBoxState(const TreeViewNodePtr &node)
{
    if (!node || node == mTree.mDummyNode())
        return;
    // The name check stands in the way of ticking alone; a node already at 1 passes, so its tick
    // can still be taken away.
    if (node->checkState() != 1 && !nameKeptAsText(node)) {
        // Ticked, it would put in the set a path that names no file.
        if (mSession) {
            mSession->askUser(HCLocalizedString(QStringLiteral("“%1” cannot be added to the backup set: its name is "
                                                               "not valid text. Rename it to back it up."))
                                  .arg(node->relativePath().section(QLatin1Char('/'), -1)),
                              {HCLocalizedString(QStringLiteral("OK"))});
        }
        return;
    }
    userChangedSet();
    platform::MainThread::runAndWait([&] {
        // The click acts on the state the row showed.
        const qint64 shown = objectValueForColumn(QStringLiteral("checkState"), node).toLongLong();
        // Under a parent at 1, a node stored as 0 is drawn ticked. Its state is set to 1 first, so
        // the toggle starts from what the user saw and not from 0.
        if (shown != node->checkState())
            node->setCheckBoxState(shown);
        mTree.toggleCheckboxStateforNode(node);
    });
}

bool BackupSetFileController::nameKeptAsText(const TreeViewNodePtr &node)
{
    return !unkeptDiskBytes(node->fullPath());
}

// Returns false when the user declines to restart a running backup. The question comes before
// userChangedSet and the additions, so a refused drop adds nothing to the set.
bool BackupSetFileController::acceptDrop(const QStringList &paths)
{
    const bool enumerates = ownerKind() == BackupSetOwnerKind::OnlineBackupView && HCUtility::isDedupServer()
                            && HCUtility::checkDedupStatusFromPlist();
    if (enumerates && mOwner) {
        mOwner->setEnumNow(false);
        const bool continuous = mOwner->isCDPOfDedup();
        const bool running = mOwner->mBackupRunning();
        // With continuous backup the running job is not asked about. Without a session there is
        // nobody to ask, and the answer counts as No.
        if (!continuous && running) {
            const QString yes = HCLocalizedString(QStringLiteral("Yes"));
            const qint64 answer =
                mSession ? mSession->askUser(
                                      HCLocalizedString(QStringLiteral(
                                          "Backupset content is changed during ongoing backup operation. Do you like "
                                          "to restart backup with existing change?")),
                                      {yes, HCLocalizedString(QStringLiteral("No"))})
                                : AlertAnswer::kSecondButton;
            if (answer != AlertAnswer::kFirstButton)
                return false;
        }
        // Reached with a running backup after a Yes, or in continuous mode. When neither holds,
        // the flag stays at the false set above.
        if (continuous || running)
            mOwner->setEnumNow(true);
    }
    userChangedSet();
    for (const QString &path : paths)
        addPathForBackup(path, false);
    return true;
}
