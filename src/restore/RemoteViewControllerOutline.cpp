// The restore tree's outline: rows, cells, expansion, sorting and the
// context menus; its drag-out (a drag of the view's own type, restored
// through "Restore to...", as file managers take no promised files) and the
// folder-size command with its results.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "restore/RestoreOutlineModel.h"
#include "restore/RestoreOutlineRules.h"
#include "restore/RestoreOutlineView.h"
#include "restore/RestoreSourceVolume.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/legacy/RsyncFolderSizeController.h"
#include "storage/legacy/RsyncFolderSizeControllerDelegateProtocol.h"
#include "storage/operations/ZarnFolderSizeController.h"
#include "platform/WorkerThreads.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>

namespace {

// Wait, in milliseconds, between restoreDroppedItems handing back the names and the restore
// starting: 5000 is five seconds.
constexpr int kDragOutDelayMs = 5000;
// How long the folder-size failure message stays up before FolderSizeCalculationDidFailWithError's
// timer takes it away.
constexpr int kMessageClearDelayMs = 5000;

// Shows a message with a single OK button. Without a session it does nothing, so callers pass
// their pointer on unchecked.
void tell(Session *session, const QString &message)
{
    if (session)
        session->askUserWithTitle(message, HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                  {HCLocalizedString(QStringLiteral("OK"))});
}

using Action = RestoreOutlineRules::Action;

// The legacy size request blocks; it runs on a thread of its own and its
// answer comes back on the main thread to the view, if it is still there.
class LegacyFolderSize : public QObject, public RsyncFolderSizeControllerDelegateProtocol {
public:
    // The view is the parent, so a request that never answers is still cleaned up with the view;
    // otherwise the object deletes itself after its one answer.
    explicit LegacyFolderSize(RemoteViewController *view)
        : QObject(view)
        , mView(view)
    {
    }
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(RsyncFolderSizeController *,
                                                              const QVariantMap &output) override
    {
        // The view's handlers take a ZarnFolderSizeController and use it just to delete it. The
        // legacy controller is kept by the worker's shared pointer, so null is passed and that
        // step is skipped.
        if (mView)
            mView->FolderSizeCalculationDidFinishSuccessfullyWithOutput(nullptr, output);
        // Deferred, because the controller is still inside its call to this object when the answer
        // arrives.
        deleteLater();
    }
    void FolderSizeCalculationDidFailWithError(const QString &error, RsyncFolderSizeController *) override
    {
        if (mView)
            mView->FolderSizeCalculationDidFailWithError(error, nullptr);
        deleteLater();
    }
    bool isW2Account() const override { return mView && mView->isW2Account(); }

private:
    // Becomes null when the view is destroyed, which is what the checks in the callbacks rely on.
    QPointer<RemoteViewController> mView;
};

struct MenuItemSpec {
    Action action;
    const char *title;
};

} // namespace

// --- Rows and cells

RestoreOutlineView *RemoteViewController::outlineView()
{
    ensureControls();
    return mOutlineView;
}

// Order matters here: the outline is made first because it is the parent of both menus, and
// mControls must already exist because the longer menu takes its chooser from it.
void RemoteViewController::buildOutline(QWidget *area)
{
    auto *outline = new RestoreOutlineView(this, area);
    outline->setAccessibleName(HCLocalizedString(QStringLiteral("Backed-up files")));
    auto *box = new QVBoxLayout(area);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(outline);
    mOutlineView = outline;
    mZarnMenuValue = buildOutlineMenu(false, outline);
    mRsyncMenuValue = buildOutlineMenu(true, outline);
    // Both menus are built whatever the account; the kind of account at this moment decides which
    // one is attached.
    outline->setContextMenu(User::sharedUser()->isZarnUser() ? mZarnMenuValue : mRsyncMenuValue);
    connect(outline->outlineModel(), &RestoreOutlineModel::nameCommitted, this,
            [this](const TreeViewNodePtr &node, const QString &name) { commitRename(node, QStringLiteral("Name"), name); });
    // The file commands name rows by path; the outline acts on their nodes.
    const auto nodeOf = [this](const QString &path) {
        // The map is keyed by full path. An unknown path, or no controller yet, gives a null node.
        return mController ? mController->mMapTable().value(path) : TreeViewNodePtr();
    };
    connect(this, &RemoteViewController::editNameRequested, outline,
            [outline, nodeOf](const QString &path) { outline->editName(nodeOf(path)); });
    connect(this, &RemoteViewController::expandItemRequested, outline, [outline, nodeOf](const QString &path) {
        if (const TreeViewNodePtr node = nodeOf(path))
            outline->expandItem(node);
    });
}

// Gives the row count for the outline, where a null item stands for the root. A file counts 0, a
// folder not yet expanded counts 1, and an expanded folder counts its real children.
qsizetype RemoteViewController::numberOfChildrenOfItem(const TreeViewNodePtr &item)
{
    if (!mController)
        return 0;
    // The first count asked for creates the tree: a root with an empty path, holding the
    // "Loading..." placeholder as its child. childOfItem does not do this and returns null while
    // there is no root.
    if (!mController->mRootItem()) {
        mController->setRootNodeWithPath(QString());
        mController->setDummyNodeWithMessage(HCLocalizedString(QStringLiteral("Loading...")));
        const TreeViewNodePtr root = mController->mRootItem();
        root->children();
        root->appendChild(mController->mDummyNode());
    }
    const TreeViewNodePtr node = item ? item : mController->mRootItem();
    // A node may report a negative count, for instance -1; the outline is given 0 instead, since
    // it cannot show fewer than no rows.
    if (node->isExpanded())
        return node->numberOfChildren() < 0 ? 0 : node->numberOfChildren();
    // The unexpanded root still gets one row, so that its "Loading..." placeholder shows.
    if (!item)
        return 1;
    // Room for the placeholder until the folder is listed.
    return node->isAFile() ? 0 : 1;
}

TreeViewNodePtr RemoteViewController::childOfItem(qsizetype index, const TreeViewNodePtr &item) const
{
    if (!mController)
        return nullptr;
    const TreeViewNodePtr node = item ? item : mController->mRootItem();
    return node ? node->childAtIndex(index) : nullptr;
}

// The null item is the root and can be expanded. The expanded state is tested before the kind, so
// a node that is already open stays collapsible.
bool RemoteViewController::isItemExpandable(const TreeViewNodePtr &item) const
{
    return !item || item->isExpanded() || !item->isAFile();
}

// Gives a cell's value by column name. A column that is not one of the four named here is treated
// as the check box and gets the node's check state as a number.
QVariant RemoteViewController::objectValueForColumn(const QString &column, const TreeViewNodePtr &item) const
{
    if (!item)
        return QVariant();
    if (column == QLatin1String("Name")) {
        QString name = item->relativePath();
        // The legacy nightly folders carry the storage user's name, not the
        // name typed at sign-in.
        User *user = User::sharedUser();
        // The empty-name test is needed because QString::replace with an empty search text inserts
        // the replacement around each character. With a storage name "u1" and a typed name "anna",
        // "BackUp_nightly_u1" shows as "BackUp_nightly_anna".
        if (!user->isZarnUser() && name.contains(QLatin1String("BackUp_nightly")) && !user->LoggedUserName().isEmpty())
            name.replace(user->LoggedUserName(), user->UserName());
        return name;
    }
    if (column == QLatin1String("Size"))
        return item->fileSize();
    if (column == QLatin1String("Date Modified"))
        return item->modificationDate().toString();
    if (column == QLatin1String("Version"))
        return item->fileVersion();
    // The placeholder is no backed-up item, so its box reads 0, as does a row whose path is not in
    // the map.
    if (!mController || item == mController->mDummyNode())
        return 0;
    // The state comes from the map's node for this path, not from the item passed in, so the map
    // is what decides if the two are different objects.
    const TreeViewNodePtr known = mController->mMapTable().value(item->fullPath());
    return known ? int(known->checkState()) : 0;
}

// --- Expanding, sorting, clicks

bool RemoteViewController::shouldExpandItem(const TreeViewNodePtr &item) const
{
    if (!item)
        return true;
    // Paths in the rename list start with a slash and a node's full path does not, so one is added
    // before comparing.
    const QString path = QLatin1Char('/') + item->fullPath();
    for (const QString &renamed : mRenameItems()) {
        if (path == renamed)
            return false;
        // The trailing slash keeps the test to whole folder names: with "/a/b" in the list, "/a/b"
        // and "/a/b/c" are refused, while "/a/bc" may still expand.
        const QString folder = renamed.endsWith(QLatin1Char('/')) ? renamed : renamed + QLatin1Char('/');
        if (path.startsWith(folder))
            return false;
    }
    return true;
}

// Lists a folder the first time it opens. Once it has a child, even the placeholder added below, a
// further expansion returns early, so a listing under way is not requested twice.
void RemoteViewController::outlineViewItemDidExpand(const TreeViewNodePtr &item)
{
    if (!item || !mController || item->isAFile() || item->numberOfChildren() > 0)
        return;
    item->children();
    item->appendChild(mController->mDummyNode());
    // The destination is recognised by its translated title, so the same key must be translated
    // for the comparison. The last argument is 0 for the online account and 1 for another
    // destination.
    fetchFilesFromServerAtPath(item->fullPath(),
                               mDestinationTitle() == HCLocalizedString(QStringLiteral("Online Account")) ? 0 : 1);
    reloadData();
}

void RemoteViewController::outlineViewSortDescriptorsDidChange(const TreeSortDescriptor &descriptor)
{
    // Stored before the check for a tree, so that a sort order chosen while nothing is loaded is
    // still passed on.
    setOutlineSortDescriptor(descriptor);
    if (!mController || !mController->mRootItem())
        return;
    mController->sortNodeRecursively(mController->mRootItem(), QList<TreeSortDescriptor>{descriptor});
    reloadData();
}

void RemoteViewController::expandeNode(const TreeViewNodePtr &item)
{
    RestoreOutlineView *outline = outlineView();
    if (!item || !outline)
        return;
    if (outline->isItemExpanded(item))
        outline->collapseItem(item);
    else
        outline->expandItem(item);
}

// A null node means the click fell outside the rows, which clears the selection; a click on a row
// leaves the selection alone.
void RemoteViewController::deselectRow(const TreeViewNodePtr &clicked)
{
    if (!clicked && outlineView())
        outlineView()->deselectAll();
}

// --- The context menus

QMenu *RemoteViewController::buildOutlineMenu(bool legacy, QWidget *parent)
{
    // Builds one of the two context menus. Both start with the same five commands; the legacy one
    // then gets its share item and returns early, so what follows, including the version submenu,
    // belongs to the other menu.
    auto *menu = new QMenu(parent);
    const auto add = [this, menu](Action action, const char *title) {
        QAction *item = menu->addAction(HCLocalizedString(QString::fromLatin1(title)));
        // The action number in the item's data is how outlineMenuItem and validateMenuItems
        // recognise the item later; an item without it is passed over by both.
        item->setData(int(action));
        connect(item, &QAction::triggered, this, [this, action] { outlineMenuItemChosen(action); });
        return item;
    };
    add(Action::GetFolderSize, "Get Folder Size");
    add(Action::SearchFile, "Search");
    add(Action::RefreshRemoteView, "Refresh");
    add(Action::RestoreTo, "Restore to...");
    add(Action::DelteFile, "Delete");
    if (legacy) {
        menu->addSeparator();
        QAction *share = add(Action::ShareFileFromMenu, "Share");
        // The legacy share item stays hidden.
        share->setVisible(false);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
        return menu;
    }
    add(Action::ViewTrash, "View Trash");
    add(Action::RenameFile, "Rename");
    add(Action::ShowVersionHistory, "Show Previous Versions");
    auto *versions = new QMenu(HCLocalizedString(QStringLiteral("Restore Folder Version")), menu);
    // The three entries share one action, so the position in the table is what tells them apart:
    // restoreFolderVersion gets 0 for the most recent, 1 for the second and 2 for the third.
    static const MenuItemSpec recent[] = {{Action::RestoreFolderVersion, "Most Recent"},
                                          {Action::RestoreFolderVersion, "2nd Most Recent"},
                                          {Action::RestoreFolderVersion, "3rd Most Recent"}};
    for (int tag = 0; tag < 3; ++tag) {
        QAction *item = versions->addAction(HCLocalizedString(QString::fromLatin1(recent[tag].title)));
        connect(item, &QAction::triggered, this, [this, tag] { restoreFolderVersion(tag); });
    }
    // "More ...": the 4th to the 21th most recent.
    auto *more = new QWidgetAction(versions);
    // The widget action takes ownership of the chooser in setDefaultWidget, so from here on it
    // lives and dies with this menu, although mControls still points to it.
    QComboBox *chooser = mControls->xtraRestoreOpt;
    more->setDefaultWidget(chooser);
    versions->addAction(more);
    // A choice in the embedded chooser is made while the menu is still open:
    // the menu closes first (its end of tracking), then the choice counts.
    disconnect(chooser, &QComboBox::activated, this, nullptr);
    // Earlier connections from the chooser to this view are dropped before the new ones are made,
    // or one choice would be handled twice.
    disconnect(chooser, &QComboBox::highlighted, this, nullptr);
    connect(chooser, &QComboBox::highlighted, this, [this] { comboBoxSelectionIsChanging(); });
    connect(chooser, &QComboBox::activated, this, [this, menu, versions](int index) {
        // The submenu closes before the menu that holds it. Closing the outer menu emits
        // aboutToHide, which runs menuDidEndTracking.
        for (QMenu *open : {versions, menu}) {
            if (open->isVisible())
                open->close();
        }
        // Queued, so that the choice is handled from the event loop after the close calls above,
        // and menuDidEndTracking with them, have finished.
        QMetaObject::invokeMethod(
            this, [self = QPointer<RemoteViewController>(this), index] {
                if (self)
                    self->comboBoxSelectionDidChange(index);
            },
            Qt::QueuedConnection);
    });
    // Kept in a member because menuWillOpen takes this item out of the menu and puts it back, and
    // a removed item can no longer be found among the menu's actions.
    mRestoreVersionsMenuItem = menu->addMenu(versions);
    mRestoreVersionsMenuItem->setData(int(Action::RestoreFolderVersion));
    mRestoreVersionsMenuItem->setParent(parent);
    // Also the anchor before which menuWillOpen reinserts the version submenu, so this separator
    // must come directly after it.
    mMenuItemSeparatorValue = menu->addSeparator();
    add(Action::ShareFileFromMenu, "Share");
    add(Action::ReIndexLocalDisk, "Re-index");
    add(Action::RecreateArchiveCleanupDB, "Recreate Database");
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
    // A choice in "More ..." counts only once the menu has closed.
    connect(menu, &QMenu::aboutToHide, this, [this] { menuDidEndTracking(); });
    return menu;
}

QMenu *RemoteViewController::mZarnMenu()
{
    ensureControls();
    return mZarnMenuValue;
}

QMenu *RemoteViewController::mRsyncMenu()
{
    ensureControls();
    return mRsyncMenuValue;
}

QAction *RemoteViewController::mMenuItemSeparator()
{
    ensureControls();
    return mMenuItemSeparatorValue;
}

QAction *RemoteViewController::outlineMenuItem(QMenu *menu, Action action)
{
    if (!menu)
        return nullptr;
    for (QAction *item : menu->actions()) {
        // Items without data are skipped explicitly, since an empty QVariant converts to 0 and
        // could be mistaken for the action with that number.
        if (!item->isSeparator() && item->data().isValid() && item->data().toInt() == int(action))
            return item;
    }
    return nullptr;
}

// Prepares a menu just before it shows: it records the clicked row, gathers the facts, lets
// RestoreOutlineRules decide what is hidden, and then has validateMenuItems enable or disable the
// items.
void RemoteViewController::menuWillOpen(QMenu *menu)
{
    RestoreOutlineView *outline = outlineView();
    if (!menu || !outline)
        return;
    // The version commands act on the row the menu opened on.
    setClickedNode(outline->clickedNode());
    {
        // The chooser goes back to no choice each time the menu opens. Its signals are blocked
        // meanwhile, so that the reset is not taken for a choice by the user.
        const QSignalBlocker quiet(mControls->xtraRestoreOpt);
        mControls->xtraRestoreOpt->setCurrentIndex(-1);
    }
    const TreeViewNodePtr clicked = outline->clickedNode();
    // A context click on an unselected row selects it first, so the selected path handed to the
    // rules below is that of the clicked row.
    if (clicked && outline->selectedNode() != clicked)
        outline->selectNode(clicked);
    RestoreOutlineRules::MenuInputs in;
    in.drive = mIsLocalDiskRestoreFlag;
    in.dedup = HCUtility::isDedupServer();
    const AccountFiles &files = AccountFiles::of(session());
    // When the file gives no dictionary, or the key is absent, the database does not count as
    // needing to be recreated.
    const std::optional<QVariantMap> cleanup =
        files.readDictionaryFile(files.pathOf(ApplicationFile::ArchiveCleanupRecreateDBDetails));
    in.recreateDB = cleanup && cleanup->value(QStringLiteral("ShouldRecreateDB")).toBool();
    in.planType = User::sharedUser()->mAccountPlanType();
    const TreeViewNodePtr selected = outline->selectedNode();
    in.selectedPath = selected ? selected->fullPath() : QString();
    const RestoreOutlineRules::MenuState state = RestoreOutlineRules::menuWillOpen(in);
    // An empty optional means the rules have no opinion and the item keeps its present visibility;
    // true hides it and false shows it.
    const auto apply = [menu, this](Action action, const std::optional<bool> &hidden) {
        if (QAction *item = outlineMenuItem(menu, action); item && hidden)
            item->setVisible(!*hidden);
    };
    apply(Action::ShareFileFromMenu, state.shareHidden);
    apply(Action::RenameFile, state.renameHidden);
    apply(Action::RestoreFolderVersion, state.folderVersionHidden);
    apply(Action::ReIndexLocalDisk, state.reindexHidden);
    apply(Action::ShowVersionHistory, state.previousVersionsHidden);
    apply(Action::RecreateArchiveCleanupDB, state.recreateDBHidden);
    // The separator and the version submenu exist in this menu alone, so the legacy menu skips the
    // block.
    if (menu == mZarnMenuValue) {
        if (mMenuItemSeparatorValue && state.separatorHidden)
            mMenuItemSeparatorValue->setVisible(!*state.separatorHidden);
        // The submenu is removed and reinserted rather than hidden. The presence test makes
        // repeated openings harmless: if it is already out and should be out, nothing happens.
        if (mRestoreVersionsMenuItem && state.folderVersionTakenOut) {
            const bool present = menu->actions().contains(mRestoreVersionsMenuItem.data());
            if (*state.folderVersionTakenOut && present)
                menu->removeAction(mRestoreVersionsMenuItem);
            else if (!*state.folderVersionTakenOut && !present)
                menu->insertAction(mMenuItemSeparatorValue, mRestoreVersionsMenuItem);
        }
    }
    // Runs last, so where it also decides an item's visibility, its answer replaces the one
    // applied above.
    validateMenuItems(menu);
}

// Describes the clicked row and the session as plain values, then asks RestoreOutlineRules about
// each item. It walks the menu's own actions, so the entries inside the version submenu are not
// touched.
void RemoteViewController::validateMenuItems(QMenu *menu)
{
    RestoreOutlineView *outline = outlineView();
    if (!menu || !outline)
        return;
    const TreeViewNodePtr clicked = outline->clickedNode();
    RestoreOutlineRules::RowInputs row;
    row.clickedRow = clicked != nullptr;
    row.isPlaceholder = clicked && mController && clicked == mController->mDummyNode();
    row.isFolder = clicked && !clicked->isAFile();
    // A version that is not a number converts to 0, the same value as when no row was clicked.
    row.version = clicked ? clicked->fileVersion().toInt() : 0;
    row.zarn = User::sharedUser()->isZarnUser();
    row.drive = mIsLocalDiskRestoreFlag;
    row.defaultKey = User::sharedUser()->isDefaultKey();
    Session *session = this->session();
    // A running backup, restore or re-index counts as active; without a session this is false.
    row.localOperationActive = session && (session->state().flags.mBackupOrRestoreOperationIsActive
                                           || session->state().flags.mIsReIndexInProgress);
    for (QAction *item : menu->actions()) {
        if (item->isSeparator() || !item->data().isValid())
            continue;
        const RestoreOutlineRules::ItemState state =
            RestoreOutlineRules::validateMenuItem(Action(item->data().toInt()), row);
        item->setEnabled(state.enabled);
        if (state.hidden)
            item->setVisible(!*state.hidden);
    }
}

// Runs the command of a chosen menu item on the row that was clicked; with no row, the commands
// receive a null node or an empty path.
void RemoteViewController::outlineMenuItemChosen(Action action)
{
    RestoreOutlineView *outline = outlineView();
    const TreeViewNodePtr clicked = outline ? outline->clickedNode() : nullptr;
    // Set before the dispatch, because commands such as showVersionHistory are called without a
    // node.
    setClickedNode(clicked);
    switch (action) {
    case Action::GetFolderSize:
        getFolderSize(clicked ? clicked->fullPath() : QString());
        return;
    case Action::RestoreTo:
        restoreItemsToChosenFolder();
        return;
    case Action::ReIndexLocalDisk:
        reIndexLocalDisk();
        return;
    case Action::ShowVersionHistory:
        showVersionHistory();
        return;
    case Action::DelteFile:
        delteFile(clicked);
        return;
    case Action::RenameFile:
        RenameFile(clicked);
        return;
    case Action::ShareFileFromMenu:
        shareFileFromMenu(clicked);
        return;
    case Action::SearchFile:
        searchFile(clicked);
        return;
    case Action::RefreshRemoteView:
        RefreshRemoteView(clicked);
        return;
    case Action::ViewTrash:
        viewTrash(clicked);
        return;
    case Action::RecreateArchiveCleanupDB:
        RecreateArchiveCleanupDB();
        return;
    // An action with no case above, such as RestoreFolderVersion, is just reported as a step; the
    // version entries have connections of their own.
    default:
        emit stepTaken(QStringLiteral("remote.menuItem"));
        return;
    }
}

void RemoteViewController::restoreItemsToChosenFolder()
{
    RestoreOutlineView *outline = outlineView();
    if (!outline)
        return;
    QList<TreeViewNodePtr> nodes = outline->selectedNodes();
    const TreeViewNodePtr clicked = outline->clickedNode();
    // A click outside the selection replaces it. With a and b selected, a click on c restores c
    // alone, while a click on b restores both.
    if (clicked && !nodes.contains(clicked))
        nodes = {clicked};
    if (nodes.isEmpty())
        return;
    const std::optional<QString> folder = chooseRestoreFolder(mFolderPanel, view(), restoreDestination());
    if (!folder || folder->isEmpty())
        return;
    restoreDroppedItems(nodes, *folder);
}

// Checks the nodes and the target folder, schedules the restore, and returns the full paths
// concerned. An empty list tells the caller that the request was turned down or named no path.
QStringList RemoteViewController::restoreDroppedItems(const QList<TreeViewNodePtr> &nodes, const QString &folder)
{
    const TreeViewNodePtr placeholder = mController ? mController->mDummyNode() : TreeViewNodePtr();
    // One null node or the "Loading..." placeholder among the nodes rejects the whole request,
    // before the folder is looked at.
    for (const TreeViewNodePtr &node : nodes) {
        if (!node || node == placeholder)
            return {};
    }
    const QFileInfo info(folder);
    // A supplied writability test takes the place of the check on disk, which requires an existing
    // folder that can be written to.
    const bool writable = mWritabilityTest ? mWritabilityTest(folder) : (info.isDir() && info.isWritable());
    Session *session = this->session();
    if (!writable) {
        if (session)
            session->askUserWithTitle(
                HCLocalizedString(QStringLiteral("The destination folder selected does not have write permission")),
                HCLocalizedString(QStringLiteral("Permission denied!")), {HCLocalizedString(QStringLiteral("OK"))});
        return {};
    }
    QStringList names;
    for (const TreeViewNodePtr &node : nodes) {
        if (!node->fullPath().isEmpty())
            names << node->fullPath();
    }
    // The nodes and the folder are copied into the callback because it runs after this method has
    // returned. If the view has gone by then, nothing is restored.
    if (session)
        session->afterDelay(kDragOutDelayMs, [self = QPointer<RemoteViewController>(this), nodes, folder] {
            if (self)
                self->restoreFileFrom(nodes, folder);
        });
    return names;
}

// Starts a size request and returns; the result arrives in one of the two FolderSizeCalculation
// handlers, which stop the animation started here. The early returns therefore have to come before
// startAnimation.
void RemoteViewController::getFolderSize(const QString &fullPath)
{
    Session *session = this->session();
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        tell(session, HCLocalizedString(QStringLiteral("Unable to proceed as destination volume ejected.")));
        return;
    }
    if (fullPath.isEmpty())
        return;
    // Whether the second restore choice is selected is read from the name of its radio button's
    // picture, so renaming that picture would disable this check.
    if (session && session->state().flags.mIsReIndexInProgress && restoreChoiceImage(1) == QLatin1String("radio_btn_slctd")) {
        tell(session, HCLocalizedString(QStringLiteral("Unable to proceed as database re-indexing is underway.")));
        return;
    }
    startAnimation();
    DisplayMessage(QString());
    setOperationName(HCLocalizedString(QStringLiteral("Calculating Folder Size... ")));
    if (!User::sharedUser()->isZarnUser()) {
        // The worker's lambda holds a copy of this shared pointer, which keeps the controller
        // alive until the blocking calculation returns.
        auto legacy = std::make_shared<RsyncFolderSizeController>();
        legacy->setProxyObjectWithSettingsFile(AccountFiles::of(session).pathOf(ApplicationFile::ProxySetting));
        legacy->setFilePath(QLatin1Char('/') + fullPath);
        legacy->setDelegate(new LegacyFolderSize(this));
        platform::WorkerThreads::start([legacy] { legacy->startFolderSizeCalculation(); });
        // This path leaves before the counters are raised, although its answer goes through
        // cleanupTempFolderSizeFolder too.
        return;
    }
    // Owned by the view for as long as the request runs; whichever handler receives the answer
    // deletes it sooner.
    auto *controller = new ZarnFolderSizeController(this);
    // The index is taken before it is raised, so requests that overlap get different numbers: the
    // first 0, the next 1.
    controller->setFolderSizeArgumentIndex(mFoldersizeIndex);
    ++mFoldersizeIndex;
    ++mGetFolderSizeCallCount;
    controller->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    controller->setProxyObjectWithSettingsFile(AccountFiles::of(session).pathOf(ApplicationFile::ProxySetting));
    controller->setFilePath(QLatin1Char('/') + fullPath);
    controller->setDelegate(this);
    if (mIsLocalDiskRestoreFlag) {
        controller->setDeviceId(mRestoreDeviceIdValue);
        controller->setIsCalledFromRemoteViewController(true);
        controller->startLocalFolderSizeCalculation();
        return;
    }
    // The end date matters for a snapshot alone, which needs both a dedup server and snapshot
    // mode; otherwise it is neither converted nor set.
    const bool snapshot = HCUtility::isDedupServer() && mIsSnapShotForDedup;
    controller->setIsSnapShot(snapshot);
    if (snapshot)
        controller->setEndDateForSnapShot(HCUtility::convertDateFormatToUnix(mEndDate));
    controller->startFolderSizeCalculation();
}

void RemoteViewController::FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *controller,
                                                                                const QVariantMap &output)
{
    // Null when the answer came through LegacyFolderSize. Deletion is deferred because the
    // controller may still be in the middle of this call.
    if (controller)
        controller->deleteLater();
    cleanupTempFolderSizeFolder();
    mProgressState.shouldDisplayRestorePercentage = true;
    if (mProgressViewController)
        mProgressViewController->stopIndeterminateProgressIndicator();
    stopAnimation();
    using Kind = RestoreOutlineRules::SizeOutcome::Kind;
    // The rules reduce the raw output to one kind of outcome, and the switch turns that into a
    // message, a signal or the device check.
    const RestoreOutlineRules::SizeOutcome outcome = RestoreOutlineRules::folderSizeOutcome(output);
    switch (outcome.kind) {
    case Kind::Alert:
        tell(session(), outcome.message);
        break;
    case Kind::SignOutCancelled:
        emit performLogOutOnAccountCancelRequested();
        break;
    case Kind::DeviceCheck:
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        break;
    case Kind::KeyVerificationAlert:
        emit ShowAlertForEncryptionVerificationRequested();
        break;
    }
}

void RemoteViewController::FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *controller)
{
    if (controller)
        controller->deleteLater();
    HCLogger::logAppInterfaceTrace(QStringLiteral("Folder Siz eCalculation Did Fail With Error =%1\n").arg(error));
    stopAnimation();
    const QString message = HCLocalizedString(QStringLiteral("Unable to fetch folder size. Try later."));
    DisplayMessage(message);
    cleanupTempFolderSizeFolder();
    if (Session *session = this->session())
        session->afterDelay(kMessageClearDelayMs, [self = QPointer<RemoteViewController>(this), message] {
            // The text is compared first, so that a newer message shown within the five seconds is
            // not wiped by this older timer.
            if (self && self->mOutputLabel()->text() == message)
                self->DisplayMessage(QString());
        });
}

// Each request's argument file belongs to its controller, so only the
// counters are kept here: the index starts again once none is left.
void RemoteViewController::cleanupTempFolderSizeFolder()
{
    // The test keeps the count from going below zero when a legacy request, which was never
    // counted, finishes.
    if (mGetFolderSizeCallCount > 0)
        --mGetFolderSizeCallCount;
    // With two requests running, count and index are both 2. The first answer lowers the count to
    // 1 and leaves the index; the second brings the count to 0 and the index starts from 0 again.
    if (mGetFolderSizeCallCount == 0)
        mFoldersizeIndex = 0;
}
