/*
 * Runs the table of files and folders selected for online backup. Building the view creates the
 * table, its menu and the empty-set notice and starts a timer; each tick, like a direct request,
 * goes through UpdateBackupSetSize(), which has BackupSetRows list the account's files and hands
 * the rows to the model. Totals, full-disk-access controls and the counting state go out as
 * signals, so whoever hosts the view decides how to show them. Sorting, drops and menu choices
 * come back through callbacks wired to the model and the table. The menu and labels are null until
 * the view is built, so methods test for them or call view() first.
 */
#include "backupset/BackupsetViewController.h"

#include "backupset/FileSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/rules/AlertPanelRules.h"
#include "ui/DraggableTableView.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "ui/ImageAndTextCell.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRefreshIntervalMs = 5000;
// A size list written within this many milliseconds counts as fresh.
constexpr qint64 kFreshMs = 5000;

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// A stored user name that is not empty is the whole test; no session is consulted.
bool signedIn()
{
    return !OVSupportFileManager::ovFileManager()->orvaneUserName().isEmpty();
}

} // namespace

// The timer is only set up here; buildView() starts it. The cell value hook can switch the cleanup
// item off while the menu is already open, but never on again: that is left to the next
// aboutToShow. mMenu is tested because the hook may run before the view is built.
BackupsetViewController::BackupsetViewController(QObject *parent)
    : OVViewController(QStringLiteral("BackupsetView"), parent)
{
    mTimer.setInterval(kRefreshIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] { UpdateBackupSetSize(true); });
    wireModel(mModel);
    mModel.setCellValueHook([this] {
        if (mMenu && isSelectiveCleanupHeldBack())
            mMenu->actions().value(SelectiveCleanupItem)->setEnabled(false);
    });
}

// The handlers lead back to this controller whichever model is passed in, and they capture it by
// bare pointer, so a wired model must not call them after the controller is gone.
void BackupsetViewController::wireModel(BackupSetTableModel &model)
{
    model.setEnumeratedMode(&BackupSetRows::isEnumeratedMode);
    model.setMarksUnreadable([this] { return tabSays(&SessionState::isFDAControlsSupported); });
    model.setDropHandlers([this](const QMimeData *data) { return validateDrop(data); },
                          [this](const QMimeData *data) { return acceptDrop(data); });
    model.setSortHandler([this](const QString &key, bool ascending) { tableViewSortDescriptorsDidChange(key, ascending); });
}

// buildMenu() gives the menu no parent, so nothing else in the widget tree frees it.
BackupsetViewController::~BackupsetViewController()
{
    delete mMenu.data();
    delete mPanel.data();
}

// Null when no query is set or the query returns none; callers must test the result, as
// acceptDrop() does.
FileSystemController *BackupsetViewController::treeController() const
{
    return mTreeQuery ? mTreeQuery() : nullptr;
}

// Without a session each question is answered with false. The lock question then reads as unlocked
// and the running-backup question as idle, so phrase new queries so that false is the right answer
// before a session exists.
bool BackupsetViewController::tabSays(bool (SessionState::*query)() const) const
{
    Session *session = this->session();
    return session && (session->state().*query)();
}

QString BackupsetViewController::appTitle() const
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

// With no session nobody is asked and the second button's answer is returned, so put the choice
// that should apply unasked on that button.
qint64 BackupsetViewController::ask(const QString &message, const QStringList &buttons)
{
    Session *session = this->session();
    return session ? session->askUserWithTitle(message, appTitle(), buttons) : AlertAnswer::kSecondButton;
}

// The model has to be set before the header calls below: a resize mode can only be given to a
// section that exists, and the sections come from the model.
void BackupsetViewController::configureTable(DraggableTableView *table, BackupSetTableModel *model)
{
    table->setModel(model);
    table->setDelegate(this);
    // A view does not take ownership of its item delegate; the table as parent is what frees this
    // one.
    table->setItemDelegateForColumn(BackupSetTableModel::FilenameColumn, new ImageAndTextCell(table));
    // Qt sorts by the header's current section as soon as this is switched on, so the model can be
    // asked to sort before loadView() has stored mTable.
    table->setSortingEnabled(true);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(BackupSetTableModel::FilenameColumn, QHeaderView::Stretch);
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DropOnly);
    // A drop counts for the whole table: the drop handlers receive the data but no row, so an
    // indicator between rows would mislead.
    table->setDropIndicatorShown(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is looked up at each right click, so nothing pops up until setTableMenu() has
    // stored it. The point is in viewport coordinates, hence the mapping through the viewport and
    // not the table.
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint &point) {
        if (QMenu *menu = table->property("orvaneMenu").value<QMenu *>())
            menu->popup(table->viewport()->mapToGlobal(point));
    });
    connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { singleClick(index.row()); });
    connect(table, &QAbstractItemView::pressed, this, [this, table](const QModelIndex &index) {
        if (!index.isValid())
            table->clearSelection();
    });
}

// Entries are found by position, with a MenuItem value as the index into actions(). Adding,
// removing or reordering one here means changing that enum to match.
QMenu *BackupsetViewController::buildMenu()
{
    auto *menu = new QMenu;
    menu->addAction(HCLocalizedString(QStringLiteral("Remove Selected")), this, [this] { deleteSeletedItems(); });
    menu->addAction(HCLocalizedString(QStringLiteral("Remove All")), this, [this] { deleteAllItems(); });
    menu->addAction(HCLocalizedString(QStringLiteral("View Exclusions")), this, [this] { ViewExclude(); });
    menu->addAction(HCLocalizedString(QStringLiteral("Selective Archive Cleanup")), this,
                    [this] { SelectiveArchieveCleanup(); });
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The two Remove items are skipped in the enabling step because validateMenuItem() sets
        // them itself, from the session's lock state.
        for (int item = RemoveSelectedItem; item <= SelectiveCleanupItem; ++item) {
            QAction *action = menu->actions().value(item);
            const bool valid = validateMenuItem(static_cast<MenuItem>(item));
            // Decided afresh at each opening: an item disabled at one opening
            // (no row selected, a backup running) comes back at the next.
            if (item != RemoveSelectedItem && item != RemoveAllItem)
                action->setEnabled(valid && !(item == SelectiveCleanupItem && isSelectiveCleanupHeldBack()));
        }
    });
    return menu;
}

// Builds the widgets around whichever model is given. The table is not stored here: the caller has
// to fetch it from the returned view, as loadView() does.
QWidget *BackupsetViewController::buildView(const QString &tableName, const QString &accessibleName,
                                            BackupSetTableModel *model)
{
    auto *view = new QWidget;
    view->setObjectName(nibName());
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new DraggableTableView(view);
    table->setObjectName(tableName);
    table->setAccessibleName(accessibleName);
    configureTable(table, model);
    layout->addWidget(table);
    mMenu = buildMenu();
    mEmptyLabel = new QLabel(view);
    mEmptyLabel->setAlignment(Qt::AlignCenter);
    mEmptyLabel->setWordWrap(true);
    mEmptyLabel->hide();
    layout->addWidget(mEmptyLabel);
    // Kept out of the layout, so it takes no space in the view; displayGuide() hands it to the
    // signal's receiver.
    mImgView1 = new QLabel(view);
    mImgView1->hide();
    emit totalBackupSizeVisibilityRequested(false);
    emit timerInfoButtonHideRequested();
    startBackupSetTimer();
    return view;
}

QWidget *BackupsetViewController::loadView()
{
    QWidget *view = buildView(QStringLiteral("mBackupsetTableView"), tr("Files selected for online backup"), &mModel);
    mTable = view->findChild<DraggableTableView *>();
    emit fileNameDisplayForEnumHideRequested();
    mShowFDAControls = false;
    return view;
}

// --- Refresh ---

void BackupsetViewController::reloadData()
{
    // Repaints what the model already holds and reads no file; new rows arrive through setRows().
    if (mTable)
        mTable->viewport()->update();
}

void BackupsetViewController::reloadBackupsetView()
{
    reloadData();
    refreshView();
}

// Repaints the widget three levels above the view, and does nothing when there are fewer parents
// than that. isViewLoaded() is asked first so that a refresh does not itself bring the view into
// being.
void BackupsetViewController::refreshView()
{
    QWidget *ancestor = isViewLoaded() ? view() : nullptr;
    for (int level = 0; ancestor && level < 3; ++level)
        ancestor = ancestor->parentWidget();
    if (ancestor)
        ancestor->update();
}

void BackupsetViewController::startBackupSetTimer()
{
    mTimer.start();
}

void BackupsetViewController::stopTimer()
{
    mTimer.stop();
}

// A missing list is not stale, so it never causes a refresh to be skipped. A list written 6
// seconds ago is stale, one written 4 seconds ago is not.
bool BackupsetViewController::sizeListIsStale()
{
    const QFileInfo sizes(applicationFile(ApplicationFile::BackupsetSizePath));
    return sizes.exists() && sizes.lastModified().msecsTo(QDateTime::currentDateTime()) > kFreshMs;
}

// Only a timer tick can be skipped. The threshold equals the tick interval, so a stale list was
// roughly already there at the previous tick and has nothing new to show. A path that has vanished
// still forces a refresh: with a list 8 seconds old and one of three paths deleted, this returns
// false. An empty or unreadable set has no missing path and is skipped.
bool BackupsetViewController::skipsRefresh(bool fromTimer) const
{
    if (!fromTimer || !sizeListIsStale())
        return false;
    const QStringList set =
        AccountFiles::of(session()).readSet(applicationFile(ApplicationFile::BackupsetPath)).value_or(QStringList());
    return std::all_of(set.cbegin(), set.cend(), [](const QString &path) { return QFileInfo::exists(path); });
}

void BackupsetViewController::UpdateBackupSetSize(bool fromTimer)
{
    if (!signedIn()) {
        mModel.setRows(BackupSetRows::defaultRows());
        reloadData();
        if (mEmptyLabel)
            mEmptyLabel->hide();
    } else {
        // Runs on ticks that skipsRefresh() would hold back too; the skip covers only the
        // size-list pass.
        refreshCountedRows();
        // An empty set ends the refresh before the full-disk-access tail.
        if (!skipsRefresh(fromTimer) && !refreshOnlineRows())
            return;
    }
    if (passesFDATail() && !HCUtility::isDedupServer())
        emit showFDAControlsRequested(mShowFDAControls);
}

void BackupsetViewController::refreshCountedRows()
{
    if (BackupSetRows::isEnumeratedMode())
        checkForFileCountAndSize();
}

// Returns false only for an empty set, which makes UpdateBackupSetSize() stop. In enumerated mode
// the list is read just for the notice and the unreadable flag; rows and totals come from
// checkForFileCountAndSize() and updateFileCount().
bool BackupsetViewController::refreshOnlineRows()
{
    const bool enumerated = BackupSetRows::isEnumeratedMode();
    if (readsFileStatus() && !HCUtility::isDedupServer()) {
        // Cleared before the listing is read, so an item that has become readable no longer keeps
        // the controls up. The signal is sent at once because an empty set returns before the
        // caller's closing one.
        mShowFDAControls = false;
        emit showFDAControlsRequested(false);
    }
    BackupSetRows::SizeListSource source;
    source.setFile = ApplicationFile::BackupsetPath;
    source.sizeFile = ApplicationFile::BackupsetSizePath;
    source.enumerated = enumerated;
    source.readFileStatus = readsFileStatus();
    source.genericMissingText = !source.readFileStatus;
    const BackupSetRows::Listing listing = BackupSetRows::sizeListRows(AccountFiles::of(session()), source);
    showEmptySetNotice(listing);
    if (listing.empty) {
        mModel.setRows({});
        if (!enumerated)
            emit totalBackupSizeVisibilityRequested(false);
        return false;
    }
    if (listing.unreadable && source.readFileStatus)
        mShowFDAControls = true;
    if (enumerated)
        return true;
    if (listing.total != 0) {
        // The text goes out before the total is made visible, so an earlier figure does not show
        // first.
        emit totalBackupSizeTextRequested(BackupSetRows::totalSizeText(listing.total));
        emit totalBackupSizeVisibilityRequested(true);
    } else {
        showZeroTotal();
    }
    QList<FileSystemNode> rows = listing.rows;
    // This is the default order. A column sort is laid over it by
    // tableViewSortDescriptorsDidChange(), which therefore refreshes before it sorts.
    FileSystemNode::sortNodes(rows, &FileSystemNode::compare);
    mModel.setRows(rows);
    reloadData();
    return true;
}

void BackupsetViewController::showEmptySetNotice(const BackupSetRows::Listing &listing)
{
    if (!mEmptyLabel)
        return;
    // A set file that cannot be read lists nothing, but the saved set is
    // still there: that is what the user needs to hear, not that none is chosen.
    mEmptyLabel->setText(listing.setUnreadable
                             ? BackupSetFileController::unreadSetNotice()
                             : HCLocalizedString(QStringLiteral("No files or folders are selected for backup.")));
    mEmptyLabel->setVisible(listing.empty);
}

// The text is emptied as well as hidden, so an old total cannot reappear when the field is next
// shown.
void BackupsetViewController::showZeroTotal()
{
    emit totalBackupSizeVisibilityRequested(false);
    emit totalBackupSizeTextRequested(QString());
}

void BackupsetViewController::checkForFileCountAndSize()
{
    const BackupSetRows::Listing listing = BackupSetRows::countedRows(AccountFiles::of(session()), {});
    showEmptySetNotice(listing);
    // Must be set before applyCountedRows(), which sends this flag out.
    mShowFDAControls = listing.unreadable;
    applyCountedRows(mModel, listing, true);
}

// While counting is under way the access controls are kept hidden whatever the flag says; the flag
// counts once the listing is complete. With passesFDA false their state is left untouched.
void BackupsetViewController::applyCountedRows(BackupSetTableModel &model, const BackupSetRows::Listing &listing,
                                               bool passesFDA)
{
    emit backupsetEnumerationInProgressRequested(listing.counting);
    if (passesFDA)
        emit showFDAControlsRequested(listing.counting ? false : mShowFDAControls);
    model.setRows(listing.rows);
    reloadData();
}

void BackupsetViewController::updateFileCount(const QVariantMap &details)
{
    if (!BackupSetRows::isEnumeratedMode())
        return;
    // Missing keys give a count of 0 and an empty size. Both values are copied into the queued
    // call, which runs after this method has returned.
    const qint64 count = details.value(QStringLiteral("fileCount")).toLongLong();
    const QString size = details.value(QStringLiteral("fileSize")).toString();
    QPointer<BackupsetViewController> self(this);
    // Show first, then the text; both on the main thread, in this order.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                emit self->totalBackupSizeVisibilityRequested(true);
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [self, count, size] {
            if (self)
                emit self->totalBackupSizeTextRequested(BackupSetRows::totalCountText(count, size));
        },
        Qt::QueuedConnection);
}

void BackupsetViewController::stopScanning()
{
    if (BackupSetRows::isEnumeratedMode())
        emit stopScanningRequested();
}

void BackupsetViewController::displayGuide(bool show)
{
    // view() creates the label as part of building the view.
    if (!mImgView1)
        view();
    if (!show) {
        mImgView1->hide();
        return;
    }
    // The guide is placed but stays hidden.
    mImgView1->setWindowOpacity(1.0);
    mImgView1->hide();
    emit displayGuideRequested(mImgView1);
}

// view() comes first because it creates both the menu and the table. The exclusions entry is
// hidden, not removed, since removing it would shift the positions by which the other entries are
// found.
void BackupsetViewController::setTableMenu()
{
    view();
    const QList<QAction *> actions = mMenu->actions();
    for (int item = 0; item < actions.size(); ++item)
        actions.at(item)->setVisible(item != ViewExcludeItem);
    mTable->setProperty("orvaneMenu", QVariant::fromValue(mMenu.data()));
}

void BackupsetViewController::setControlsStatus(bool enabled)
{
    mControlsEnabled = enabled;
    if (DraggableTableView *table = editedTable())
        table->setEnabled(enabled);
}

// Maps each path to whether it is a file, taken from the rows now in the model and not from the
// set file, so it is as current as the last refresh. Rows with the same path collapse into one
// entry.
QVariantMap BackupsetViewController::getBackupSetContents() const
{
    QVariantMap contents;
    for (const FileSystemNode &row : mModel.rows())
        contents.insert(row.fullPath(), row.isAFile());
    return contents;
}

void BackupsetViewController::singleClick(int row)
{
    if (row < 0 && editedTable())
        editedTable()->clearSelection();
}

void BackupsetViewController::viewWillAppear()
{
    view();
    if (mPanel)
        mPanel->setStyleSheet(QStringLiteral("QDialog { background: palette(window); }"));
    if (mTable)
        mTable->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    reloadData();
    // Repeats the result of the last refresh; nothing is checked again here.
    emit showFDAControlsRequested(mShowFDAControls);
}

// --- Sorting, menu and drops ---

void BackupsetViewController::sortRows(BackupSetTableModel &model, const QString &key, bool ascending)
{
    // Name order serves any key not matched below. The key "fileVersion" selects the size
    // comparators, so ascending on it puts rows in compareSizeAscending order.
    FileSystemNode::Comparator comparator = ascending ? &FileSystemNode::compareNameAscending
                                                      : &FileSystemNode::compareNameDescending;
    if (key == QLatin1String("fileVersion"))
        comparator = ascending ? &FileSystemNode::compareSizeAscending : &FileSystemNode::compareSizeDescending;
    else if (key == QLatin1String("modificationDate"))
        comparator = ascending ? &FileSystemNode::compareDateAscending : &FileSystemNode::compareDateDescending;
    QList<FileSystemNode> rows = model.rows();
    FileSystemNode::sortNodes(rows, comparator);
    model.setRows(rows);
}

// With nothing selected the rows are read afresh and then sorted. With a selection they are only
// re-sorted, and the first selected row is found again by its path because its number changes: a
// path moving from row 4 to row 0 gets row 0 selected. Further selected rows are not restored.
void BackupsetViewController::tableViewSortDescriptorsDidChange(const QString &key, bool ascending)
{
    DraggableTableView *table = editedTable();
    BackupSetTableModel &model = editedModel();
    const QList<int> selected = table ? table->selectedRowIndexes() : QList<int>();
    if (selected.isEmpty()) {
        UpdateBackupSetSize(false);
        sortRows(model, key, ascending);
    } else {
        const QString selectedPath = model.row(selected.first())->fullPath();
        sortRows(model, key, ascending);
        const QList<FileSystemNode> rows = model.rows();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).fullPath() == selectedPath)
                table->selectRow(row);
        }
    }
    reloadData();
}

// Selective cleanup waits while the daemon counts a running backup's set.
bool BackupsetViewController::isSelectiveCleanupHeldBack() const
{
    return tabSays(&SessionState::mBackupRunning) && BackupSetRows::isEnumeratedMode();
}

// The answer depends on the selection alone, not on the item. As a side effect the two Remove
// entries follow the session's lock; a locked session turns those off while this still returns
// true, leaving the other entries available.
bool BackupsetViewController::validateMenuItem(MenuItem item)
{
    DraggableTableView *table = editedTable();
    if (!table || table->selectedRowIndexes().isEmpty())
        return false;
    const bool unlocked = !tabSays(&SessionState::isChangeButtonLocked);
    if (mMenu) {
        mMenu->actions().value(RemoveSelectedItem)->setEnabled(unlocked);
        mMenu->actions().value(RemoveAllItem)->setEnabled(unlocked);
    }
    Q_UNUSED(item);
    return true;
}

// Looks only for the presence of URLs; whether they are local is settled in acceptDrop(). With no
// drag query set, drops are refused.
bool BackupsetViewController::validateDrop(const QMimeData *data) const
{
    if (!data || !data->hasUrls())
        return false;
    return mShouldDragQuery && mShouldDragQuery();
}

bool BackupsetViewController::acceptDrop(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    // Paths are gathered before the tree is touched, so a drop is taken whole or not at all: two
    // local files and one web link add nothing.
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return false;
        paths << url.toLocalFile();
    }
    FileSystemController *tree = treeController();
    if (!tree)
        return false;
    for (const QString &path : std::as_const(paths))
        tree->addPathForBackup(path, true);
    // The added ticks reach the set files as the tree's own drop does; a
    // large set is written off the main thread.
    tree->saveDataToDiskInBackground();
    readBackupSetFromFile();
    return true;
}

// Sends path and is-a-file pairs, the same shape as getBackupSetContents(). With no row selected
// the signal still goes out, carrying an empty map.
void BackupsetViewController::SelectiveArchieveCleanup()
{
    DraggableTableView *table = mTable;
    if (!table)
        return;
    QVariantMap selected;
    for (int row : table->selectedRowIndexes()) {
        if (const FileSystemNode *node = mModel.row(row))
            selected.insert(node->fullPath(), node->isAFile());
    }
    emit SelArchieveCleanupRequested(selected);
}

void BackupsetViewController::ViewExclude()
{
    emit openExcludeSettingsRequested();
}
