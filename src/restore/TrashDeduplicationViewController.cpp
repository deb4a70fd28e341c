/*
 * Shows the trash of a deduplicated account as a checkable tree and lets the user restore, put
 * back or empty it. Folders are listed lazily: an expanded folder gets a Loading row, a
 * ZarnListingController is started, and its answer is merged into the tree unless the tree has
 * been rebuilt since, which a generation number tells. Checked paths are written to the DedupTrash
 * set files, which the restore-set panel, Put Back and Restore Now read. Put Back and Empty Trash
 * share one session record, so one excludes the other. initializers() has to run before the view
 * is shown, because displayTrashDedupView, refresh and resetView fetch or rebuild nothing until
 * then.
 */
#include "restore/TrashDeduplicationViewController.h"

#include "restore/RemoteViewController.h"
#include "restore/VersionViewController.h"
#include "restore/RestoreListingRows.h"
#include "restore/RestoreSetFiles.h"
#include "restore/RemoteFileCommandLog.h"
#include "restore/TrashListingMerge.h"
#include "restore/TrashOutlineModel.h"
#include "restore/RestorePaneHost.h"
#include "restore/TrashRows.h"
#include "restore/TrashViewCommon.h"
#include "restore/searchViewDelegateProtocol.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/ZarnListingController.h"
#include "storage/operations/ZarnMoveToOriginalController.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "storage/utility/UtilityRunEnd.h"
#include "ui/ImageAndTextCell.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVSplitView.h"
#include "ui/ProgressViewController.h"
#include "ui/RowContextMenu.h"
#include "ui/ViewLook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// The key is localized where it is used. The placeholder text is set again from it on several
// paths, since a failed listing puts its own text in the same label.
const QString kItemsNotFound = QStringLiteral("Items not found");
// The refresh guide stays up for 10000 ms, the 10 seconds named in the trace of
// hideRefreshGuide().
constexpr int kRefreshGuideMs = 10000;

} // namespace

// The widgets belong to the view through their Qt parents, while the struct itself is made in
// loadView() and freed by the destructor. Deleting it therefore frees pointers, not widgets.
struct TrashDeduplicationViewController::Controls {
    QTreeView *outline = nullptr;
    QMenu *rowMenu = nullptr;
    QAction *versionsItem = nullptr;
    QAction *refreshItem = nullptr;
    OVSplitView *mSplitView = nullptr;
    QWidget *trashRestoreProgressView = nullptr;
    QLabel *mMachineNameLbl = nullptr;
    QPushButton *mRestoreNowBtn = nullptr;
    QPushButton *mPutBackBtn = nullptr;
    QPushButton *mDeleteForeverBtn = nullptr;
    QPushButton *mEmptyTrashBtn = nullptr;
    QPushButton *backBtn = nullptr;
    QPushButton *refreshBtn = nullptr;
    OVAnimatedTextField *mOpLabel = nullptr;
    QProgressBar *mProgressIndicator = nullptr;
    QLabel *itemsPlaceHolder = nullptr;
    QLabel *trashRefreshGuide = nullptr;
};

// The model knows nothing of the tree's rules: it hands check clicks and the choice of a row's
// title back to these two callbacks. No widget is made here; the view is built when it is first
// needed.
TrashDeduplicationViewController::TrashDeduplicationViewController(QObject *parent)
    : RestoreSideView(QStringLiteral("TrashDeduplicationView"), parent), mModel(new TrashOutlineModel(this))
{
    mModel->setToggle([this](const TreeViewNodePtr &node) { toggleCheckBoxState(node); });
    mModel->setTitle([](const TreeViewNodePtr &node) {
        QString name = node->relativePath();
        // The sign-in name replaces the account name wherever it occurs in the row's title. The
        // account name must not be empty, because replacing an empty string in a QString would
        // insert the other name around every character.
        User *user = User::sharedUser();
        // Legacy accounts show the name typed at sign-in in their nightly folders.
        if (!user->isZarnUser() && name.contains(QLatin1String("BackUp_nightly")) && !user->UserName().isEmpty())
            name.replace(user->UserName(), user->LoggedUserName());
        return name;
    });
}

TrashDeduplicationViewController::~TrashDeduplicationViewController()
{
    // Listings still running are children of this object and outlive this destructor body. Without
    // their delegate they cannot call back into a controller that is already partly destroyed.
    for (auto it = mListings.cbegin(); it != mListings.cend(); ++it)
        it.key()->setDelegate(nullptr);
    delete mControls;
}

// ------------------------------------------------------------------ controls

QWidget *TrashDeduplicationViewController::loadView()
{
    QWidget *view = newView(true);
    auto *c = new Controls;
    // The pointer is stored before the widgets are made, so a call to controls() in the meantime
    // finds the struct and does not ask for the view a second time.
    mControls = c;
    auto *outer = new QVBoxLayout(view);

    auto *header = new QHBoxLayout;
    c->backBtn = new QPushButton(HCLocalizedString(QStringLiteral("Back")), view);
    connect(c->backBtn, &QPushButton::clicked, this, [this] { switchBackToRestoreView(); });
    c->mMachineNameLbl = new QLabel(view);
    c->refreshBtn = new QPushButton(HCLocalizedString(QStringLiteral("Refresh")), view);
    connect(c->refreshBtn, &QPushButton::clicked, this, [this] { refresh(); });
    c->trashRefreshGuide = new QLabel(HCLocalizedString(QStringLiteral("Refresh")), view);
    c->trashRefreshGuide->hide();
    header->addWidget(c->backBtn);
    header->addWidget(c->mMachineNameLbl, 1);
    header->addWidget(c->trashRefreshGuide);
    header->addWidget(c->refreshBtn);
    outer->addLayout(header);

    auto *lines = new QHBoxLayout;
    c->mProgressIndicator = makeSpinner(view);
    c->mOpLabel = new OVAnimatedTextField(view);
    lines->addWidget(c->mProgressIndicator);
    lines->addWidget(c->mOpLabel, 1);
    outer->addLayout(lines);

    c->mSplitView = new OVSplitView(Qt::Vertical, view);
    auto *treeArea = new QWidget(c->mSplitView);
    auto *treeLayout = new QVBoxLayout(treeArea);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    c->outline = new QTreeView(treeArea);
    c->outline->setAccessibleName(HCLocalizedString(QStringLiteral("Trash items")));
    c->outline->setModel(mModel);
    c->outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    c->outline->setSelectionMode(QAbstractItemView::SingleSelection);
    c->outline->setUniformRowHeights(true);
    // The names sit as in the other file outlines, in rows as high.
    c->outline->setItemDelegateForColumn(TrashOutlineModel::NameColumn, new ImageAndTextCell(c->outline));
    // Indentation and expand arrows are drawn in the name column, so the column of check boxes
    // stays aligned at every depth.
    c->outline->setTreePosition(TrashOutlineModel::NameColumn);
    c->outline->header()->setStretchLastSection(true);
    c->outline->setColumnWidth(TrashOutlineModel::CheckColumn, 30);
    c->outline->setColumnWidth(TrashOutlineModel::NameColumn, 360);

    // A header click sorts the whole tree; new listings come sorted by name.
    mModel->setSort([this](const TreeSortDescriptor &descriptor) { outlineViewSortDescriptorsDidChange(descriptor); });
    {
        // Moving the sort indicator makes the header signal a change. It is kept quiet here
        // because nothing is to be sorted while the view is still being set up.
        const QSignalBlocker quiet(c->outline->header());
        c->outline->header()->setSortIndicator(TrashOutlineModel::NameColumn, Qt::AscendingOrder);
    }
    c->outline->header()->setSortIndicatorShown(true);
    // Enabling sorting makes the view sort at once by the column its header marks, which is why
    // the name column was marked beforehand. If there is no tree yet,
    // outlineViewSortDescriptorsDidChange() keeps the descriptor and stops there.
    c->outline->setSortingEnabled(true);
    // Opening a row is what triggers the listing of its folder. Code that reopens rows without
    // wanting a listing has to block the outline's signals, as reloadData() does.
    connect(c->outline, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { outlineViewItemDidExpand(mModel->nodeForIndex(index)); });
    // Qt's own double-click handling is off because expandeNode() does the toggling; with both
    // active, one would undo the other.
    c->outline->setExpandsOnDoubleClick(false);
    connect(c->outline, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { expandeNode(mModel->nodeForIndex(index)); });
    c->itemsPlaceHolder = new QLabel(HCLocalizedString(kItemsNotFound), treeArea);
    c->itemsPlaceHolder->setAlignment(Qt::AlignCenter);
    c->itemsPlaceHolder->setWordWrap(true);
    c->itemsPlaceHolder->hide();
    treeLayout->addWidget(c->outline);
    treeLayout->addWidget(c->itemsPlaceHolder);
    c->mSplitView->addWidget(treeArea);
    c->mSplitView->setShouldDrag(false);
    outer->addWidget(c->mSplitView, 1);
    c->trashRestoreProgressView = new QWidget(view);
    auto *progressBox = new QVBoxLayout(c->trashRestoreProgressView);
    progressBox->setContentsMargins(0, 0, 0, 0);
    c->trashRestoreProgressView->hide();
    outer->addWidget(c->trashRestoreProgressView);
    placePanes(c->mSplitView, c->trashRestoreProgressView);

    c->rowMenu = new QMenu(view);
    c->versionsItem = c->rowMenu->addAction(HCLocalizedString(QStringLiteral("Versions")));
    c->refreshItem = c->rowMenu->addAction(HCLocalizedString(QStringLiteral("Refresh")));
    // The row menu acts on the row it opened for, by mouse or by keyboard.
    connect(c->versionsItem, &QAction::triggered, this, [this] { showVersionHistory(mMenuNode); });
    connect(c->refreshItem, &QAction::triggered, this, [this] { refreshTrashPath(mMenuNode); });
    // The node is remembered before the menu pops up, because the two actions read mMenuNode when
    // they are triggered. A click below the last row gives an invalid index and so a null node,
    // which showVersionHistory() and refreshTrashPath() both ignore.
    RowContextMenu::watch(c->outline, [this](const QModelIndex &index, const QPoint &at) {
        mMenuNode = index.isValid() ? mModel->nodeForIndex(index) : nullptr;
        const MenuState state = validateMenuItems(mMenuNode);
        mControls->versionsItem->setVisible(state.versionsShown);
        mControls->versionsItem->setEnabled(state.versionsShown);
        mControls->refreshItem->setEnabled(state.refreshEnabled);
        mControls->rowMenu->popup(at);
    });

    auto *footer = new QHBoxLayout;
    c->mPutBackBtn = new QPushButton(HCLocalizedString(QStringLiteral("Put Back")), view);
    c->mDeleteForeverBtn = new QPushButton(HCLocalizedString(QStringLiteral("Delete Forever")), view);
    // Single items are not deleted from this trash; emptying it is the one deletion.
    c->mDeleteForeverBtn->hide();
    c->mEmptyTrashBtn = new QPushButton(HCLocalizedString(QStringLiteral("Empty Trash")), view);
    c->mRestoreNowBtn = new QPushButton(HCLocalizedString(QStringLiteral("Restore Now")), view);
    connect(c->mRestoreNowBtn, &QPushButton::clicked, this, [this] { startTrashRestore(); });
    connect(c->mEmptyTrashBtn, &QPushButton::clicked, this, [this] { performEmptyTrash(); });
    connect(c->mPutBackBtn, &QPushButton::clicked, this, [this] { performPutBackOperation(); });
    footer->addWidget(c->mPutBackBtn);
    footer->addWidget(c->mDeleteForeverBtn);
    footer->addWidget(c->mEmptyTrashBtn);
    addDestinationControls(view, footer, [this] { openPanel(); });
    footer->addWidget(c->mRestoreNowBtn);
    outer->addLayout(footer);
    mHideWatch = ViewLook::watchHiding(view, [this] { viewWillDisappear(); });
    return view;
}

void TrashDeduplicationViewController::viewWillDisappear()
{
    // Items put back while the trash was shown are in the account again.
    Session *session = this->session();
    // The restore view lists its account again when the trash is hidden, but not before a login
    // has completed.
    if (mRemoteView && session && session->state().isLoginCompleted())
        mRemoteView->refresh(QVariant());
}

// The first call builds the view, which fills mControls through loadView(). Code that must not
// cause the view to be built, such as reloadData(), tests mControls itself.
TrashDeduplicationViewController::Controls *TrashDeduplicationViewController::controls()
{
    if (!mControls)
        view();
    return mControls;
}

// The accessors that go through controls() may build the view on their first call, so they do not
// return null for want of a view. The widgets stay owned by the view, and callers must not delete
// them.
QTreeView *TrashDeduplicationViewController::outlineView() { return controls()->outline; }
QPushButton *TrashDeduplicationViewController::mRestoreNowBtn() { return controls()->mRestoreNowBtn; }
QPushButton *TrashDeduplicationViewController::mPutBackBtn() { return controls()->mPutBackBtn; }
QPushButton *TrashDeduplicationViewController::mEmptyTrashBtn() { return controls()->mEmptyTrashBtn; }
QPushButton *TrashDeduplicationViewController::mRefreshBtn() { return controls()->refreshBtn; }
QLabel *TrashDeduplicationViewController::itemsPlaceHolder() { return controls()->itemsPlaceHolder; }
QLabel *TrashDeduplicationViewController::mMachineNameLbl() { return controls()->mMachineNameLbl; }
QLineEdit *TrashDeduplicationViewController::mRestoreDestinationLabel() { return destinationField(); }
QProgressBar *TrashDeduplicationViewController::mProgressIndicator() { return controls()->mProgressIndicator; }

// -------------------------------------------------------------------- set-up

void TrashDeduplicationViewController::setRestoresetViewController(::RestoresetViewController *controller)
{
    mRestoresetViewController = controller;
    if (controller)
        controller->setRestoreViewController(this);
}

// Brings the view to its starting state and allows the other entry points to work. Listings are
// cancelled before the tree is replaced, and nothing is fetched: with mIsTrashLoadedOnce false,
// the next displayTrashDedupView() does that. It can be called again, since the delete controller
// is made once and reused.
void TrashDeduplicationViewController::initializers()
{
    Controls *c = controls();
    cancelAllListings();
    mInitialized = true;
    rebuildTree();
    mIsTrashLoadedOnce = false;
    if (!mDeleteController) {
        mDeleteController = new ZarnDeleteController(this);
        mDeleteController->setDelegate(this);
        // This delegate deletes from the trash rather than from the account, so the flag has to be
        // set before a delete is started.
        mDeleteController->setmDeleteFromTrash(true);
        mDeleteController->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    }
    mIsEmptyTrashInProgress = false;
    setTrashCommandsEnabled(true);
    c->trashRefreshGuide->hide();
    setMachineName();
    c->itemsPlaceHolder->setText(HCLocalizedString(kItemsNotFound));
}

void TrashDeduplicationViewController::initializersAfterDisconnect()
{
    // Every listing and version request reads the user and the proxy when it starts.
}

void TrashDeduplicationViewController::setMachineName()
{
    controls()->mMachineNameLbl->setText(machineLabel());
}

QString TrashDeduplicationViewController::restoreSourceTitle() const
{
    return mRemoteView ? mRemoteView->mDestinationTitle() : QStringLiteral("Online Account");
}

// ---------------------------------------------------------------- the tree

void TrashDeduplicationViewController::rebuildTree()
{
    // A new tree starts with an empty root that holds nothing but the Loading row. The checks are
    // not carried over from the old nodes; they come back from the set file read further down, so
    // what has not been saved by then is lost.
    mTree = std::make_unique<TreeViewController>();
    mTree->setDelegate(this);
    mTree->setRootNodeWithPath(QString());
    mTree->setDummyNodeWithMessage(HCLocalizedString(QStringLiteral("Loading...")));
    if (TreeViewNodePtr root = mTree->mRootItem()) {
        root->children();
        root->appendChild(mTree->mDummyNode());
    }
    // Running listings were registered under the old number. If one started at generation 3 and
    // the tree is rebuilt, the number is now 4; its answer still arrives but finds 3 unequal to 4
    // and leaves the new tree alone.
    ++mTreeGeneration;
    mModel->setTree(mTree.get());
    // The panel is the listing's view of the set file: read it afresh too.
    if (mRestoresetViewController) {
        mRestoresetViewController->setMIsLocalRemoteView(false);
        mRestoresetViewController->updateRestoreSet();
    }
    // Checks of nodes not yet listed live as paths: the set file's keys.
    AccountFiles &files = AccountFiles::of(session());
    const QVariantMap set = RestoreSetFiles::readSet(
        files, RestoreSetFiles::pairFor(RestoreSetFiles::Mode::DedupTrash, files).setFile, false, QString());
    // The paths are handed to mergeTrashListing() with each listing that is merged, so a saved
    // check returns to its node when the folder holding it is listed. Until then the path alone
    // keeps the item in the set.
    SavedPathSet saved;
    for (auto it = set.cbegin(); it != set.cend(); ++it)
        saved.insert(it.key());
    mTree->setMBackupSet(saved);
    reloadData();
}

void TrashDeduplicationViewController::cancelAllListings()
{
    // Their answers are dropped by generation when they come.
    const QList<ZarnListingController *> running = mListings.keys();
    // The loop runs over a copy of the keys because a cancelled listing may report back during the
    // call, and fileListingDidCancel() removes it from mListings.
    for (ZarnListingController *listing : running)
        listing->cancelListing();
}

// The source choices are locked while the trash is listed afresh, so the account cannot be
// switched under a running listing. Locking covers both controls, but the nickname list is
// unlocked for a dedup server alone; on other servers it stays as it is.
void TrashDeduplicationViewController::setSourcePopUpsEnabled(bool enabled)
{
    if (!mRemoteView)
        return;
    mRemoteView->mDestination()->setEnabled(enabled);
    if (!enabled || HCUtility::isDedupServer())
        mRemoteView->mNickName()->setEnabled(enabled);
}

// The view counts as shown even before initializers() has run, but nothing is listed until then.
// The restore view's guide flag is cleared as soon as it is read, so one deletion there shows the
// guide once. The destination is copied last, so both views name the same folder.
void TrashDeduplicationViewController::displayTrashDedupView()
{
    mShown = true;
    if (!mInitialized)
        return;
    if (!mIsTrashLoadedOnce)
        refresh();
    // Items deleted from the restore view have reached the trash since it was listed.
    if (mRemoteView && mRemoteView->shouldDisplayDedupTrashRfreshGuide()) {
        mRemoteView->setShouldDisplayDedupTrashRfreshGuide(false);
        displayRefreshGuide(true);
    }
    if (mRemoteView)
        setRestoreDestination(mRemoteView->restoreDestination());
}

QLabel *TrashDeduplicationViewController::trashRefreshGuide() { return controls()->trashRefreshGuide; }

void TrashDeduplicationViewController::displayRefreshGuide(bool show)
{
    QLabel *guide = controls()->trashRefreshGuide;
    if (!show) {
        guide->hide();
        return;
    }
    guide->show();
    HCLogger::logAppInterfaceTrace(QStringLiteral("------Show trashRefreshGuide-----"));
    // The delayed call can come after this object is gone, so it holds a QPointer and does nothing
    // when that has turned null. Without a session no hiding is scheduled, and the guide stays
    // until initializers() or resetView() hides it.
    if (Session *session = this->session())
        session->afterDelay(kRefreshGuideMs, [self = QPointer<TrashDeduplicationViewController>(this)] {
            if (self)
                self->hideRefreshGuide();
        });
}

void TrashDeduplicationViewController::hideRefreshGuide()
{
    controls()->trashRefreshGuide->hide();
    HCLogger::logAppInterfaceTrace(QStringLiteral("------Hide trashRefreshGuide after 10 Sec-----"));
}

// Lists the whole trash again. The fetch has to follow rebuildTree(): a listing is registered
// under the generation current at its start, and one begun earlier would be dropped as stale.
// Checks survive because rebuildTree() reads them from the set file.
void TrashDeduplicationViewController::refresh()
{
    if (!mInitialized)
        return;
    setSourcePopUpsEnabled(false);
    mSortKey = TreeViewController::SortByName;
    cancelAllListings();
    rebuildTree();
    fetchTrashDataFromServerAtPath(QString());
}

// Does what refresh() does without fetching. The tree is left with its Loading row, and the
// cleared mIsTrashLoadedOnce makes the next displayTrashDedupView() start the listing.
void TrashDeduplicationViewController::resetView()
{
    if (!mInitialized)
        return;
    mIsTrashLoadedOnce = false;
    controls()->trashRefreshGuide->hide();
    mSortKey = TreeViewController::SortByName;
    cancelAllListings();
    rebuildTree();
}

// An empty path stands for the top of the trash. Several listings can run side by side, one for
// each folder opened, and the spinner runs until the last has ended.
void TrashDeduplicationViewController::fetchTrashDataFromServerAtPath(const QString &path)
{
    auto *listing = new ZarnListingController(this);
    // Registered before the start, so that an answer arriving during startListing() is already
    // known to takeListing().
    mListings.insert(listing, mTreeGeneration);
    listing->setPathRoot(path);
    listing->setDelegate(this);
    listing->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    listing->setProxyObjectWithSettingsFile(AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting));
    if (HCUtility::isDedupServer())
        listing->setDeviceId(mRestoreDeviceIdField);
    startAnimation();
    listing->startListing(false, ZarnListingController::Scope::Trash);
}

// Every ending of a listing passes through here: it is struck from the register and its generation
// returned, for the caller to compare with mTreeGeneration. A controller that is not registered
// gives nullopt, so a second ending of the same listing changes nothing in the tree.
std::optional<quint64> TrashDeduplicationViewController::takeListing(ZarnListingController *controller)
{
    const auto found = mListings.constFind(controller);
    if (found == mListings.cend())
        return std::nullopt;
    const quint64 generation = found.value();
    mListings.erase(found);
    // Deleted later and not at once, because the call comes from the controller itself and the
    // callers still read its rootPath() and fileList() afterwards.
    controller->deleteLater();
    if (mListings.isEmpty())
        stopAnimation();
    return generation;
}

// Fetches a folder the first time it is opened. A node that has children is left alone, and the
// Loading row counts as a child, so opening a folder again while its listing runs starts no second
// one. A folder that came back empty or failed has no children and is listed again when reopened.
void TrashDeduplicationViewController::outlineViewItemDidExpand(const TreeViewNodePtr &node)
{
    if (!node || !mTree || node->isAFile() || node == mTree->mDummyNode() || !node->childList().isEmpty())
        return;
    node->children();
    node->setChildren({mTree->mDummyNode()});
    reloadData();
    fetchTrashDataFromServerAtPath(node->fullPath());
}

// A closed folder opens by one level, while an open one closes together with the open folders
// below it.
void TrashDeduplicationViewController::expandeNode(const TreeViewNodePtr &node)
{
    QTreeView *outline = outlineView();
    const QModelIndex index = mModel->indexForNode(node);
    if (!node || !index.isValid())
        return;
    if (!outline->isExpanded(index)) {
        outline->expand(index);
        return;
    }
    // Works from the deepest open folder upwards. Collapsing just the top row would leave the
    // folders inside marked as open, and they would all reappear when it is next expanded.
    std::function<void(const QModelIndex &)> collapseBelow = [&](const QModelIndex &parent) {
        for (int row = 0; row < mModel->rowCount(parent); ++row) {
            const QModelIndex child = mModel->index(row, 0, parent);
            if (outline->isExpanded(child)) {
                collapseBelow(child);
                outline->collapse(child);
            }
        }
    };
    collapseBelow(index);
    outline->collapse(index);
}

// The descriptor is kept even when there is no tree to sort, because later listings are put in
// order by it through ListingRows::childOrder().
void TrashDeduplicationViewController::outlineViewSortDescriptorsDidChange(const TreeSortDescriptor &descriptor)
{
    mSortDescriptor = descriptor;
    if (!mTree || !mTree->mRootItem())
        return;
    mTree->sortNodeRecursively(mTree->mRootItem(), QList<TreeSortDescriptor>{descriptor});
    reloadData();
}

// Lists one folder again. A folder not yet marked as expanded is simply opened, which lists it;
// for one already listed, the nodes below are thrown away and fetched anew, with their checks kept
// as saved paths in between.
void TrashDeduplicationViewController::refreshTrashPath(const TreeViewNodePtr &node)
{
    if (!node || !mTree || node == mTree->mDummyNode())
        return;
    mSortKey = TreeViewController::SortByName;
    if (!node->isExpanded()) {
        outlineView()->expand(mModel->indexForNode(node));
        // When expand() has signalled, the Loading row is already in place and this call returns
        // at once. It starts the listing itself when the row was open before and no signal came.
        outlineViewItemDidExpand(node);
        return;
    }
    const QString folder = node->fullPath();
    TreeViewNodeMap &map = mTree->mMapTable();
    const QStringList below = trashKeysBelow(map.snapshot().keys(), folder);
    // The nodes go but their checks must not. With "a/b" checked below the refreshed folder "a",
    // the key "a/b" is added to the saved paths before its node leaves the map, and the new
    // listing checks the new node by it. A listing still running for a removed folder finds no
    // parent afterwards and is ignored.
    for (const QString &key : below) {
        const TreeViewNodePtr child = map.value(key);
        if (child && child != mTree->mDummyNode() && child->checkState() == 1)
            mTree->addSavedPath(key);
        map.remove(key);
    }
    node->children();
    node->setChildren({mTree->mDummyNode()});
    reloadData();
    fetchTrashDataFromServerAtPath(folder);
}

// Versions is offered for a file of a Zarn user from version 2 on, as version 1 has no earlier one
// to show. A version text that is empty or not a number converts to 0 and hides the entry. Refresh
// is for folders; a click on no row or on the Loading row gets the default state.
TrashDeduplicationViewController::MenuState
TrashDeduplicationViewController::validateMenuItems(const TreeViewNodePtr &clicked) const
{
    MenuState state;
    if (!clicked || (mTree && clicked == mTree->mDummyNode()))
        return state;
    state.versionsShown =
        clicked->isAFile() && User::sharedUser()->isZarnUser() && clicked->fileVersion().toInt() >= 2;
    state.refreshEnabled = !clicked->isAFile();
    return state;
}

void TrashDeduplicationViewController::toggleCheckBoxState(const TreeViewNodePtr &node)
{
    // Changing the choice during a trash restore first takes the progress pane down, so that the
    // restore set comes into view again.
    if (mRemoteView && mRemoteView->isTrashTreeViewRestoreRunning())
        toggleProgressView(mProgressViewController, true);
    if (!mTree || !node)
        return;
    // The toggle waits for the next pass of the event loop, so the model's call that reported the
    // click has returned before the tree changes. By then this object or its tree may be gone,
    // hence both tests; the node is kept alive by the captured copy.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<TrashDeduplicationViewController>(this), node] {
            if (self && self->mTree)
                self->mTree->toggleCheckboxStateforNode(node);
        },
        Qt::QueuedConnection);
}

// Resets the model and puts the open folders back. It tests mControls directly, so a change to the
// tree before the view exists does not build the view.
void TrashDeduplicationViewController::reloadData()
{
    if (!mControls)
        return;
    QTreeView *outline = mControls->outline;
    // Open folders stay open across the reset.
    QStringList open;
    // Open folders are noted by path, because the reset makes indexes invalid. The walk goes down
    // through open rows only, and a parent is noted before its children, which is also the order
    // in which they are reopened.
    std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0; row < mModel->rowCount(parent); ++row) {
            const QModelIndex index = mModel->index(row, 0, parent);
            if (outline->isExpanded(index)) {
                open.append(mModel->nodeForIndex(index)->fullPath());
                collect(index);
            }
        }
    };
    collect(QModelIndex());
    // Reopening a row would otherwise signal an expansion, and for a folder without children
    // outlineViewItemDidExpand() would start a new listing and reload once more.
    const QSignalBlocker quiet(outline);
    mModel->reloadData();
    for (const QString &path : std::as_const(open)) {
        if (const TreeViewNodePtr node = mTree ? mTree->mMapTable().value(path) : nullptr)
            outline->expand(mModel->indexForNode(node));
    }
    // The Loading row counts as a child of the root, so the placeholder gives way to it too.
    const TreeViewNodePtr root = mTree ? mTree->mRootItem() : nullptr;
    if (root && !root->childList().isEmpty())
        mControls->itemsPlaceHolder->hide();
}

// ------------------------------------------------------------ listing answers

void TrashDeduplicationViewController::fileListingDidStart(ZarnListingController *)
{
    controls()->itemsPlaceHolder->hide();
}

// Turns a listing into tree nodes. An answer for an earlier tree, or for a folder that has left
// the tree meanwhile, changes nothing, yet listingEnded goes out on every path so that waiting
// code is released.
void TrashDeduplicationViewController::fileListingDidFinishSuccessfully(ZarnListingController *controller)
{
    const std::optional<quint64> generation = takeListing(controller);
    if (!generation || *generation != mTreeGeneration || !mTree) {
        emit listingEnded();
        return;
    }
    const QString root = controller->rootPath();
    // A listing of the top of the trash can report the device id as its root, and that is mapped
    // to the empty key. With the device id "D1", the root "D1" leads to the tree's root item,
    // while "docs/a" is looked up in the node map.
    const QString key = root == mRestoreDeviceIdField ? QString() : root;
    const TreeViewNodePtr parent = key.isEmpty() ? mTree->mRootItem() : mTree->mMapTable().value(key);
    if (!parent) {
        emit listingEnded();
        return;
    }
    // The mark tells refreshTrashPath() that this folder has been listed, so a later refresh
    // replaces its nodes and does not merely open it.
    parent->setIsExpanded(true);

    // The merge is given all that decides a new node's check: whether its parent is checked, the
    // panel's files and the paths saved for unlisted nodes.
    TrashListingInput input;
    input.rows = controller->fileList();
    input.key = key;
    input.parentChecked = parent->checkState() == 1;
    input.showHidden = HCUtility::ShowHiddenFilesKey();
    input.isZarnUser = User::sharedUser()->isZarnUser();
    input.restoreSet = mRestoresetViewController ? mRestoresetViewController->restoreFiles() : QStringList();
    input.savedPaths = mTree->mBackupSet();
    const TrashListingResult result = mergeTrashListing(input);

    // From here the new nodes carry these checks themselves, so their saved paths are taken out.
    // Left in, a path would keep the item in the set after the user had unchecked it.
    mTree->takeSavedPaths(result.checkedPaths);
    const QList<TreeViewNodePtr> nodes = ListingRows::newChildNodes(result.nodes, parent, &mTree->mMapTable());
    if (!result.vanishedPaths.isEmpty()) {
        // They are no longer in the trash.
        mTree->takeSavedPaths(result.vanishedPaths);
        saveDataToDisk();
    }
    // The new children replace the Loading row and follow the column sorted last, so a folder
    // opened after a header click matches the rest of the tree.
    ListingRows::setChildrenInOrder(parent, nodes, ListingRows::childOrder(mSortDescriptor, mSortKey));
    if (!nodes.isEmpty()) {
        emit setDisplayGuideRequested(true);
    } else {
        // An earlier failure may have left its message in the label, so the text is set again
        // before the label is shown. It appears only when the whole trash is empty; an empty
        // folder inside a filled tree shows none.
        controls()->itemsPlaceHolder->setText(HCLocalizedString(kItemsNotFound));
        controls()->itemsPlaceHolder->setVisible(mTree->mRootItem()->childList().isEmpty());
    }
    reloadData();
    setSourcePopUpsEnabled(true);
    emit listingEnded();
}

// The source choices are unlocked and the error is logged even for a listing that belongs to an
// earlier tree, but the tree and the placeholder are touched only for the present one.
void TrashDeduplicationViewController::fileListingDidFailWithError(const QString &error,
                                                                   ZarnListingController *controller)
{
    setSourcePopUpsEnabled(true);
    const std::optional<quint64> generation = takeListing(controller);
    if (generation && *generation == mTreeGeneration && mTree) {
        const QString root = controller->rootPath();
        const QString key = root == mRestoreDeviceIdField ? QString() : root;
        if (const TreeViewNodePtr node = key.isEmpty() ? mTree->mRootItem() : mTree->mMapTable().value(key)) {
            // Removing the Loading row leaves the folder without children, so opening it again
            // tries the listing again.
            node->children();
            node->setChildren({});
        }
        showListingFailed(error);
    }
    HCLogger::logAppInterfaceTrace(QStringLiteral("file Listing Fail With Error"));
    HCLogger::logAppInterfaceTrace(error);
    // The server's text is compared in lower case, so its capitals do not matter. Either phrase
    // means that the encryption key is at fault, and the listener is asked to alert the user about
    // it.
    const QString lower = error.toLower();
    if (lower.contains(QLatin1String("encryption verification failed"))
        || lower.contains(QLatin1String("private encryption key should have minimum 4 characters")))
        emit ShowAlertForEncryptionVerificationRequested();
    emit listingEnded();
}

// The same ending for a failure that brings no text: the placeholder shows the general message,
// and there is no phrase to look for.
void TrashDeduplicationViewController::fileListingDidFailWithError(ZarnListingController *controller)
{
    setSourcePopUpsEnabled(true);
    const std::optional<quint64> generation = takeListing(controller);
    if (generation && *generation == mTreeGeneration && mTree) {
        const QString key = controller->rootPath() == mRestoreDeviceIdField ? QString() : controller->rootPath();
        if (const TreeViewNodePtr node = key.isEmpty() ? mTree->mRootItem() : mTree->mMapTable().value(key)) {
            node->children();
            node->setChildren({});
        }
        showListingFailed(QString());
    }
    HCLogger::logAppInterfaceTrace(QStringLiteral("file Listing Fail With Error Query"));
    emit listingEnded();
}

// The folder shows nothing of a listing that failed; the place of its items
// says that it failed, and why.
void TrashDeduplicationViewController::showListingFailed(const QString &cause)
{
    QLabel *placeHolder = controls()->itemsPlaceHolder;
    placeHolder->setText(UtilityRunEnd::withReason(HCLocalizedString(QStringLiteral("Unable to list the trash. Try again.")),
                                                   cause, QLatin1Char('\n')));
    // Reloaded first: a tree that still has rows would put the text away.
    reloadData();
    placeHolder->show();
}

void TrashDeduplicationViewController::fileListingDidRetry()
{
    setSourcePopUpsEnabled(true);
}

// The tree is left as it is, because initializers(), refresh() and resetView() rebuild it right
// after cancelling.
void TrashDeduplicationViewController::fileListingDidCancel(ZarnListingController *controller)
{
    controls()->itemsPlaceHolder->hide();
    setSourcePopUpsEnabled(true);
    takeListing(controller);
    emit listingEnded();
}

// ------------------------------------------------------- the trash restore set

bool TrashDeduplicationViewController::saveDataToDisk()
{
    // Writes the checked paths to the set files. True means that a set with items was written; an
    // empty choice clears the files and answers false even when that worked. Whether the files
    // hold the present choice is told by mRestoreSetUnsaved, not by the answer.
    if (!mTree)
        return false;
    AccountFiles &files = AccountFiles::of(session());
    const QSet<QString> checked = mTree->getBackupSet();
    QStringList paths(checked.cbegin(), checked.cend());
    // A QSet has no fixed order, so the paths are sorted to give the same file for the same
    // choice.
    std::sort(paths.begin(), paths.end());
    if (paths.isEmpty()) {
        saveEmptyDataToDisk();
        return false;
    }
    const RestoreSetFiles::Pair pair = RestoreSetFiles::pairFor(RestoreSetFiles::Mode::DedupTrash, files);
    // A checked item whose folder has not been listed has no node, and the lookup below answers
    // nothing for it. The size entries written earlier are therefore handed to build() along with
    // the paths.
    const QVariantList previous = files.readArray(pair.sizeFile).value_or(QVariantList());
    TreeViewController *tree = mTree.get();
    const RestoreSetFiles::Lookup lookup = [tree](const QString &path) -> std::optional<RestoreSetFiles::Known> {
        const TreeViewNodePtr node = tree->mMapTable().value(path);
        if (!node || node == tree->mDummyNode())
            return std::nullopt;
        return RestoreSetFiles::Known{node->isAFile(), node->mSize(), QString()};
    };
    const RestoreSetFiles::Content content = RestoreSetFiles::build(paths, lookup, previous, {});
    const bool written = RestoreSetFiles::write(files, RestoreSetFiles::Mode::DedupTrash, content, QString());
    mRestoreSetUnsaved = !written;
    // The panel reads the set from the files, so it is updated after the write and not before.
    if (mRestoresetViewController) {
        mRestoresetViewController->setMIsLocalRemoteView(false);
        mRestoresetViewController->updateRestoreSet();
    }
    return written;
}

void TrashDeduplicationViewController::saveEmptyDataToDisk()
{
    // A clear that fails also counts as unsaved: the files then still hold an earlier choice, and
    // Restore Now has to try again before it sends anything.
    mRestoreSetUnsaved = !RestoreSetFiles::clear(AccountFiles::of(session()), RestoreSetFiles::Mode::DedupTrash, QString());
    if (mRestoresetViewController) {
        mRestoresetViewController->setMIsLocalRemoteView(false);
        mRestoresetViewController->updateRestoreSet();
    }
}

// ---------------------------------------------------------------- busy state

void TrashDeduplicationViewController::startAnimation()
{
    Controls *c = controls();
    // While the progress pane is shown the spinner stays hidden; removeProgressView() brings it
    // back if listings are still running.
    c->mProgressIndicator->setVisible(!mProgressViewShown);
}

void TrashDeduplicationViewController::stopAnimation()
{
    // Hides the spinner and removes the operation's text as well. A caller that ends one job while
    // listings go on has to call startAnimation() again afterwards.
    Controls *c = controls();
    c->mProgressIndicator->hide();
    c->mOpLabel->setAnimatedText(QString());
    c->mOpLabel->clear();
}

void TrashDeduplicationViewController::setOperationName(const QString &text)
{
    controls()->mOpLabel->setAnimatedText(text);
}

// -------------------------------------------------------------- Restore Now

void TrashDeduplicationViewController::keepProgressPanel()
{
    if (!mProgressViewController)
        borrowProgressPanel();
}

// Checks that there is something to restore, marks a trash restore as running, then starts either
// the chosen version's restore or that of the checked set. The flags are set only after the last
// refusal, so a refused start leaves nothing to undo.
void TrashDeduplicationViewController::startTrashRestore()
{
    if (!mRemoteView || refusedWhileRestoring())
        return;
    const bool versionRow = versionRowChosen();
    // The set is checked unless a version row is chosen: an empty set would
    // send a restore of nothing. Files whose last write failed hold an
    // earlier choice: they are written again first, or nothing is sent.
    if (!versionRow && mRestoreSetUnsaved) {
        saveDataToDisk();
        // saveDataToDisk() answers false for an empty choice too, so the flag is tested instead.
        // With nothing checked and the files cleared, the flag is false and the next test asks the
        // user to select something.
        if (mRestoreSetUnsaved) {
            alert(RestoreSetFiles::notSavedMessage());
            return;
        }
    }
    AccountFiles &files = AccountFiles::of(session());
    const QVariantList sizes =
        files.readArray(RestoreSetFiles::pairFor(RestoreSetFiles::Mode::DedupTrash, files).sizeFile)
            .value_or(QVariantList());
    if (!versionRow && sizes.isEmpty()) {
        alert(QStringLiteral("Please select a file/folder that you wish to restore."));
        return;
    }
    // The previous restore's texts go before this one's first progress.
    mRemoteView->resetProgressUI();
    // The flags tell the restore view which kind of restore is under way: both search kinds are
    // switched off and the trash tree is switched on. A flag left from an earlier search would
    // otherwise describe this restore wrongly.
    mRemoteView->setIsInteractive(true);
    mRemoteView->setIsSearchRestore(false);
    mRemoteView->setIsTrashSearchRestore(false);
    mRemoteView->setIsTrashTreeViewRestoreRunning(true);
    mRemoteView->setRestoreDestinationUI();
    mRemoteView->setIsRestoreRunning(true);
    mRemoteView->shouldDisableRestoreButton(false);
    // While this is set the drive's other operations, such as Re-index, are held back.
    // resetDedupTrashUI() clears it again if no restore came of it.
    if (Session *session = this->session())
        session->state().flags.mBackupOrRestoreOperationIsActive = true;
    controls()->mRestoreNowBtn->setEnabled(false);
    emit setSearchInProgressRequested(false);
    emit setTrashSearchInProgressRequested(false);
    emit setMIsTrashTreeViewRestoreProgressRequested(true);
    // The version view runs its own restore and needs no set file, so the progress panel is not
    // prepared here. This relies on versionRowChosen() being true only while mVersionView is set.
    if (versionRow) {
        mVersionView->performVersionRestore();
        return;
    }
    keepProgressPanel();
    readyProgressPanel();
    mRemoteView->setMIsLocalDiskRestore(false);
    mRemoteView->setIsTrashTreeViewRestoreRunning(true);
    mRemoteView->startRestoreOperationWithType(5);
}

// The common ending of a trash restore. With resetPane the panel first gets the completion text
// and is made ready for the next run; in either case the pane is then removed and Restore Now
// enabled.
void TrashDeduplicationViewController::restoreEnd(bool resetPane)
{
    if (mRemoteView)
        mRemoteView->setIsTrashTreeViewRestoreRunning(false);
    if (resetPane && mProgressViewController) {
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Restore completed successfully")));
        mProgressViewController->onOperationStart();
    }
    toggleProgressView(mProgressViewController, true);
    if (mRemoteView)
        mRemoteView->setIsRestoreRunning(false);
    // toggleProgressView() has just asked for the mini progress to be shown, which suits a restore
    // that goes on. This one has ended, so the later request hides it; in the reverse order it
    // would remain on screen.
    emit setRestoreMiniProgressHiddenRequested(true);
    controls()->mRestoreNowBtn->setEnabled(true);
}

// Success alone passes true to restoreEnd(); a failure, a cancel or an exceeded quota must not
// leave the completion text in the panel.
void TrashDeduplicationViewController::operationDidFinishSuccessfully(const QVariantMap &message)
{
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("success"), message);
}

void TrashDeduplicationViewController::operationDidFailWithError(const QString &error, const QVariantMap &)
{
    restoreEnd(false);
    emit restoreEnded(QStringLiteral("failure"), error);
}

void TrashDeduplicationViewController::operationDidCancel(const QVariant &object)
{
    restoreEnd(false);
    emit restoreEnded(QStringLiteral("cancel"), object);
}

void TrashDeduplicationViewController::operationDidFailWithOverQuota()
{
    restoreEnd(false);
}

// Takes back the marks that startTrashRestore() set when no restore followed. The panes are not
// touched here, in contrast to restoreEnd().
void TrashDeduplicationViewController::resetDedupTrashUI()
{
    if (mRemoteView) {
        mRemoteView->setIsTrashTreeViewRestoreRunning(false);
        mRemoteView->setIsRestoreRunning(false);
    }
    // Restore Now marked a restore running; none came, so the drive's
    // operations (Re-index) are free again.
    if (Session *session = this->session())
        session->state().flags.mBackupOrRestoreOperationIsActive = false;
    emit setRestoreMiniProgressHiddenRequested(true);
    controls()->mRestoreNowBtn->setEnabled(true);
    emit restoreEnded(QStringLiteral("reset"), QVariant());
}

void TrashDeduplicationViewController::stopProcess(ProgressViewController *panel)
{
    stopRestore(panel);
    // Restore Now is enabled at once, without waiting for the stopped restore to report its end.
    controls()->mRestoreNowBtn->setEnabled(true);
}

// --------------------------------------------------------------------- panes

void TrashDeduplicationViewController::showProgressView()
{
    Controls *c = controls();
    keepProgressPanel();
    // The version pane and the progress pane are not shown together. Removing the former may ask
    // for the mini progress and marks the set panel as visible, since mProgressViewShown is still
    // false here; the lines below set both right, so the removal has to come first.
    if (mVersionViewShown)
        removeVersionView();
    panes().showProgressPane(mProgressViewController, this);
    c->trashRestoreProgressView->show();
    c->mProgressIndicator->hide();
    c->mSplitView->setShouldDrag(false);
    mProgressViewShown = true;
    mShouldTrashRestoreSetViewHidden = true;
    setDestinationControlsHidden(true);
    emit setRestoreMiniProgressHiddenRequested(true);
}

void TrashDeduplicationViewController::removeProgressView()
{
    Controls *c = controls();
    panes().removeProgressPane(mProgressViewController);
    c->trashRestoreProgressView->hide();
    // Listings may have begun or gone on behind the pane, and startAnimation() kept the spinner
    // hidden then, so its state is taken from the register now.
    c->mProgressIndicator->setVisible(!mListings.isEmpty());
    mProgressViewShown = false;
    // The restore set stays hidden if the version pane is still open.
    mShouldTrashRestoreSetViewHidden = mVersionViewShown;
    setDestinationControlsHidden(false);
}

// Asking to show does not put up the pane; it merely marks the restore set as hidden, and
// showProgressView() does the rest. Asking to hide removes the pane and requests the mini progress
// in its place.
void TrashDeduplicationViewController::toggleProgressView(ProgressViewController *, bool hidden)
{
    if (!hidden) {
        mShouldTrashRestoreSetViewHidden = true;
        return;
    }
    removeProgressView();
    emit setRestoreMiniProgressHiddenRequested(false);
}

// The mini progress is hidden when no restore is running, but a restore in progress keeps it
// visible beside the versions.
void TrashDeduplicationViewController::showVersionView()
{
    if (!(mRemoteView && mRemoteView->isRestoreRunning()))
        emit setRestoreMiniProgressHiddenRequested(true);
    panes().showVersionPane(mVersionView);
    mVersionViewShown = true;
    mShouldTrashRestoreSetViewHidden = true;
}

// The restore set comes back unless the progress pane is shown. If a trash restore is running, its
// mini progress is requested again.
void TrashDeduplicationViewController::removeVersionView()
{
    RestorePaneHost::removeVersionPane(mVersionView);
    mVersionViewShown = false;
    mShouldTrashRestoreSetViewHidden = mProgressViewShown;
    if (mRemoteView && mRemoteView->isTrashTreeViewRestoreRunning())
        emit setRestoreMiniProgressHiddenRequested(false);
}

// ------------------------------------------------------------------ versions

void TrashDeduplicationViewController::showVersionHistory(const TreeViewNodePtr &node)
{
    Session *session = this->session();
    // The version request needs the account's database, so it is refused while that is being
    // re-indexed.
    if (session && session->state().flags.mIsReIndexInProgress) {
        alert(QStringLiteral("Unable to proceed as database re-indexing is underway."));
        return;
    }
    if (!node || (mTree && node == mTree->mDummyNode()))
        return;
    QString path = node->fullPath();
    // The tree's paths have no leading slash, but the request is given one: "a/b.txt" becomes
    // "/a/b.txt", and a path that has it already is unchanged.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    ZarnVersionHistoryController *request = newVersionRequest();
    request->setFilePath(path);
    request->setIsDedupTrash(true);
    request->setMIsLocalDiskOperation(false);
    request->setDeviceId(mRestoreDeviceIdField);
    startVersionListing(request, path, path);
}

void TrashDeduplicationViewController::ZarnVersionHistoryDidFinishSuccessfullyWithOutput(
    ZarnVersionHistoryController *controller, const QList<FileSystemNode> &versions)
{
    showListedVersions(controller, versions);
}

void TrashDeduplicationViewController::ZarnVersionHistoryDidFailWithError(const QString &error,
                                                                          ZarnVersionHistoryController *controller)
{
    showVersionListingFailed(controller, error);
}

// --------------------------------------------------- destination, navigation

void TrashDeduplicationViewController::setRestoreDestination(const QString &path)
{
    showDestination(path);
}

QString TrashDeduplicationViewController::restoreDestination() const
{
    return shownDestination();
}

void TrashDeduplicationViewController::openPanel()
{
    chooseDestination(OnCancel::KeepField);
}

void TrashDeduplicationViewController::switchBackToRestoreView()
{
    hideRestoreViewGuide();
    backToRestoreView();
}

// ---------------------------------------------------------------- Empty Trash

void TrashDeduplicationViewController::setTrashCommandsEnabled(bool enabled)
{
    // Put Back and Empty Trash share one session record: one at a time.
    Controls *c = controls();
    c->mPutBackBtn->setEnabled(enabled);
    c->mEmptyTrashBtn->setEnabled(enabled);
}

bool TrashDeduplicationViewController::isTrashCommandRunning() const
{
    // A put back counts as running from the moment its request is stored until endPutBack() clears
    // it. The commands test this themselves besides having their buttons disabled, as they can
    // also be called directly.
    return mIsEmptyTrashInProgress || mPutBackRequest;
}

QString TrashDeduplicationViewController::mDeleteSessionFilePath() const
{
    // The log object is kept after its run and replaced by the next Empty Trash; before the first
    // one the path is empty.
    return mDeleteLog ? mDeleteLog->sessionFilePath() : QString();
}

// Asks first, then deletes the single path "/", which stands for the whole trash. The work goes on
// after this returns, and one of the deleteDid endings brings the view back to rest.
void TrashDeduplicationViewController::performEmptyTrash()
{
    if (isTrashCommandRunning() || !mDeleteController)
        return;
    Session *session = this->session();
    if (!session)
        return;
    const qint64 answer = session->askUserWithTitle(
        HCLocalizedString(QStringLiteral("Your trash items will be automatically deleted within 30 days.\n Would you "
                                         "like to empty the trash items completely?")),
        HCLocalizedString(QStringLiteral("ApplicationFullName")),
        {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
    // Any answer but Yes leaves the trash as it is.
    if (answer != AlertAnswer::kFirstButton)
        return;
    setOperationName(HCLocalizedString(QStringLiteral("Deleting...")));
    startAnimation();
    // The flag, the buttons and the log are set before startDelete(), because the delete's
    // callbacks write to the log and its ending resets the rest.
    mIsEmptyTrashInProgress = true;
    setTrashCommandsEnabled(false);
    mDeleteLog = TrashViewCommon::startDeleteLog(RemoteFileCommandLog::emptyTrash(), {QStringLiteral("/")});
    mDeleteController->startDelete({QStringLiteral("/")});
}

// Merely requests the cancel. The log, the buttons and the spinner are settled in
// deleteDidCancel().
void TrashDeduplicationViewController::cancelDelete()
{
    if (mDeleteController && mDeleteController->isRunning())
        mDeleteController->cancelDelete();
}

void TrashDeduplicationViewController::deleteDidStart(ZarnDeleteController *)
{
    if (mDeleteLog)
        mDeleteLog->startRecord();
}

void TrashDeduplicationViewController::deleteDidReceiveData(const QString &itemPath)
{
    TrashViewCommon::logDeleted(mDeleteLog.get(), itemPath);
}

void TrashDeduplicationViewController::deleteDidReceiveErrors(const QString &itemPath)
{
    TrashViewCommon::logDeleteError(mDeleteLog.get(), itemPath);
}

void TrashDeduplicationViewController::endEmptyTrash()
{
    // This also clears the "Deleting..." text. After a finished delete, refresh() has already
    // started a new listing, so the spinner is turned on again without the text.
    stopAnimation();
    // The trash listed afresh stays busy.
    if (!mListings.isEmpty())
        startAnimation();
    mIsEmptyTrashInProgress = false;
    setTrashCommandsEnabled(true);
    emit emptyTrashEnded();
}

RemoteFileCommandLog::Ending TrashDeduplicationViewController::emptyTrashEnding()
{
    // The day record of an emptied trash shows its counts as "-".
    return {QStringLiteral("Delete"), 0, RemoteFileCommandLog::RecordForm::Dashes, true};
}

void TrashDeduplicationViewController::deleteDidFinishSuccessfully(ZarnDeleteController *)
{
    // A delete that ran to its end may still have left items behind. The log's status tells, so it
    // is read before the set is cleared and before the success is traced.
    const bool failed = mDeleteLog && mDeleteLog->status() != RemoteFileCommandLog::Status::Success;
    // Items left behind keep their checks; the listing drops the rest.
    if (!failed)
        saveEmptyDataToDisk();
    // The order matters: rebuildTree() reads the set file during this call, so after a full
    // success the set must be empty by now, or the checks of deleted items would return as saved
    // paths.
    refresh();
    if (mDeleteLog)
        mDeleteLog->end(session(), emptyTrashEnding());
    if (!failed)
        HCLogger::logAppInterfaceTrace(QStringLiteral("Deleted(Trash) successfully"));
    endEmptyTrash();
}

// The tree and the choice stay as they were. The log is ended and the view set at rest before the
// signals go out, since two of them ask for a logout and the log's ending still needs the session.
void TrashDeduplicationViewController::deleteDidFailWithError(const QString &message, ZarnDeleteController *)
{
    if (mDeleteLog)
        mDeleteLog->fail(session(), emptyTrashEnding(), message);
    endEmptyTrash();
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("encryption verification failed")))
        emit ShowAlertForEncryptionVerificationRequested();
    if (lower.contains(QLatin1String("failed to get the device information")))
        emit logoutOnMachineAdoptRequested(true);
    if (lower.contains(QLatin1String("device is deleted/removed")))
        emit performLogoutOnComputerDeleteRequested();
}

void TrashDeduplicationViewController::deleteDidCancel(ZarnDeleteController *)
{
    if (mDeleteLog) {
        // A cancelled run is recorded but not uploaded, so the usual ending is copied with its
        // upload turned off.
        RemoteFileCommandLog::Ending ending = emptyTrashEnding();
        ending.upload = false;
        mDeleteLog->endCancelled(session(), ending);
    }
    endEmptyTrash();
}

// ------------------------------------------------------------------- Put Back

QString TrashDeduplicationViewController::mPutBackSessionFilePath() const
{
    return mPutBackLog ? mPutBackLog->sessionFilePath() : QString();
}

void TrashDeduplicationViewController::postLogNotification(const QString &operation, const QString &object,
                                                           const QString &status, const QString &startTime,
                                                           const QString &endTime)
{
    // The log's path and the item count come from members and not from the arguments. Both must be
    // set before the first notification, as performPutBackOperation() does.
    TrashViewCommon::postLogNotification(
        {operation, object, status, startTime, endTime, mPutBackSessionFilePath(), mPutBackCount});
}

void TrashDeduplicationViewController::performPutBackOperation()
{
    // Put Back and Empty Trash share the session record: one at a time, and
    // a second put back would take the first one's session log.
    if (isTrashCommandRunning()) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Put back refused: another trash command is running"));
        return;
    }
    // The paths come from the restore-set panel and not from the tree's nodes, so checked items in
    // folders not listed yet are put back too.
    const QStringList paths = mRestoresetViewController ? mRestoresetViewController->restoreFiles() : QStringList();
    if (paths.isEmpty()) {
        alert(QStringLiteral("Please select a file/folder that you wish to putback."));
        return;
    }
    // The call also fills mPutBackLog. The request is only prepared here; the move begins with
    // moveFilesToOriginalLocation() below.
    ZarnMoveToOriginalController *request = TrashViewCommon::startPutBack(this, this, paths, mPutBackLog);
    mPutBackCount = paths.size();
    // Stored before the move starts, because the answers are accepted only from the request held
    // here.
    mPutBackRequest = request;
    setTrashCommandsEnabled(false);
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Inprogress"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
    request->moveFilesToOriginalLocation();
    setOperationName(HCLocalizedString(QStringLiteral("Moving...")));
    startAnimation();
}

void TrashDeduplicationViewController::deleteFileFromTreeView(const QString &path)
{
    if (mTree)
        mTree->deleteNodeFromTreeWithPath(path);
}

void TrashDeduplicationViewController::endPutBack()
{
    // Deleted later, since this runs inside the request's own callback. Clearing the pointer
    // afterwards ends the command and makes any further answer of that request be ignored.
    if (mPutBackRequest)
        mPutBackRequest->deleteLater();
    mPutBackRequest = nullptr;
    stopAnimation();
    if (!mListings.isEmpty())
        startAnimation();
    setTrashCommandsEnabled(true);
    emit putBackEnded();
}

void TrashDeduplicationViewController::MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *controller,
                                                                                  const QVariantMap &output)
{
    // An answer from a request that is no longer the current one is dropped, so it cannot write
    // into the log of a later put back.
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    setOperationName(QString());
    const bool newDatabase = User::sharedUser()->isNewDBZarnUser();
    QStringList reported;
    QStringList paths;
    // The tree and the set know items by paths without device, so each reported one is converted:
    // "/D1/a/b" loses its slash, splits into "D1", "a", "b" and without the first part becomes
    // "a/b". For a new-database account "/a/b" gives "a/b" directly. The unchanged form is kept
    // for recordMoved().
    for (const QVariant &value : output) {
        const QString raw = value.toString();
        reported.append(raw);
        // "/<device>/a/b" names the tree's "a/b"; new-database accounts have no device part.
        QStringList parts = raw.mid(1).split(QLatin1Char('/'));
        if (!newDatabase && !parts.isEmpty())
            parts.removeFirst();
        const QString path = TextFormat::standardizedPath(parts.join(QLatin1Char('/')));
        TrashViewCommon::logMoved(*mPutBackLog, path);
        paths.append(path);
        deleteFileFromTreeView(path);
    }
    const qsizetype count = reported.size();
    if (count > 0) {
        TrashViewCommon::recordMoved(reported);
        // The nodes' removal has saved the set already: only what is still
        // in it goes (the panel clears the whole set when the counts agree).
        if (mRestoresetViewController) {
            const QStringList set = mRestoresetViewController->restoreFiles();
            QStringList left;
            for (const QString &path : std::as_const(paths)) {
                // If the set still holds "x" and "a/b", and "a/b" and "c" were moved, only "a/b"
                // is passed on; "x" stays chosen.
                if (set.contains(path))
                    left.append(path);
            }
            if (!left.isEmpty())
                mRestoresetViewController->removeContentsFromRestoreSetWithDetails(left);
        }
    }
    // One reload after the loop shows the removal of all the nodes together. An answer without
    // items comes here as well and ends its log with a count of 0.
    reloadData();
    mPutBackLog->end(session(), TrashViewCommon::putBackEnding(count));
    HCLogger::logAppInterfaceTrace(QStringLiteral("Moved successfully"));
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Success"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
    endPutBack();
}

// Nothing is taken from the tree or the set, so the user can try the same choice again. The count
// recorded is 0.
void TrashDeduplicationViewController::MoveToOriginalDidFailWithError(const QString &error,
                                                                      ZarnMoveToOriginalController *controller)
{
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    mPutBackLog->fail(session(), TrashViewCommon::putBackEnding(0), error);
    setOperationName(QString());
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Failed"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
    endPutBack();
    // The signal goes out after the put back has ended, and the user is taken back to the restore
    // view, as the trash cannot be worked with until the key is right.
    if (error.toLower().contains(QLatin1String("encryption verification failed"))) {
        emit ShowAlertForEncryptionVerificationRequested();
        switchBackToRestoreView();
    }
}

void TrashDeduplicationViewController::MoveToOriginalDidCancel(ZarnMoveToOriginalController *controller)
{
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    // The choice is kept after a cancel too, and the log is closed as cancelled with a count of 0.
    mPutBackLog->endCancelled(session(), TrashViewCommon::putBackEnding(0));
    endPutBack();
}

// The mark makes the version view treat its file as one from the deduplicated trash, matching the
// request made in showVersionHistory(). Passing null is allowed and skips the mark.
void TrashDeduplicationViewController::setVersionView(VersionViewController *controller)
{
    linkVersionView(controller);
    if (controller)
        controller->setIsDedupTrash(true);
}
