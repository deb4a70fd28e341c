/*
 * Runs the selective-sync window: it loads the saved states, builds the outline, lists folders as
 * they are opened and writes the states back on Save. initializers() has to run first, as it makes
 * the tree, the view and the model and starts the top listing. A listing ends in a callback, which
 * finds its folder again by path, has mStates turn the rows into nodes and hands them to the
 * model. Clicks change mTree and mStates; an existing map file stays untouched until Save, so it
 * serves to undo them.
 */
#include "sync/SelectiveSyncViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/rules/AlertPanelRules.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/AccountFiles.h"
#include "session/FormConnection.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "storage/rest/SyncRESTListingController.h"
#include "sync/SelectiveSyncTreeModel.h"
#include "sync/SyncStateFiles.h"
#include "ui/CustomNSTableColumn.h"
#include "ui/ImageAndTextCell.h"
#include "ui/OVNamedColors.h"
#include "ui/TransientMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

const QString SelectiveSyncViewController::kLoading = QStringLiteral("Loading...");
const QString SelectiveSyncViewController::kListingFailed = QStringLiteral("Unable to retrieve the contents. Try again.");
const QString SelectiveSyncViewController::kSavePrompt = QStringLiteral(
    "Unchecked folder(s) will be removed from this computer’s Cloud Drive folder. They will still be available on "
    "the web and other linked devices. Do you wish to continue?");

namespace {

const QString kRefresh = QStringLiteral("Refresh");
const QString kViewOnWeb = QStringLiteral("View on web");
const QString kOpenFolder = QStringLiteral("Open folder");

// The name column tells its table delegate which row it is drawing: in a
// tree a row number alone names no row.
class NameColumn : public CustomNSTableColumn {
public:
    using CustomNSTableColumn::CustomNSTableColumn;
    // The cell last painted or measured; meaningful just while one of the two methods below runs.
    QModelIndex current;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The delegate methods are const, hence the cast. The index is noted before the base class
        // runs, because tableColumnInTableViewDataCellForRow() reads it.
        const_cast<NameColumn *>(this)->current = index;
        CustomNSTableColumn::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const_cast<NameColumn *>(this)->current = index;
        return CustomNSTableColumn::sizeHint(option, index);
    }
};

QString applicationFullName()
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

} // namespace

SelectiveSyncViewController::SelectiveSyncViewController(QWidget *parentWindow, QObject *parent)
    : OVViewController(QStringLiteral("SelectiveSync"), parent)
    , mParentWindow(parentWindow)
{
}

SelectiveSyncViewController::~SelectiveSyncViewController()
{
    // No listing or token reply may reach a controller that is going.
    for (SyncRESTListingController *listing : std::as_const(mListings)) {
        // The delegate is cleared before the cancel, so that cancelling cannot call back into an
        // object half destroyed.
        listing->setDelegate(nullptr);
        listing->cancelListing();
    }
    if (mTokenConnection)
        mTokenConnection->deleteLater();
    // The window is a child of the main window: it goes with its controller,
    // before the tree its outline shows.
    if (isViewLoaded())
        delete view();
}

// --- Opening ---

void SelectiveSyncViewController::initializers()
{
    // The entries must be there before the first listing ends: addListedRows() compares the rows
    // with them and would otherwise record saved folders as new.
    mStates.loadFromMap(readOrCreateMap());
    mTree = std::make_unique<SyncTreeViewController>();
    mTree->setDelegate(this);
    mTree->setDummyNodeWithMessage(kLoading);
    // Called for its effect: loadView() makes the outline, the labels and the two icons used
    // further down.
    view();
    mModel = new SelectiveSyncTreeModel(*mTree, this);
    mModel->isPlaceholder = [this](const SyncTreeViewNode *node) { return isPlaceholder(node); };
    mModel->onToggle = [this](SyncTreeViewNode *node) { toggleCheckBoxState(node); };
    mModel->beforeCheckState = [this](SyncTreeViewNode *node) {
        // A folder without an entry takes its parent's definite state.
        SyncTreeViewNode *parent = node->parentNode();
        if (!parent || mStates.hasEntry(node->fullPath()))
            return;
        // A mixed parent gives no answer, so the box stays. This changes the box alone and adds no
        // entry.
        if (parent->checkState() == 0 || parent->checkState() == 1)
            node->setCheckBoxState(parent->checkState());
    };
    mModel->folderIcon = mFolderIcon;
    mModel->fileIcon = mFileIcon;
    // The root is there before the listing starts: a listing refused at
    // once still finds its folder.
    mModel->resetWith([this] { buildRoot(); });
    startAuthListing(QStringLiteral("/"));
    // The model gets its root before the outline is attached, so the view's first look already
    // finds the "Loading..." row.
    mOutline->setModel(mModel);
    // "Loading..." rows are drawn by a plain cell; the others show their icon.
    mCell = new QStyledItemDelegate(this);
    auto *column = new NameColumn(mOutline, new ImageAndTextCell(this), this);
    column->setTableDelegate(this);
    mNameColumn = column;
    mOutline->setItemDelegateForColumn(SelectiveSyncTreeModel::NameColumn, mNameColumn);
    QHeaderView *header = mOutline->header();
    // The version column takes the spare width through its own resize mode; the other four keep
    // the widths given here.
    header->setStretchLastSection(false);
    header->resizeSection(SelectiveSyncTreeModel::CheckColumn, 70);
    header->resizeSection(SelectiveSyncTreeModel::NameColumn, 260);
    header->resizeSection(SelectiveSyncTreeModel::SizeColumn, 70);
    header->resizeSection(SelectiveSyncTreeModel::DateColumn, 130);
    header->setSectionResizeMode(SelectiveSyncTreeModel::VersionColumn, QHeaderView::Stretch);
}

QWidget *SelectiveSyncViewController::loadView()
{
    // A window of its own that still belongs to the main window as a child, which is why the
    // destructor deletes it explicitly.
    auto *window = new QWidget(mParentWindow, Qt::Window);
    window->setObjectName(QStringLiteral("SelectiveSync"));
    window->setWindowTitle(QStringLiteral("Selective Sync"));
    window->resize(640, 420);
    // Lets eventFilter() see the close event of the window.
    window->installEventFilter(this);

    auto *layout = new QVBoxLayout(window);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(window);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    header->addWidget(icon);
    auto *heading = new QLabel(QStringLiteral("Choose the folders of your Cloud Drive to keep on this computer."),
                               window);
    heading->setWordWrap(true);
    header->addWidget(heading, 1);
    layout->addLayout(header);

    mFolderIcon = window->style()->standardIcon(QStyle::SP_DirIcon);
    mFileIcon = window->style()->standardIcon(QStyle::SP_FileIcon);

    mOutline = new QTreeView(window);
    mOutline->setObjectName(QStringLiteral("mOutlineView"));
    mOutline->setAccessibleName(QStringLiteral("Cloud Drive folders"));
    // This rules out text editing but not the boxes, whose clicks the delegate sends straight to
    // setData().
    mOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // expandeNode() handles the double click; with the built-in handling on as well, the folder
    // would be opened and closed by one click.
    mOutline->setExpandsOnDoubleClick(false);
    mOutline->setContextMenuPolicy(Qt::CustomContextMenu);
    mOutline->setUniformRowHeights(true);
    mOutline->setIconSize(QSize(16, 16));
    layout->addWidget(mOutline, 1);

    mEmptyLabel = new QLabel(QStringLiteral("There are no folders in your Cloud Drive."), window);
    mEmptyLabel->setAlignment(Qt::AlignCenter);
    mEmptyLabel->hide();
    layout->addWidget(mEmptyLabel);
    mErrorLabel = new QLabel(window);
    mErrorLabel->setObjectName(QStringLiteral("mErrMessage"));
    layout->addWidget(mErrorLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    mCancelButton = new QPushButton(QStringLiteral("Cancel"), window);
    mOkButton = new QPushButton(QStringLiteral("Save"), window);
    for (QPushButton *button : {mCancelButton, mOkButton}) {
        button->setFont(QFont(QStringLiteral("Helvetica"), 12));
        buttons->addWidget(button);
    }
    // Stays off until the first click on a box.
    mOkButton->setEnabled(false);
    layout->addLayout(buttons);

    connect(mOkButton, &QPushButton::clicked, this, [this] { okBtnAction(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelBtnAction(); });
    // The model does not exist yet when this is connected; mModel is read when the signal fires.
    connect(mOutline, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { outlineViewItemDidExpand(mModel->nodeOf(index)); });
    connect(mOutline, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        mOutline->setCurrentIndex(index);
        expandeNode(mModel->nodeOf(index));
    });
    connect(mOutline, &QTreeView::customContextMenuRequested, this, &SelectiveSyncViewController::showContextMenu);
    // The notification just sets a flag; nothing is listed or redrawn at this point.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this, [this](const QString &name) {
                if (name == HCLocalizedString(QStringLiteral("updateSelectiveSyncUI")))
                    mShouldRefreshSWindow = true;
            });
    return window;
}

void SelectiveSyncViewController::buildRoot()
{
    // The set holds bare pointers into the old tree and must not outlive its nodes.
    mDummyNodeSet.clear();
    mTree->setRootNodeWithPath(QStringLiteral("/"));
    putPlaceholderUnder(mTree->mRootItem());
    // For the model this flag means "already listed", and the placeholder is no listing.
    mTree->mRootItem()->setIsExpanded(false);
}

void SelectiveSyncViewController::themeChanged()
{
    if (!isViewLoaded())
        return;
    // One light look from the named colours.
    const auto named = [](const char *name) { return OVNamedColors::color(QString::fromLatin1(name)).name(); };
    // The selectors with "#" match the object names given in loadView(); a renamed widget would
    // lose its style.
    view()->setStyleSheet(
        QStringLiteral("#SelectiveSync { background-color: %1; }"
                       "QPushButton { background-color: %2; color: white; border-radius: 2px; padding: 4px 14px; }"
                       "QPushButton:pressed { background-color: %3; }"
                       "QPushButton:disabled { background-color: %4; }"
                       "#mErrMessage { color: rgb(200, 30, 30); }"
                       "QTreeView::item { min-height: 22px; }")
            .arg(named("BGColor"), named("PrimaryButtonsColor"), named("PrimaryAlternateButtonsColor"),
                 named("ViewLogAlternateBGC")));
}

QString SelectiveSyncViewController::mapPath() const
{
    // Empty without a session; callers have to reckon with that.
    return session() ? AccountFiles::of(session()).pathOf(int(ApplicationFile::SelectiveSyncFilePath)) : QString();
}

QVariantMap SelectiveSyncViewController::readOrCreateMap() const
{
    const QString path = mapPath();
    // The first use leaves an empty map on disk. Without a path there is nothing to create.
    if (!path.isEmpty() && !QFileInfo::exists(path))
        SelectiveSyncStateList::writeMap(path, {});
    return SelectiveSyncStateList::readMap(path);
}

// --- Listings ---

bool SelectiveSyncViewController::treeWideListingRunning() const
{
    return mTreeWideListing && mTreeWideListing->isRunning();
}

void SelectiveSyncViewController::startAuthListing(const QString &path)
{
    // A running listing of the whole tree is left to finish instead of being started again.
    if (treeWideListingRunning())
        return;
    // The listings of single folders are dropped, as the tree they would fill is about to be
    // filled from the top.
    cancelAllListings();
    auto *listing = new SyncRESTListingController(this);
    mTreeWideListing = listing;
    setUpAndStart(listing, path);
}

void SelectiveSyncViewController::startParallelAuthList(const QString &path)
{
    // Cancels nothing, so several opened folders can be listed side by side.
    setUpAndStart(new SyncRESTListingController(this), path);
}

void SelectiveSyncViewController::setUpAndStart(SyncRESTListingController *listing, const QString &path)
{
    // Entered before the start, because a listing refused at once already calls back, and forget()
    // then takes it out again.
    mListings.append(listing);
    // The service is asked for the folder without its leading "/".
    listing->setPathRoot(path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
    listing->setDelegate(this);
    listing->setFilter(true);
    listing->setFilterToUrlType(SelectiveSyncStateList::kOutOfBox, QStringLiteral("D"));
    listing->startListing();
}

QString SelectiveSyncViewController::listedFolder(const SyncRESTListingController *listing)
{
    const QString root = listing->rootPath();
    // Puts back the slash cut off in setUpAndStart(): "A/B" gives "/A/B" and an empty root gives
    // "/", the form in which the tree is searched.
    return root.startsWith(QLatin1Char('/')) ? root : QLatin1Char('/') + root;
}

void SelectiveSyncViewController::cancelAllListings()
{
    // The loop runs over a copy and the member is emptied first, so a callback during the cancel
    // cannot disturb the iteration.
    const QList<SyncRESTListingController *> listings = mListings;
    mListings.clear();
    for (SyncRESTListingController *listing : listings) {
        // Here the delegate stays set during the cancel, unlike in the destructor, so a
        // cancellation can still be traced.
        listing->cancelListing();
        listing->setDelegate(nullptr);
        listing->deleteLater();
    }
}

void SelectiveSyncViewController::forget(SyncRESTListingController *listing)
{
    mListings.removeAll(listing);
    listing->setDelegate(nullptr);
    // Called from the listing's own callbacks, so it must not be deleted on the spot. The callers
    // go on reading its path and rows until control returns to the event loop.
    listing->deleteLater();
}

void SelectiveSyncViewController::fileListingDidStart(SyncRESTListingController *)
{
    trace(QStringLiteral("fileListingDidStart"));
    // A new start clears the failure that checkForRefresh() looks at.
    mListingFailed = false;
    if (mErrorLabel)
        mErrorLabel->clear();
}

void SelectiveSyncViewController::fileListingDidFinishSuccessfully(SyncRESTListingController *listing)
{
    trace(QStringLiteral("fileListingDidFinishSuccessfully"));
    mErrorLabel->clear();
    forget(listing);
    // Looked up by path and not by a kept pointer, since the nodes may have been replaced while
    // the listing ran.
    SyncTreeViewNode *parent = mTree ? mTree->getNodeForPath(listedFolder(listing)) : nullptr;
    if (!parent) {
        // Its folder was refreshed or the tree rebuilt meanwhile.
        trace(QStringLiteral("Selective sync: the listing of a folder no longer shown ended"));
        return;
    }
    // Marks the folder as listed, so hasChildren() goes by its real rows and an empty folder loses
    // its expand mark.
    parent->setIsExpanded(true);
    // Rows below a sub-folder come named without the leading "/".
    QVariantList rows = listing->fileList();
    for (QVariant &row : rows) {
        QVariantMap fields = row.toMap();
        const QString name = fields.value(QStringLiteral("FileName")).toString();
        // "A/B" becomes "/A/B"; without the slash addListedRows() would not find the parent's
        // prefix and would leave the row out.
        if (!name.startsWith(QLatin1Char('/')))
            fields.insert(QStringLiteral("FileName"), QLatin1Char('/') + name);
        // The map is a copy, so the changed fields have to be stored back into the row.
        row = fields;
    }
    SyncTreeViewNode::Children nodes =
        mStates.addListedRows(*mTree, parent, rows, [this](const QString &line) { trace(line); });
    // Must come before the replacement, which destroys the placeholder nodes.
    forgetPlaceholdersUnder(parent);
    mModel->replaceChildren(parent, std::move(nodes));
    // Adding the nodes can change what boxes elsewhere show, so the whole outline is told.
    reloadData();
    updateEmptyLabel();
}

void SelectiveSyncViewController::fileListingDidFailWithError(const QString &error, SyncRESTListingController *listing)
{
    forget(listing);
    SyncTreeViewNode *parent = mTree ? mTree->getNodeForPath(listedFolder(listing)) : nullptr;
    if (!parent) {
        trace(QStringLiteral("Selective sync: the failed listing of a folder no longer shown changes nothing"));
        return;
    }
    forgetPlaceholdersUnder(parent);
    // Takes away the "Loading..." row. The folder then counts as listed and empty, and a refresh
    // of it lists it again.
    mModel->replaceChildren(parent, {});
    parent->setIsExpanded(true);
    reloadData();
    mListingFailed = true;
    trace(QStringLiteral("Failed to fetch the details becoz of %1").arg(error));
    // Unsaved clicks are dropped with the window if it is showing; a hidden window keeps its
    // states.
    if (view()->isVisible()) {
        hideWindow();
        ResetChanges();
    }
    // The message waits for the user, so it comes last, when tree, flag and window are settled.
    if (session())
        session()->askUserWithTitle(kListingFailed, applicationFullName(), {QStringLiteral("OK")});
}

void SelectiveSyncViewController::fileListingDidCancel(SyncRESTListingController *)
{
    // Nothing to tidy up here: cancelAllListings() has already taken the listing out and deletes
    // it.
    trace(QStringLiteral("fileListingDidCancel"));
}

void SelectiveSyncViewController::updateEmptyLabel()
{
    const SyncTreeViewNode *root = mTree ? mTree->mRootItem() : nullptr;
    // A placeholder counts as a child, so the label stays hidden while the top listing runs.
    const bool empty = root && (!root->getChildren() || root->getChildren()->empty());
    mEmptyLabel->setVisible(empty);
}

// --- The outline ---

void SelectiveSyncViewController::reloadData()
{
    // Covers changed boxes only; rows that come or go are announced by replaceChildren() or a
    // reset.
    if (mModel)
        mModel->statesChanged();
}

QAbstractItemDelegate *SelectiveSyncViewController::tableColumnInTableViewDataCellForRow(CustomNSTableColumn *column,
                                                                                         QAbstractItemView *, int)
{
    auto *name = dynamic_cast<NameColumn *>(column);
    if (!name || !mModel)
        return nullptr;
    // The row number passed in is not used; the index noted by the column names the row even
    // inside a sub-folder. Null means no special cell.
    return isPlaceholder(mModel->nodeOf(name->current)) ? mCell : nullptr;
}

void SelectiveSyncViewController::putPlaceholderUnder(SyncTreeViewNode *node)
{
    // Unlike a listed node it is made without the tree's path table.
    auto placeholder = std::make_unique<SyncTreeViewNode>(kLoading, node, -1, false, QString(), QString(), QString(),
                                                          nullptr);
    // The address is noted before the pointer is moved away; it is the one mark by which
    // isPlaceholder rows are told apart.
    mDummyNodeSet.insert(placeholder.get());
    SyncTreeViewNode::Children children;
    children.push_back(std::move(placeholder));
    // Saved and put back, so that setting the children cannot alter whether the folder counts as
    // listed.
    const bool expanded = node->isExpanded();
    // The root has no valid index and takes the second branch, which is right inside the reset
    // that wraps buildRoot().
    if (mModel && mModel->indexOf(node).isValid())
        mModel->replaceChildren(node, std::move(children));
    else
        node->setChildren(std::move(children));
    node->setIsExpanded(expanded);
}

void SelectiveSyncViewController::forgetPlaceholdersUnder(const SyncTreeViewNode *node)
{
    if (const SyncTreeViewNode::Children *children = node->getChildren()) {
        for (const auto &child : *children)
            mDummyNodeSet.remove(child.get());
    }
}

void SelectiveSyncViewController::outlineViewItemDidExpand(SyncTreeViewNode *node)
{
    // While the whole tree is being listed no folder starts a listing of its own.
    if (!node || isPlaceholder(node) || node->isAFile() || treeWideListingRunning())
        return;
    // Opening a folder can lead here twice, by the outline's signal and by a direct call. The
    // second call finds the placeholder set by the first and stops, so one listing is started.
    if (node->getChildren() && !node->getChildren()->empty())
        return;
    putPlaceholderUnder(node);
    startParallelAuthList(node->fullPath());
}

void SelectiveSyncViewController::expandeNode(SyncTreeViewNode *node)
{
    const QModelIndex index = mModel ? mModel->indexOf(node) : QModelIndex();
    // The root, null and nodes no longer in the tree have no row to open.
    if (!index.isValid())
        return;
    if (mOutline->isExpanded(index)) {
        mOutline->collapse(index);
        // The folders below are closed too, so that opening this one again shows just its first
        // level.
        const std::function<void(const QModelIndex &)> collapseBelow = [&](const QModelIndex &parent) {
            for (int row = 0; row < mModel->rowCount(parent); ++row) {
                const QModelIndex child = mModel->index(row, 0, parent);
                mOutline->collapse(child);
                collapseBelow(child);
            }
        };
        collapseBelow(index);
    } else {
        mOutline->expand(index);
        outlineViewItemDidExpand(node);
    }
}

void SelectiveSyncViewController::toggleCheckBoxState(SyncTreeViewNode *node)
{
    if (!node || isPlaceholder(node) || !mTree)
        return;
    // The tree goes first, since the line after it reads the new state from the node.
    mTree->toggleCheckboxStateforNode(node);
    mStates.toggleItemState(node, node->checkState() == 1 ? SelectiveSyncStateList::kChecked
                                                          : SelectiveSyncStateList::kUnchecked);
    // Stays enabled even if a second click restores the old state; okBtnAction() then finds no
    // difference and just hides the window.
    mOkButton->setEnabled(true);
    reloadData();
}

// --- Save, cancel, close ---

void SelectiveSyncViewController::okBtnAction()
{
    // Read from the file at this moment, so the comparison is with what is saved now and not with
    // what was loaded at the start.
    const QVariantMap map = SelectiveSyncStateList::readMap(mapPath());
    if (mStates.savePromptDue(map)) {
        // Without a session nobody can be asked, and the answer counts as "No": nothing is
        // written.
        const qint64 answer = session() ? session()->askUserWithTitle(kSavePrompt, applicationFullName(),
                                                                      {QStringLiteral("Yes"), QStringLiteral("No")})
                                        : AlertAnswer::kSecondButton;
        if (answer == AlertAnswer::kFirstButton) {
            SaveSelectiveSyncChanges();
            mOkButton->setEnabled(false);
        }
        // "No" keeps the changes in the window for its next showing.
        hideWindow();
        return;
    }
    // Changes that take no folder away, such as "0" turned into "1", are saved without a question.
    if (mStates.differsFrom(map)) {
        SaveSelectiveSyncChanges();
        mOkButton->setEnabled(false);
        return;
    }
    hideWindow();
}

void SelectiveSyncViewController::SaveSelectiveSyncChanges()
{
    hideWindow();
    if (!SelectiveSyncStateList::writeMap(mapPath(), mStates.toMap())) {
        trace(QStringLiteral("Selective sync: could not save the selective sync map"));
        // Leaves before the notification, so listeners are not told of a change that did not reach
        // the file. The states in memory stay.
        return;
    }
    SessionValues::postNotification(HCLocalizedString(QStringLiteral("selectiveSyncPlistDidChange")));
}

void SelectiveSyncViewController::cancelBtnAction()
{
    hideWindow();
    // The window is hidden first, so the boxes are not seen jumping back.
    ResetChanges();
}

void SelectiveSyncViewController::closeSSWindow()
{
    hideWindow();
    ResetChanges();
    mOkButton->setEnabled(false);
}

void SelectiveSyncViewController::closebuttonPressed()
{
    closeSSWindow();
}

void SelectiveSyncViewController::hideWindow()
{
    // Asks first, so that hiding does not build a view.
    if (isViewLoaded())
        view()->hide();
}

bool SelectiveSyncViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own close button.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Close && event->spontaneous()) {
        closebuttonPressed();
        // False lets the close go on, which hides the window; it is not deleted.
        return false;
    }
    return OVViewController::eventFilter(watched, event);
}

void SelectiveSyncViewController::ResetChanges()
{
    if (!mTree)
        return;
    // The saved file is the reference, and the outline is redrawn just when a box or an entry
    // differed.
    if (mStates.resetChanges(SelectiveSyncStateList::readMap(mapPath()), *mTree))
        reloadData();
}

// --- Refreshing ---

void SelectiveSyncViewController::CheckForChangesInTree()
{
    // Keeps the present tree and the unsaved states, unlike refresh(); the top rows are replaced
    // once the new listing ends.
    cancelAllListings();
    startAuthListing(QStringLiteral("/"));
}

void SelectiveSyncViewController::checkForRefresh()
{
    if (mListingFailed)
        refresh();
}

void SelectiveSyncViewController::refresh()
{
    // Unsaved clicks are lost here, as the list is filled from the file again.
    mStates.loadFromMap(readOrCreateMap());
    cancelAllListings();
    mEmptyLabel->hide();
    // The nodes go inside a reset because the outline's indexes point at them.
    mModel->resetWith([this] {
        mTree->clearAllNodes();
        mDummyNodeSet.clear();
    });
    // The root is there before the listing starts: a listing refused at
    // once still finds its folder.
    mModel->resetWith([this] { buildRoot(); });
    startAuthListing(QStringLiteral("/"));
}

void SelectiveSyncViewController::refreshSelectedNode(SyncTreeViewNode *clicked)
{
    // Null means the space below the rows: the whole tree is rebuilt, but the states in mStates
    // stay, unlike in refresh().
    if (!clicked) {
        cancelAllListings();
        mModel->resetWith([this] {
            mTree->clearAllNodes();
            mDummyNodeSet.clear();
        });
        mModel->resetWith([this] { buildRoot(); });
        startAuthListing(QStringLiteral("/"));
        return;
    }
    if (isPlaceholder(clicked) || clicked->isAFile())
        return;
    const QModelIndex index = mModel->indexOf(clicked);
    // Not listed yet, so opening it is enough to fetch its rows.
    if (!clicked->isExpanded()) {
        mOutline->expand(index);
        outlineViewItemDidExpand(clicked);
        return;
    }
    // The folder's subtree goes, whole components only: a sibling whose
    // name merely begins the same stays. Listings below it keep running;
    // their endings find no node.
    forgetPlaceholdersUnder(clicked);
    putPlaceholderUnder(clicked);
    const QString path = clicked->fullPath();
    SyncTreeMapTable &table = mTree->mMapTable();
    for (auto it = table.begin(); it != table.end();) {
        if (SelectiveSyncStateList::isBelow(it.key(), path))
            it = table.erase(it);
        else
            ++it;
    }
    // The new rows may have left the folder closed. Its placeholder keeps the signal sent here
    // from starting a listing beside the one below.
    mOutline->expand(index);
    reloadData();
    startParallelAuthList(path);
}

// --- The context menu ---

bool SelectiveSyncViewController::validateMenuItem(const QString &title, SyncTreeViewNode *clicked) const
{
    // Space without a row, and the "Loading..." row, offer just the refresh.
    if (!clicked || isPlaceholder(clicked))
        return title == kRefresh;
    if (title == kOpenFolder)
        return !localFolderFor(clicked).isEmpty();
    return title == kViewOnWeb || title == kRefresh;
}

void SelectiveSyncViewController::showContextMenu(const QPoint &point)
{
    // A persistent index follows its row when others come or go and turns invalid when the row
    // itself is removed.
    const QPersistentModelIndex row(mOutline->indexAt(point));
    auto *menu = new TransientMenu(mOutline);
    for (const QString &title : {kRefresh, kViewOnWeb, kOpenFolder}) {
        QAction *action = menu->addAction(title);
        action->setEnabled(validateMenuItem(title, mModel->nodeOf(row)));
        // The item acts on the row the menu opened for, however it is
        // chosen; a row gone meanwhile is not taken for the space below
        // the rows.
        connect(action, &QAction::triggered, this, [this, title, row, onRow = row.isValid()] {
            if (onRow && !row.isValid())
                return;
            // Null when the menu was opened beside the rows, which refreshSelectedNode() takes as
            // the whole tree.
            SyncTreeViewNode *clicked = mModel->nodeOf(row);
            if (title == kRefresh)
                refreshSelectedNode(clicked);
            else if (title == kViewOnWeb)
                BrowseWebsite(clicked);
            else if (title == kOpenFolder)
                openFolder(clicked);
        });
    }
    // popup() returns at once, so the rows can change while the menu is open. The point is in
    // viewport coordinates.
    menu->popup(mOutline->viewport()->mapToGlobal(point));
}

QString SelectiveSyncViewController::syncFolderForUser() const
{
    if (!session())
        return {};
    AccountFiles *files = &AccountFiles::of(session());
    const SyncStateFiles state([files](int number) { return files->pathOf(number); });
    const QString folder =
        state.read(SyncStateFiles::FolderMap).value(User::sharedUser()->UserName().toLower()).toString();
    if (folder.isEmpty())
        return {};
    // Ends in one "/" so that a remote path without its leading slash can be appended directly.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString SelectiveSyncViewController::localFolderFor(const SyncTreeViewNode *node) const
{
    const QString base = syncFolderForUser();
    if (base.isEmpty() || !node)
        return {};
    // With a base of "/data/Drive/" the remote path "/A/B" gives "/data/Drive/A/B".
    const QFileInfo folder(base + node->fullPath().mid(1));
    // Links are resolved on both sides, so the comparison is between real places; a path that does
    // not exist resolves to an empty string.
    const QString root = QFileInfo(base).canonicalFilePath();
    const QString canonical = folder.canonicalFilePath();
    // The slash after the root keeps "/data/Drive2" from passing as part of "/data/Drive". A link
    // that leads out of the sync folder gives an empty result too.
    if (root.isEmpty() || !folder.isDir() || !canonical.startsWith(root + QLatin1Char('/')))
        return {};
    return canonical;
}

void SelectiveSyncViewController::openFolder(SyncTreeViewNode *clicked)
{
    const QString folder = localFolderFor(clicked);
    if (folder.isEmpty() || !session())
        return;
    session()->openPage(QUrl::fromLocalFile(folder));
}

void SelectiveSyncViewController::BrowseWebsite(SyncTreeViewNode *clicked)
{
    if (!clicked || isPlaceholder(clicked))
        return;
    User *user = User::sharedUser();
    webAcess(user->UserName(), user->Password(), clicked->fullPath());
}

// --- Web access ---

void SelectiveSyncViewController::webAcess(const QString &user, const QString &password, const QString &path)
{
    // The window takes input while the proxy check waits; a second click
    // meanwhile starts nothing, and the window's close ends the wait.
    switch (mWebAccessGate.ask(this, view()->window())) {
    // These two end silently, while a closed gate is traced and reported to the user.
    case ProxyGate::Answer::Busy:
    case ProxyGate::Answer::Gone:
        return;
    case ProxyGate::Answer::Closed:
        trace(QStringLiteral("Proxy Failure:Failed to get token while accessing web"));
        if (session())
            session()->askUser(mWebAccessGate.closedText(), {QStringLiteral("OK")});
        return;
    case ProxyGate::Answer::Open:
        break;
    }
    // Name and password go into the form body, so the address built below carries neither.
    const QByteArray body = URLRequest::formBody({{QStringLiteral("uid"), user},
                                                  {QStringLiteral("pwd"), password},
                                                  {QStringLiteral("op_type"), QStringLiteral("browseFolder")},
                                                  {QStringLiteral("folderPaths"), path},
                                                  {QStringLiteral("from"), QStringLiteral("sync")}});
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // Trailing slashes are removed because the path added next starts with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/orvane/desktop/getToken"));
    // A newer request replaces an unanswered one; should the old one still answer, the pointer
    // comparison in the callbacks passes over it.
    if (mTokenConnection)
        mTokenConnection->deleteLater();
    mTokenConnection = ::startFormConnection(url, url, body, QString(), this, this);
}

void SelectiveSyncViewController::ConnectionDidReceivedDataConnection(const QByteArray &data,
                                                                      ScriptURLConnection *connection)
{
    // Just the current request may open a page; a replaced connection is merely deleted.
    if (connection && connection == mTokenConnection) {
        mTokenConnection = nullptr;
        const QString token = HCUtility::tokenOfTokenReply(data);
        // Without a token the page stays empty, which leads to the trace below instead of a
        // browser.
        const QUrl page = token.isEmpty() ? QUrl() : HCUtility::desktopAutoSignInPage(token, true);
        if (page.isEmpty())
            trace(QStringLiteral("Failed to get token while accessing web"));
        else if (session())
            session()->openPage(page);
    }
    // Deferred, since the connection is still in the middle of this call.
    if (connection)
        connection->deleteLater();
}

void SelectiveSyncViewController::connectionFailedWithErrorConnection(const ConnectionError &,
                                                                      ScriptURLConnection *connection)
{
    if (connection && connection == mTokenConnection) {
        mTokenConnection = nullptr;
        // A failure is traced without a message to the user, who can choose the menu item again.
        trace(QStringLiteral("Failed to get token while accessing web"));
    }
    if (connection)
        connection->deleteLater();
}

void SelectiveSyncViewController::trace(const QString &text) const
{
    SessionValues::trace(text);
}
