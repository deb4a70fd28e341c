/*
 * Drives the search page: it builds the table and its controls, runs a search through one of two
 * engines and restores the rows the user picks. Rows from the engine are turned into nodes by
 * SearchRows and kept in mModel, whose list is changed in place and then refreshed. initializers
 * must run before a search, because it makes the engine that fits the account; mIsLocalSearch then
 * chooses between a backup drive and the online account. Online results come in pages, which are
 * archived so that paging back needs no new query. A restore first writes the chosen rows to disk
 * and is then started through mRemoteView, and the operation handlers at the end put the controls
 * back.
 */
#include "restore/SearchViewController.h"

#include "restore/CheckAllBox.h"

#include "restore/RemoteViewController.h"
#include "restore/ResultTable.h"
#include "restore/RestoreSetFiles.h"
#include "restore/RestoreSourceVolume.h"
#include "restore/RestoresetViewController.h"
#include "restore/SearchPageArchive.h"
#include "restore/SearchResultModel.h"
#include "restore/searchViewDelegateProtocol.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "platform/ArchivedObject.h"
#include "platform/MountRoot.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "storage/legacy/RSyncSearchController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "storage/utility/UtilityRunEnd.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVSplitView.h"
#include "ui/ProgressViewController.h"
#include "ui/SwatchButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kEjected = QStringLiteral("Unable to proceed as destination volume ejected.");
const QString kItemsNotFound = QStringLiteral("Items not found");
const QString kSearching = QStringLiteral("Searching...");
const QString kRestoreFiles = QStringLiteral("Restore files");

// The text file in the user folder that holds the restore destination. searchforPathWithRoot reads
// it after starting the engine, to fill the destination field.
QString restorePathFile(const AccountFiles &files)
{
    return files.pathOf(ApplicationFile::UserFolder) + QStringLiteral("/RestorePath");
}

} // namespace

// The widgets of the page on top of those shared by result tables. The pointers stay null until
// loadView fills them, and most of the widgets belong to the view they are made in, not to this
// struct.
struct SearchViewController::Controls : ResultTableWidgets {
    QMenu *menu = nullptr;
    QAction *restoreItem = nullptr;
    QAction *deleteItem = nullptr;
    QAction *shareItem = nullptr;
    QAction *separatorItem = nullptr;
    QAction *versionsItem = nullptr;
    // The row the menu was opened for (-1: none).
    int menuRow = -1;
    QPushButton *mSearchDeleteButton = nullptr;
    QPushButton *mSearchShareButton = nullptr;
    QPushButton *mBackButton = nullptr;
    QPushButton *mRestoreButton = nullptr;
    QLabel *mMachineName = nullptr;
    QLabel *mBackupPathLabel = nullptr;
    // The same label as mBackupPathLabel, under a second name. Hiding one while progress is shown
    // therefore hides the other.
    QLabel *locationLabel = nullptr;
};

// Makes neither widgets nor an engine: the widgets come with the first call of controls(), the
// engine with initializers(). The model gets its name titles and its check box clicks through the
// two callbacks, which capture this, so the model must not call them after the controller is gone.
SearchViewController::SearchViewController(QObject *parent)
    : RestoreSideView(QStringLiteral("SearchView"), parent)
    , mModel(new SearchResultModel(this))
    , mPageArchive(std::make_unique<SearchPageArchive>())
{
    mModel->setTitle([this](const FileSystemNode &node) { return nameTitle(node); });
    mModel->setToggle([this](int row) { toggleCheckBoxState(row); });
}

// Frees the struct of pointers, not the widgets it points to. The destructor stands here, where
// Controls and SearchPageArchive are complete types, as deleting them requires.
SearchViewController::~SearchViewController()
{
    delete mControls;
}

// ------------------------------------------------------------------ controls

QWidget *SearchViewController::loadView()
{
    QWidget *view = newView(false);
    auto *c = new Controls;
    // Set before the rest is built, because controls() calls view() while this is null. A callback
    // that fires during building then finds the struct instead of asking for the view again.
    mControls = c;
    auto *outer = new QVBoxLayout(view);

    auto *header = new QHBoxLayout;
    c->mBackButton = new QPushButton(HCLocalizedString(QStringLiteral("Back")), view);
    connect(c->mBackButton, &QPushButton::clicked, this, [this] { DisplayRemoteView(); });
    c->mMachineName = new QLabel(view);
    c->mBackupPathLabel = new QLabel(view);
    // An alias and not a second label; only mBackupPathLabel is added to the layout.
    c->locationLabel = c->mBackupPathLabel;
    ResultTable::addPageControl(*c, view, this, [this](int direction) { NavigateContent(direction); });
    header->addWidget(c->mBackButton);
    header->addWidget(c->mMachineName);
    header->addWidget(c->mBackupPathLabel, 1);
    header->addWidget(c->msegCtrl);
    outer->addLayout(header);

    outer->addLayout(ResultTable::addBusyLine(
        *c, view, this, [this] { return checkAllButtonState(); }, [this] { checkUncheckAllTreeNodes(); }));

    ResultTable::addTableBox(*c, view, mModel, QStringLiteral("Search results"), kItemsNotFound);
    // The headers sort the rows.
    c->mTableView->setSortingEnabled(false);
    c->mTableView->horizontalHeader()->setSectionsClickable(true);
    c->mTableView->horizontalHeader()->setSortIndicatorShown(true);
    // With the table's own sorting turned off, QTableView does not call the model's sort(). A
    // change of the header's indicator is what reorders the rows, under the sort key the model
    // gives for that column.
    connect(c->mTableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                tableViewSortDescriptorsDidChange(mModel->sortKey(column), order == Qt::AscendingOrder);
            });
    // Scrolling sideways moves the name column away from under the check-all box, so its
    // visibility is worked out again at each change.
    connect(c->mTableView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateCheckAllButton(); });
    outer->addWidget(c->tableBox, 1);
    placePanes(c->mSplitView, c->tableBox);

    c->menu = new QMenu(view);
    c->restoreItem = c->menu->addAction(HCLocalizedString(QStringLiteral("Restore")));
    c->versionsItem = c->menu->addAction(HCLocalizedString(QStringLiteral("Show Versions")));
    c->deleteItem = c->menu->addAction(HCLocalizedString(QStringLiteral("Delete")));
    c->separatorItem = c->menu->addSeparator();
    c->shareItem = c->menu->addAction(HCLocalizedString(QStringLiteral("Share")));
    // Each item acts on the row the menu opened for, however it is chosen.
    connect(c->restoreItem, &QAction::triggered, this, [this] { DownloadFileMenu(mControls->menuRow); });
    connect(c->versionsItem, &QAction::triggered, this, [this] { ShowVersionHistory(mControls->menuRow); });
    connect(c->deleteItem, &QAction::triggered, this, [this] { DeleteFileMenu(mControls->menuRow); });
    connect(c->shareItem, &QAction::triggered, this, [this] { ShareFileMenu(mControls->menuRow); });
    connect(c->mTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = mControls->mTableView->indexAt(at);
        const int row = index.isValid() ? index.row() : -1;
        // Stored before the menu opens, since popup() returns at once and the item handlers read
        // the row later. A click below the last row stores -1, which the handlers refuse by their
        // range checks.
        mControls->menuRow = row;
        if (row < 0)
            mControls->mTableView->clearSelection();
        const MenuState state = validateMenuItems(row);
        mControls->restoreItem->setEnabled(state.restoreEnabled);
        mControls->versionsItem->setEnabled(state.versionsEnabled);
        mControls->versionsItem->setVisible(state.versionsVisible);
        mControls->deleteItem->setEnabled(state.deleteEnabled);
        mControls->deleteItem->setVisible(state.deleteVisible);
        // The separator only sets Share apart, so the two are shown and hidden together.
        mControls->separatorItem->setVisible(state.shareVisible);
        mControls->shareItem->setVisible(state.shareVisible);
        mControls->shareItem->setEnabled(row >= 0);
        mControls->menu->popup(mControls->mTableView->viewport()->mapToGlobal(at));
    });

    auto *footer = new QHBoxLayout;
    c->mSearchDeleteButton = new QPushButton(HCLocalizedString(QStringLiteral("Delete")), view);
    c->mSearchShareButton = new QPushButton(HCLocalizedString(QStringLiteral("Share")), view);
    connect(c->mSearchDeleteButton, &QPushButton::clicked, this, [this] { deleteButton(); });
    connect(c->mSearchShareButton, &QPushButton::clicked, this, [this] { shareButton(); });
    c->mRestoreButton = new SwatchButton(HCLocalizedString(QStringLiteral("Restore Now")), view);
    c->mRestoreButton->setToolTip(HCLocalizedString(kRestoreFiles));
    connect(c->mRestoreButton, &QPushButton::clicked, this, [this] { DownloadButton(); });
    footer->addWidget(c->mSearchDeleteButton);
    footer->addWidget(c->mSearchShareButton);
    addDestinationControls(view, footer, [this] { openPanel(); });
    footer->addWidget(c->mRestoreButton);
    outer->addLayout(footer);
    watchAppearing(view);
    return view;
}

// Builds the view on first use, so that code may ask for a control before the page has been shown.
// It relies on view() running loadView, which sets mControls. Methods that must not build the view
// test mControls themselves.
SearchViewController::Controls *SearchViewController::controls()
{
    if (!mControls)
        view();
    return mControls;
}

QLabel *SearchViewController::mBackupPathLabel() { return controls()->mBackupPathLabel; }
QLabel *SearchViewController::mMachineName() { return controls()->mMachineName; }
QTableView *SearchViewController::mTableView() { return controls()->mTableView; }
QPushButton *SearchViewController::mRestoreButton() { return controls()->mRestoreButton; }
QCheckBox *SearchViewController::checkAllButton() { return controls()->checkAllButton; }
QPushButton *SearchViewController::previousPageButton() { return controls()->previous; }
QPushButton *SearchViewController::nextPageButton() { return controls()->next; }
QPushButton *SearchViewController::mBackButton() { return controls()->mBackButton; }
QPushButton *SearchViewController::mSearchDeleteButton() { return controls()->mSearchDeleteButton; }
QPushButton *SearchViewController::mSearchShareButton() { return controls()->mSearchShareButton; }
QLineEdit *SearchViewController::mRestoreDestinationLabel() { return destinationField(); }
QLabel *SearchViewController::mOutputLabel() { return controls()->mOutputLabel; }
QLabel *SearchViewController::mOpLabel() { return controls()->mOpLabel; }
QLabel *SearchViewController::itemsPlaceHolder() { return controls()->itemsPlaceHolder; }
QProgressBar *SearchViewController::mContinuousProgress() { return controls()->mContinuousProgress; }
QMenu *SearchViewController::tableMenu() { return controls()->menu; }

const QList<FileSystemNode> &SearchViewController::mSearchResult() const { return mModel->rows(); }

// -------------------------------------------------------------------- set-up

void SearchViewController::setVersionView(VersionViewController *controller)
{
    // The table stays when none is given.
    if (controller)
        linkVersionView(controller);
}

// Replaces the engine by a new one of the kind the account needs. It serves both sign-in and a new
// search begun while the old one runs. An idle engine is deleted later; a running one is only cut
// off and cancelled, not deleted here.
void SearchViewController::makeEngine()
{
    if (mEngine) {
        // A running search ends on its own; its answers go nowhere.
        if (auto *zarn = qobject_cast<ZarnSearchController *>(mEngine)) {
            // The delegate is taken away before the cancel. The engine is still mEngine at this
            // point, so a cancellation reported at once would pass the check in searchDidCancel
            // and empty the table.
            zarn->setDelegate(nullptr);
            zarn->cancelSearch();
        } else if (auto *rsync = qobject_cast<RSyncSearchController *>(mEngine)) {
            rsync->setDelegate(nullptr);
            rsync->cancelSearch();
        }
        ZarnUtilityOperation *old = mEngine;
        mEngine = nullptr;
        if (!old->isRunning())
            old->deleteLater();
    }
    const QString proxy = AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting);
    if (User::sharedUser()->isZarnUser()) {
        auto *zarn = new ZarnSearchController(this);
        zarn->setDelegate(this);
        mEngine = zarn;
    } else {
        auto *rsync = new RSyncSearchController(this);
        rsync->setDelegate(this);
        mEngine = rsync;
    }
    mEngine->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    mEngine->setProxyObjectWithSettingsFile(proxy);
}

// Null both when there is no engine and when the engine is the RSync one, so callers use it as the
// test for a Zarn search as well as to reach the engine.
ZarnSearchController *SearchViewController::zarnSearchController() const
{
    return qobject_cast<ZarnSearchController *>(mEngine);
}

// Brings the page to its starting state for the account now signed in. A Zarn account begins with
// an online search and shows the page control and the version column; other accounts have both
// hidden. It does not empty the table, which is why initializersAfterDisconnect does that first.
void SearchViewController::initializers()
{
    Controls *c = controls();
    const bool zarn = User::sharedUser()->isZarnUser();
    // The paging position of an online search. currRefId is the id of the last row received,
    // lastRefId the id from which the page on show was asked for, and lastFileType the last type
    // that was not empty. A new search sets both ids to "0".
    lastRefId.clear();
    currRefId.clear();
    lastFileType.clear();
    mSkippedOnPage = 0;
    if (zarn) {
        mIsLocalSearch = false;
        mContextualMenuLocalSearchFlag = false;
        c->msegCtrl->show();
    } else {
        c->msegCtrl->hide();
    }
    makeEngine();
    mModel->setVersionColumnShown(zarn);
    CheckAllBox::set(c->checkAllButton, Qt::Unchecked, false);
    c->mRestoreButton->setText(HCLocalizedString(QStringLiteral("Restore Now")));
    destinationChangeButton()->show();
    setMachineName();
    c->itemsPlaceHolder->setText(HCLocalizedString(kItemsNotFound));
    viewWillAppear();
}

void SearchViewController::initializersAfterDisconnect()
{
    emptyRows();
    initializers();
}

void SearchViewController::setMachineName()
{
    controls()->mMachineName->setText(machineLabel());
}

// Only a drive search or a Zarn account changes the column. Otherwise it stays as initializers
// left it, which is hidden.
void SearchViewController::hideVersionColumnForLocalSearch()
{
    if (mIsLocalSearch)
        mModel->setVersionColumnShown(false);
    else if (User::sharedUser()->isZarnUser())
        mModel->setVersionColumnShown(true);
}

bool SearchViewController::isOnlineZarnSearch() const
{
    return User::sharedUser()->isZarnUser() && !mIsLocalSearch;
}

// The drive restored from is the restore view's source volume, not the
// local backup's destination.
bool SearchViewController::driveEjected() const
{
    // Without a restore view the question is put for an empty volume name.
    return isRestoreSourceVolumeEjected(mRemoteView ? mRemoteView->getLocalRestoreSourceVolume() : QString());
}

// Both texts are looked up as localization keys, so callers pass the plain English text. Without a
// session nothing is shown, and callers must not count on the user having been told.
void SearchViewController::alert(const QString &message, const QString &title)
{
    Session *session = this->session();
    if (!session)
        return;
    const QStringList ok{HCLocalizedString(QStringLiteral("OK"))};
    if (title.isEmpty())
        session->askUser(HCLocalizedString(message), ok);
    else
        session->askUserWithTitle(HCLocalizedString(message), HCLocalizedString(title), ok);
}

// ------------------------------------------------------------------ searches

void SearchViewController::searchforPathWithRoot(const QString &path, const QString &root)
{
    // Before sign-in there is nothing to search.
    if (!mEngine) {
        // The request is remembered but not started, and initializers does not start it either.
        mSearchedPath = path;
        mSearchedRoot = root;
        return;
    }
    // Tested before the empty path, so a drive search with no text still tells that the volume is
    // gone. Both refusals come before anything is cleared, so the earlier results stay in the
    // table.
    if (mIsLocalSearch && driveEjected()) {
        alert(kEjected);
        return;
    }
    if (path.isEmpty())
        return;
    mSearchedPath = path;
    mSearchedRoot = root;
    Controls *c = controls();
    // An engine that is still running is not started again. makeEngine detaches it, so that rows
    // of the old search cannot be added to those of the new one.
    if (mEngine->isRunning())
        makeEngine();
    // An open pane goes first, because startAnimation, setOperationName and DisplayMessage below
    // hide their widgets while the split view holds two panes.
    if (mVersionViewShown)
        removeVersionView();
    else if (mProgressViewShown)
        toggleProgressView(nullptr, true);
    mCheckedItems.clear();
    startAnimation();
    setOperationName(HCLocalizedString(kSearching));
    emptyRows();
    DisplayMessage(QString());
    CheckAllBox::set(c->checkAllButton, Qt::Unchecked, false);
    if (ZarnSearchController *zarn = zarnSearchController()) {
        zarn->setPathRoot(root);
        c->msegCtrl->show();
        // A new search is on its first page, so there is no way back. Next is offered until
        // finishSearch finds that the page was not full.
        setPageButtons(false, true);
        // Writes still under way are waited for before the folder is deleted, so that none of the
        // previous search lands after the deletion. fetchFromFileOrServer prefers an archived page
        // to a query, and a leftover one would show old rows.
        mPageArchive->waitForWrites();
        zarn->deleteTempSearchFolder();
        currRefId = QStringLiteral("0");
        lastRefId = QStringLiteral("0");
        lastFileType.clear();
        mSkippedOnPage = 0;
        zarn->setMIsGlobalSearch(false);
        if (mIsLocalSearch) {
            c->checkAllButton->hide();
            zarn->setLocalSearchKey(path);
            zarn->setContextualMenuSearchFlag(mContextualMenuLocalSearchFlag);
            // A drive's answer comes whole: it is converted and ordered on the
            // query's thread and shown a page at a time.
            zarn->setDrivePages([in = conversionInputs(), showHidden = HCUtility::ShowHiddenFilesKey()](
                                    const QVariantList &rows) { return SearchRows::drivePages(rows, in, showHidden); });
            // Stays false unless the drive's answer arrives through searchDidReceivePage.
            // finishSearch reads it to decide whether the rows still have to be sorted.
            mDriveRowsOrdered = false;
            zarn->startLocalSearch(ZarnSearchController::DriveFallback::StructureTree);
            const AccountFiles &files = AccountFiles::of(session());
            // The location is shown only when the file names a path that exists now. Otherwise the
            // label keeps its earlier text.
            const std::optional<QString> drive =
                files.readText(files.pathOf(ApplicationFile::LocalRestoreDestinationDrivePath));
            if (drive && !drive->isEmpty() && QFileInfo::exists(*drive))
                c->mBackupPathLabel->setText(
                    TextFormat::fill(HCLocalizedString(QStringLiteral("[Location: %@]")), {*drive}));
        } else {
            // The same engine can serve a drive search and then an online one, so the converter
            // left by the drive search is taken out.
            zarn->setDrivePages({});
            zarn->setSearchKey(path);
            zarn->startPaginationSearch();
            c->mBackupPathLabel->setText(HCLocalizedString(QStringLiteral("[Location: Online Account]")));
        }
    } else if (auto *rsync = qobject_cast<RSyncSearchController *>(mEngine)) {
        rsync->setPathRoot(root);
        c->mBackupPathLabel->clear();
        rsync->setSearchKey(path);
        c->msegCtrl->hide();
        rsync->startSearch();
    }
    const AccountFiles &files = AccountFiles::of(session());
    // When the file cannot be read, the field keeps the destination it shows.
    const std::optional<QString> destination = files.readText(restorePathFile(files));
    if (destination)
        setRestoreDestination(*destination);
}

// Only asks the engine to stop. The table is emptied later by cancelled(), when the engine reports
// the cancellation. Without an engine nothing happens.
void SearchViewController::cancelSearch()
{
    if (auto *zarn = zarnSearchController())
        zarn->cancelSearch();
    else if (auto *rsync = qobject_cast<RSyncSearchController *>(mEngine))
        rsync->cancelSearch();
}

// Gathers the account and search settings into a value of their own. A drive search copies it into
// its converter, which runs on the query's thread, so the conversion reads no members of this
// controller and later changes do not reach it.
SearchRows::Inputs SearchViewController::conversionInputs() const
{
    SearchRows::Inputs in;
    User *user = User::sharedUser();
    in.storageService = user->isZarnUser();
    in.driveMode = mIsLocalSearch;
    in.deduplicated = HCUtility::isDedupServer();
    in.nickName = mRestoreNickName;
    // Left empty with a Zarn engine, which has no such root here.
    if (auto *rsync = qobject_cast<RSyncSearchController *>(mEngine))
        in.legacyRoot = rsync->rootPath();
    in.signInName = user->LoggedUserName();
    in.storageUserName = user->UserName();
    return in;
}

// Sharing and paging belong to online searches. For a drive search this hides the page control
// again, which searchforPathWithRoot has just shown.
void SearchViewController::searchDidStart(ZarnSearchController *)
{
    Controls *c = controls();
    c->itemsPlaceHolder->hide();
    const bool online = isOnlineZarnSearch();
    c->mSearchShareButton->setVisible(online);
    c->msegCtrl->setVisible(online);
}

void SearchViewController::searchDidStart(RSyncSearchController *)
{
    Controls *c = controls();
    c->itemsPlaceHolder->hide();
    c->mSearchShareButton->hide();
    c->msegCtrl->hide();
}

// Converts one batch and adds it to the table; a search may call it several times. With online set
// it also moves the paging position. The found message counts the whole table, so after batches of
// 200 and 150 shown rows it tells 350.
void SearchViewController::receiveRows(const QVariantList &rows, bool online)
{
    const bool showHidden = HCUtility::ShowHiddenFilesKey();
    // The request goes out while the table is still empty, so it is not repeated once rows have
    // been added.
    if (!mIsLocalSearch && mModel->rows().isEmpty())
        emit displaySearchViewWithRootRequested(QString(), QStringLiteral("/"));
    const SearchRows::Inputs in = conversionInputs();
    QList<FileSystemNode> shown;
    shown.reserve(rows.size());
    for (const QVariant &value : rows) {
        const SearchRows::EngineRow row = SearchRows::readRow(value.toMap());
        if (online) {
            // Moved before the skip test, so that hidden rows count as received. If a page ends
            // with ids 41, 42 and 43 and 43 is hidden, the next page is asked for from 43 and not
            // from 42.
            currRefId = row.refId;
            if (!row.fileType.isEmpty())
                lastFileType = row.fileType;
        }
        if (SearchRows::isSkippedName(row.fileName, showHidden)) {
            // finishSearch adds this to the shown rows to tell whether the page was full.
            ++mSkippedOnPage;
            continue;
        }
        shown.append(SearchRows::convertRow(row, in));
    }
    mModel->append(std::move(shown));
    if (!mModel->rows().isEmpty())
        DisplayMessage(SearchRows::foundText(mModel->rows().size()));
}

// A drive search can also deliver plain lists. They are passed with online false, so the paging
// ids stay as they are.
void SearchViewController::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *)
{
    receiveRows(rows, isOnlineZarnSearch());
}

// Takes a page that was already converted and ordered on the query's thread, so the rows are added
// as they are. A variant holding another type yields an empty page and adds no rows.
void SearchViewController::searchDidReceivePage(const QVariant &page, ZarnSearchController *)
{
    const SearchRows::Page rows = page.value<SearchRows::Page>();
    mSkippedOnPage += int(rows.skipped);
    mDriveRowsOrdered = true;
    mModel->append(rows.rows);
    if (!mModel->rows().isEmpty())
        DisplayMessage(SearchRows::foundText(mModel->rows().size()));
}

void SearchViewController::searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *)
{
    receiveRows(rows, false);
}

// Must be called with a Zarn engine in place, as the pointer is used without a test; finishSearch
// calls it from its Zarn branch only. The page is stored with its index and with the id it was
// asked for from.
void SearchViewController::archiveCurrentPage()
{
    ZarnSearchController *zarn = zarnSearchController();
    mPageArchive->write(zarn, zarn->mCurrentPageIndex(), lastRefId.toInt(), mModel->rows());
}

// Ends a search or the loading of one page, in one of three ways: drive, online or RSync. An
// online page without rows is first offered to backToLastPage, which may fetch another page
// through fetchFromFileOrServer; the items are told as not found only when it declines.
void SearchViewController::finishSearch()
{
    Controls *c = controls();
    c->itemsPlaceHolder->hide();
    const qsizetype count = mModel->rows().size();
    ZarnSearchController *zarn = zarnSearchController();
    if (zarn && mIsLocalSearch) {
        if (count > 0) {
            DisplayMessage(SearchRows::foundText(count));
        } else {
            c->itemsPlaceHolder->show();
            DisplayMessage(HCLocalizedString(kItemsNotFound));
        }
        // Pages of the drive's answer came ordered; rows of the fallback walk did not.
        if (!mDriveRowsOrdered)
            FileSystemNode::sortNodes(mModel->rows(), &FileSystemNode::compareParentFolderPath);
    } else if (zarn) {
        if (count > 0) {
            showPageCount();
            // Skipped rows were delivered too: the page is full at 1000 of both.
            const qsizetype delivered = count + mSkippedOnPage;
            // For example, 970 shown and 20 skipped rows make 990, which is less than a full page,
            // so this is the last one and Next is turned off. With 970 and 30 the page is full and
            // the search may go on, though only 970 rows are seen.
            if (delivered < ZarnSearchController::kPageSize) {
                zarn->setMSearchShouldContinue(false);
                c->next->setEnabled(false);
            } else if (delivered == ZarnSearchController::kPageSize) {
                zarn->setMSearchShouldContinue(true);
            }
            archiveCurrentPage();
        } else if (!ResultTable::backToLastPage(zarn, *c, [this](int page) { fetchFromFileOrServer(page); })) {
            DisplayMessage(HCLocalizedString(kItemsNotFound));
        }
    } else {
        if (count > 0) {
            DisplayMessage(SearchRows::foundText(count));
        } else {
            c->itemsPlaceHolder->show();
            DisplayMessage(HCLocalizedString(kItemsNotFound));
        }
    }
    reload();
    stopAnimation();
    if (zarn && mIsLocalSearch)
        c->checkAllButton->hide();
    emit searchEnded();
}

// The comparison drops the ending of an engine that makeEngine has replaced. Otherwise it would
// stop the animation of the search now running and judge its unfinished rows as a full answer. The
// other ending handlers make the same test.
void SearchViewController::searchDidFinishSuccessfully(ZarnSearchController *controller)
{
    if (controller != mEngine)
        return;
    finishSearch();
}

void SearchViewController::searchDidFinishSuccessfully(RSyncSearchController *controller)
{
    if (controller != mEngine)
        return;
    finishSearch();
}

// Unlike finishSearch this archives nothing, so a page cut short is not read back later as a
// complete one.
void SearchViewController::failSearch(const QString &error)
{
    // What was found before the end stays to be chosen from, but the search
    // is told as one that did not finish, with its cause, never as "N found".
    if (!mModel->rows().isEmpty())
        reload();
    followSearchError(error, true);
    // A drive search that cannot run says why instead of ending silently.
    if (mIsLocalSearch && (error == ZarnSearchController::kDriveMissingError || error == ZarnSearchController::kDatabaseError))
        DisplayMessage(HCLocalizedString(error));
    else
        DisplayMessage(UtilityRunEnd::withReason(HCLocalizedString(QStringLiteral("The search did not finish. Try again.")),
                                                 error, QLatin1Char('\n')));
    stopAnimation();
    emit searchEnded();
}

void SearchViewController::searchDidFailWithError(const QString &error, ZarnSearchController *controller)
{
    if (controller != mEngine)
        return;
    failSearch(error);
}

void SearchViewController::searchDidFailWithError(const QString &error, RSyncSearchController *controller)
{
    if (controller != mEngine)
        return;
    failSearch(error);
}

// A cancelled search drops the rows it had found, where a failed one keeps them.
void SearchViewController::cancelled()
{
    emptyRows();
    reload();
    stopAnimation();
    emit searchEnded();
}

void SearchViewController::searchDidCancel(ZarnSearchController *controller)
{
    if (controller != mEngine)
        return;
    cancelled();
}

void SearchViewController::searchDidCancel(RSyncSearchController *controller)
{
    if (controller != mEngine)
        return;
    cancelled();
}

// Clears the rows alone. The checked paths, the skip count and the paging ids are reset by the
// callers that begin a new search or page.
void SearchViewController::emptyRows()
{
    mModel->setRows({});
}

// Needed after rows were changed in place, by a check box or a sort, since the table learns of
// such changes only through refresh(). The check-all box is derived from the rows and has to
// follow them.
void SearchViewController::reload()
{
    mModel->refresh();
    updateCheckAllButton();
}

// ---------------------------------------------------------------- busy state

void SearchViewController::startAnimation()
{
    // The page control is disabled and not hidden, so that the header keeps its layout while rows
    // load. The progress bar shows only when no pane is open beside the table.
    Controls *c = controls();
    c->checkAllButton->hide();
    if (User::sharedUser()->isZarnUser())
        c->msegCtrl->setEnabled(false);
    c->mContinuousProgress->setVisible(c->mSplitView->count() < 2);
}

// Undoes startAnimation and also clears the operation name. The check-all box comes back for
// online and RSync searches, but not for a drive search.
void SearchViewController::stopAnimation()
{
    Controls *c = controls();
    c->checkAllButton->setVisible(!mIsLocalSearch);
    if (User::sharedUser()->isZarnUser())
        c->msegCtrl->setEnabled(true);
    c->mContinuousProgress->hide();
    static_cast<OVAnimatedTextField *>(c->mOpLabel)->setAnimatedText(QString());
    c->mOpLabel->clear();
}

// The text is set even when the label is hidden by an open pane, so that it is there when
// displayOperationViews shows the label again.
void SearchViewController::DisplayMessage(const QString &text)
{
    Controls *c = controls();
    c->mOutputLabel->setAnimatedText(text);
    c->mOutputLabel->setHidden(c->mSplitView->count() >= 2);
}

void SearchViewController::setOperationName(const QString &text)
{
    Controls *c = controls();
    c->mOpLabel->setAnimatedText(text);
    c->mOpLabel->setHidden(c->mSplitView->count() >= 2);
}

// Goes back to the restore view. A running search is cancelled first, and the rows are dropped
// unless a restore begun from this page is still marked.
void SearchViewController::DisplayRemoteView()
{
    hideRestoreViewGuide();
    if (mEngine && mEngine->isRunning()) {
        cancelSearch();
        if (mDelegate)
            mDelegate->stopAnimation();
    }
    if (!mSearchRestoreMarked)
        emptyRows();
    backToRestoreView();
    if (mRemoteView)
        mRemoteView->refresh(QVariant());
}

void SearchViewController::onlineHelp()
{
    openHelpPage(QStringLiteral("search.htm"));
}

// --------------------------------------------------------------------- table

QString SearchViewController::nameTitle(const FileSystemNode &node) const
{
    // The nickname replaces the device folder only on a deduplicated account's drive search;
    // elsewhere the title is the full path.
    return SearchRows::nameTitle(node, HCUtility::isDedupServer() && mIsLocalSearch, mRestoreNickName);
}

// Returns without building the view when there is none. While a search runs, the visible progress
// bar keeps the box hidden, so a reload in the middle of a search does not bring it back.
void SearchViewController::updateCheckAllButton()
{
    if (!mControls)
        return;
    QCheckBox *box = mControls->checkAllButton;
    ResultTable::showCheckAllState(box, checkAllButtonState(), false);
    // The box sits over the name column: hidden while the table is scrolled sideways.
    const QScrollBar *bar = mControls->mTableView->horizontalScrollBar();
    // A bar whose maximum is 0 has nothing to scroll, so its value is not considered.
    const bool scrolled = bar->maximum() > 0 && bar->value() != 0;
    if (scrolled)
        box->hide();
    else if (!mIsLocalSearch && !mControls->mContinuousProgress->isVisible())
        box->show();
}

SearchRows::CheckAll SearchViewController::checkAllButtonState() const
{
    return SearchRows::checkAllState(mModel->rows());
}

// Keeps mCheckedItems, a set of full paths, in step with the row's own check state, where 1 means
// checked. toggleRow gives no node when it changed nothing, and the set then stays as it is.
void SearchViewController::toggleCheckBoxState(int row)
{
    const FileSystemNode *node = ResultTable::toggleRow(mModel->rows(), row, true);
    if (!node)
        return;
    if (node->checkBoxState() == 1)
        mCheckedItems.insert(node->fullPath());
    else
        mCheckedItems.remove(node->fullPath());
    reload();
}

// checkAllRows sets the rows and returns the state they were given. For 0 the set of paths is
// emptied; otherwise each row but the root is entered, as the root row is never checked.
void SearchViewController::checkUncheckAllTreeNodes()
{
    const int state = ResultTable::checkAllRows(controls()->checkAllButton, mModel->rows(), false, true);
    if (state == 0)
        mCheckedItems.clear();
    for (const FileSystemNode &node : mModel->rows()) {
        if (state != 0 && !SearchRows::isRootRow(node))
            mCheckedItems.insert(node.fullPath());
    }
    reload();
}

// Gives -1 without a view or a selection, and does not build the view just to ask.
int SearchViewController::selectedRow() const
{
    if (!mControls)
        return -1;
    const QModelIndexList rows = mControls->mTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SearchViewController::selectRow(int row)
{
    QTableView *table = controls()->mTableView;
    if (row < 0)
        table->clearSelection();
    else
        table->selectRow(row);
}

// Sorting moves rows to other numbers, so the selected row is remembered by its full path and
// looked up again afterwards. A file selected at row 5 that sorts to the top is selected at row 0.
// If several rows share the path, the first one is taken.
void SearchViewController::tableViewSortDescriptorsDidChange(const QString &key, bool ascending)
{
    const int selected = selectedRow();
    const QString selectedPath = selected >= 0 ? mModel->rows().value(selected).fullPath() : QString();
    FileSystemNode::sortNodes(mModel->rows(), SearchRows::comparatorFor(key, ascending));
    mModel->refresh();
    if (selected < 0)
        return;
    for (int i = 0; i < mModel->rows().size(); ++i) {
        if (mModel->rows().at(i).fullPath() == selectedPath) {
            selectRow(i);
            return;
        }
    }
}

// Decides the menu for one row without touching the widgets. A row outside the table keeps the
// defaults of MenuState, apart from the visibility of Share and Show Versions, which depends on
// the kind of search.
SearchViewController::MenuState SearchViewController::validateMenuItems(int clickedRow) const
{
    MenuState state;
    state.shareVisible = !mIsLocalSearch;
    if (clickedRow < 0 || clickedRow >= mModel->rows().size()) {
        state.versionsVisible = !mIsLocalSearch;
        return state;
    }
    const FileSystemNode &node = mModel->rows().at(clickedRow);
    state.restoreEnabled = true;
    state.deleteEnabled = true;
    state.deleteVisible = !SearchRows::isRootRow(node);
    // Decided afresh for every row, so that an earlier row's hiding does not stick.
    if (User::sharedUser()->isZarnUser() && node.fileVersion().toInt() > 1) {
        // Reached with a version above 1: "3" enables the item, while "1" or a text that is no
        // number, which toInt() reads as 0, does not. Without older versions the item is greyed
        // online and hidden for a drive.
        state.versionsEnabled = true;
        state.versionsVisible = true;
    } else {
        state.versionsEnabled = false;
        state.versionsVisible = !mIsLocalSearch;
    }
    return state;
}

// -------------------------------------------------------------------- paging

void SearchViewController::setPageButtons(bool previous, bool next)
{
    ResultTable::setPageButtons(*controls(), previous, next);
}

// Does nothing for an RSync search or an empty table, so a message such as "Items not found" is
// not overwritten.
void SearchViewController::showPageCount()
{
    ZarnSearchController *zarn = zarnSearchController();
    if (!zarn || mModel->rows().isEmpty())
        return;
    DisplayMessage(SearchRows::pageCountText(zarn->mCurrentPageIndex(), mModel->rows().size()));
}

// Ignored while the engine runs, because the rows of two pages would otherwise mix. After a real
// move the engine's page index names the page to load.
void SearchViewController::NavigateContent(int direction)
{
    ZarnSearchController *zarn = zarnSearchController();
    if (!zarn || zarn->isRunning())
        return;
    Controls *c = controls();
    const ResultTable::PageMove move = ResultTable::movePage(zarn, direction, *c);
    if (move == ResultTable::PageMove::None)
        return;
    CheckAllBox::set(c->checkAllButton, Qt::Unchecked, false);
    startAnimation();
    setOperationName(HCLocalizedString(kSearching));
    DisplayMessage(QString());
    // No page is loaded in this case, so no ending handler will run. The busy state set just above
    // is undone here and the page count put back.
    if (move == ResultTable::PageMove::StayOnFirst) {
        stopAnimation();
        setOperationName(QString());
        showPageCount();
        return;
    }
    mCheckedItems.clear();
    fetchFromFileOrServer(zarn->mCurrentPageIndex());
}

// Shows a page from the archive if it is there and asks the engine otherwise. Reading an archived
// page leaves currRefId alone, so it still names the last row received, and the next page not yet
// seen goes on from there.
void SearchViewController::fetchFromFileOrServer(int page)
{
    ZarnSearchController *zarn = zarnSearchController();
    if (!zarn)
        return;
    std::optional<SearchPageArchive::Page> archived = mPageArchive->read(zarn, page);
    if (archived) {
        mModel->setRows(std::move(archived->rows));
        showPageCount();
        // Ended before the reload, since updateCheckAllButton leaves the box hidden while the
        // progress bar is visible.
        stopAnimation();
        reload();
        return;
    }
    // Remembers where this page starts before its rows move currRefId on. If the last row received
    // had id 1000, the page is asked for from 1000, and archiveCurrentPage stores it with 1000
    // even when currRefId has reached 2000.
    lastRefId = currRefId;
    emptyRows();
    mSkippedOnPage = 0;
    if (!lastFileType.isEmpty())
        zarn->setMLastFileType(lastFileType);
    zarn->searchRow(currRefId.toInt());
}

// ------------------------------------------------------------------ restores

void SearchViewController::markRestoreView()
{
    // Tells the restore view whether to restore from the drive. For an online search on an RSync
    // account the flag is left unchanged.
    if (!mRemoteView)
        return;
    if (mIsLocalSearch)
        mRemoteView->setMIsLocalDiskRestore(true);
    else if (User::sharedUser()->isZarnUser())
        mRemoteView->setMIsLocalDiskRestore(false);
}

// Restores the one row the menu was opened for, whatever rows are checked. The refusals come
// first, then the progress panel is made ready. If a version is chosen in the version pane, that
// version is restored and the clicked row is not used.
void SearchViewController::DownloadFileMenu(int clickedRow)
{
    if (mIsLocalSearch && driveEjected()) {
        alert(kEjected);
        return;
    }
    if (refusedWhileRestoring())
        return;
    borrowProgressPanel();
    if (clickedRow < 0 || clickedRow >= mModel->rows().size() || !mRemoteView)
        return;
    readyProgressPanel();
    if (versionRowChosen()) {
        mSearchRestoreMarked = true;
        emit setSearchInProgressRequested(true);
        mVersionView->performVersionRestore();
        return;
    }
    const FileSystemNode node = mModel->rows().at(clickedRow);
    // The set is kept in two forms: a map from the full path to whether it is a file, and a list
    // of size entries. saveDataToDisk writes both.
    mSearchRestoreSetSizeDictValue = {{node.fullPath(), node.isAFile()}};
    mSearchRestoreSetArrayValue = {SearchRows::sizeEntry(node, mIsLocalSearch)};
    // Written before anything is marked: a set that could not be written
    // leaves the previous one, which must not be restored instead.
    markRestoreView();
    if (!saveDataToDisk()) {
        alert(RestoreSetFiles::notSavedMessage());
        return;
    }
    mSearchRestoreMarked = true;
    emit setSearchInProgressRequested(true);
    mRemoteView->setIsSearchRestore(true);
    mRemoteView->startRestoreOperationWithType(6);
}

// Restores the checked rows, or the version chosen in the version pane if there is one. A missing
// destination folder is created first, which serves both cases.
void SearchViewController::DownloadButton()
{
    if (mIsLocalSearch && driveEjected()) {
        alert(kEjected);
        return;
    }
    if (!mRemoteView || refusedWhileRestoring())
        return;
    borrowProgressPanel();
    readyProgressPanel();
    const QString destination = mRemoteView->restoreDestination();
    if (!destination.isEmpty() && !QFileInfo::exists(destination))
        QDir().mkpath(destination);
    if (versionRowChosen()) {
        mSearchRestoreMarked = true;
        emit setSearchInProgressRequested(true);
        mRemoteView->setIsRestoreRunning(true);
        mVersionView->performVersionRestore();
        return;
    }
    QVariantMap set;
    QVariantList sizes;
    // A drive search takes each checked row as it stands. Online, a row under another checked
    // folder is left out: with /a/ and /a/b.txt checked, the drive set holds both and the online
    // set only /a/.
    const QList<FileSystemNode> chosen =
        mIsLocalSearch ? [this] {
            QList<FileSystemNode> checked;
            for (const FileSystemNode &node : mModel->rows())
                if (node.checkBoxState() == 1)
                    checked.append(node);
            return checked;
        }()
                       : SearchRows::onlineRestoreSelection(mModel->rows());
    for (const FileSystemNode &node : chosen) {
        // The map holds a path once, while the list gets an entry for each row. Two checked rows
        // with the same path give one key and two entries, so the test for an empty choice looks
        // at the list.
        set.insert(node.fullPath(), node.isAFile());
        sizes.append(SearchRows::sizeEntry(node, mIsLocalSearch));
    }
    // Refused before anything is marked, so that nothing waits for a restore.
    if (sizes.isEmpty()) {
        alert(QStringLiteral("Please select a file that you wish to restore."));
        return;
    }
    markRestoreView();
    mSearchRestoreSetSizeDictValue = set;
    mSearchRestoreSetArrayValue = sizes;
    if (!saveDataToDisk()) {
        alert(RestoreSetFiles::notSavedMessage());
        return;
    }
    // Reached only with a written set, so a failed write leaves the button and the marks as they
    // were. restoreEnd later turns the button back.
    mRemoteView->setIsSearchRestore(true);
    mSearchRestoreMarked = true;
    emit setSearchInProgressRequested(true);
    emit setTrashSearchInProgressRequested(false);
    emit setMIsTrashTreeViewRestoreProgressRequested(false);
    setRestoreButtonBusy(controls()->mRestoreButton, true);
    mRemoteView->startRestoreOperationWithType(7);
}

// Writes the set for the drive or the online account and returns whether that worked; callers must
// not start a restore on false. The restore set panel is updated in either case.
bool SearchViewController::saveDataToDisk()
{
    AccountFiles &files = AccountFiles::of(session());
    const RestoreSetFiles::Mode mode = mIsLocalSearch ? RestoreSetFiles::Mode::Drive : RestoreSetFiles::Mode::Online;
    const QString volume = mRemoteView ? mRemoteView->getLocalRestoreSourceVolume() : QString();
    const bool written =
        RestoreSetFiles::write(files, mode, {mSearchRestoreSetSizeDictValue, mSearchRestoreSetArrayValue}, volume);
    if (mRemoteView) {
        if (!mRemoteView->shouldRestoreSetViewHiddenFn())
            mRemoteView->showRestoresetView();
        if (::RestoresetViewController *panel = mRemoteView->RestoresetViewController())
            panel->setMIsLocalRemoteView(mIsLocalSearch);
    }
    return written;
}

void SearchViewController::setRestoreDestination(const QString &path)
{
    showDestination(path);
}

QString SearchViewController::restoreDestination() const
{
    return shownDestination();
}

void SearchViewController::openPanel()
{
    chooseDestination(OnCancel::ShowRestoreViewDestination);
}

void SearchViewController::startFileVersionRestore()
{
    if (mVersionView)
        mVersionView->startFileVersionRestore();
}

// ------------------------------------------------------------------ versions

void SearchViewController::ShowVersionHistory(int clickedRow)
{
    // Lists the versions of one row. The request is filled in differently for a drive, where the
    // file is found by its stored names, and for the online account, where it is found by its full
    // path and the device id.
    if (clickedRow < 0 || clickedRow >= mModel->rows().size())
        return;
    const FileSystemNode node = mModel->rows().at(clickedRow);
    ZarnVersionHistoryController *request = newVersionRequest();
    QString versionPath;
    if (mIsLocalSearch) {
        // With folderID "12" and encFileName "ab" the path is "/12/ab". It is not the path the
        // user knows, so the listing below also gets the row's full path.
        const QString path = QStringLiteral("/%1/%2").arg(node.folderID(), node.encFileName());
        request->setFilePath(path);
        request->setMpcName(node.mpcName());
        const QString volume = mRemoteView ? mRemoteView->getLocalRestoreSourceVolume() : QString();
        // A volume at /Volumes/Disk, an application name App, a user u and an mpcName m give
        // /Volumes/Disk/AppLocal/u/m. All values go into one arg() call, so a percent sign in one
        // of them is not taken for a place marker.
        request->setDestination(QStringLiteral("%1/%2Local/%3/%4")
                                    .arg(platform::MountRoot::volumePath(volume),
                                         HCLocalizedString(QStringLiteral("ApplicationName")),
                                         User::sharedUser()->UserName(), node.mpcName()));
        request->setMIsLocalDiskOperation(true);
        versionPath = path;
    } else {
        // The request takes a path from the root: "docs/a.txt" becomes "/docs/a.txt", and a path
        // that has its slash is not changed.
        QString path = node.fullPath();
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        request->setFilePath(path);
        request->setMIsLocalDiskOperation(false);
        request->setDeviceId(mRestoreDeviceIdField);
        versionPath = path;
    }
    if (mVersionView)
        mVersionView->setIsLocalDiskOperation(mIsLocalSearch);
    startVersionListing(request, mIsLocalSearch ? node.fullPath() : versionPath, versionPath);
}

void SearchViewController::ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                                             const QList<FileSystemNode> &versions)
{
    showListedVersions(controller, versions);
}

void SearchViewController::ZarnVersionHistoryDidFailWithError(const QString &error,
                                                              ZarnVersionHistoryController *controller)
{
    showVersionListingFailed(controller, error);
}

// ------------------------------------------------------------ embedded panels

void SearchViewController::showVersionView()
{
    // The flag set here lets the next search close the pane before it shows its own messages.
    panes().showVersionPane(mVersionView);
    mVersionViewShown = true;
    emit setRestoreMiniProgressHiddenRequested(true);
    hideOperationViews();
}

void SearchViewController::removeVersionView()
{
    RestorePaneHost::removeVersionPane(mVersionView);
    mVersionViewShown = false;
    displayOperationViews();
}

// True when the progress pane opens and false when it closes: the controls that choose or start a
// restore are out of the way while one is shown.
void SearchViewController::setControlStateWhenShowProgress(bool hidden)
{
    Controls *c = controls();
    c->mRestoreButton->setHidden(hidden);
    c->locationLabel->setHidden(hidden);
    setDestinationControlsHidden(hidden);
}

// The message is cleared and not just hidden, because displayOperationViews shows the label again
// with whatever text it holds. For a Zarn search the page count is then written anew.
void SearchViewController::showProgressView()
{
    Controls *c = controls();
    DisplayMessage(QString());
    borrowProgressPanel();
    panes().showProgressPane(mProgressViewController, this);
    mProgressViewShown = true;
    c->msegCtrl->hide();
    emit setHelpButtonHiddenRequested(true);
    emit setRestoreMiniProgressHiddenRequested(true);
    hideOperationViews();
    setControlStateWhenShowProgress(true);
}

// Also called when the pane is already gone, as didDownloadLatestVersionForFile does by way of
// toggleProgressView, so each step here must bear being repeated.
void SearchViewController::removeProgressView()
{
    panes().removeProgressPane(mProgressViewController);
    mProgressViewShown = false;
    setControlStateWhenShowProgress(false);
    emit setHelpButtonHiddenRequested(false);
    displayOperationViews();
}

// Acts only on a request to hide; the panel argument is not used. Closing the pane brings up the
// small progress display in its place.
void SearchViewController::toggleProgressView(ProgressViewController *, bool hidden)
{
    if (!hidden)
        return;
    removeProgressView();
    emit setRestoreMiniProgressHiddenRequested(false);
}

// Shows the labels without looking at the number of panes, so it belongs after a pane has been
// removed.
void SearchViewController::displayOperationViews()
{
    Controls *c = controls();
    if (User::sharedUser()->isZarnUser()) {
        c->msegCtrl->setVisible(!mIsLocalSearch);
        showPageCount();
    }
    c->mOutputLabel->show();
    c->mOpLabel->show();
}

void SearchViewController::hideOperationViews()
{
    Controls *c = controls();
    c->mContinuousProgress->hide();
    c->mOutputLabel->hide();
    c->mOpLabel->hide();
    if (User::sharedUser()->isZarnUser())
        c->msegCtrl->hide();
}

// ----------------------------------------------------------- restore endings

void SearchViewController::restoreEnd(bool removePanel)
{
    // Frees the restore button in both cases. With removePanel false the progress pane stays open
    // and the restore stays marked, so DisplayRemoteView still keeps the rows.
    setRestoreButtonBusy(controls()->mRestoreButton, false);
    if (removePanel) {
        mSearchRestoreMarked = false;
        removeProgressView();
    }
}

// The page is put back before the signal goes out, so a listener finds the pane closed and the
// mark cleared. Failure and cancellation keep the same order and differ in the word and the value
// they send.
void SearchViewController::operationDidFinishSuccessfully(const QVariantMap &message)
{
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("success"), message);
}

void SearchViewController::operationDidFailWithError(const QString &error, const QVariantMap &)
{
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("failure"), error);
}

void SearchViewController::operationDidCancel(const QVariant &object)
{
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("cancel"), object);
}

// Puts the page back like the other endings but sends no restoreEnded.
void SearchViewController::operationDidFailWithOverQuota()
{
    restoreEnd(true);
}

void SearchViewController::operationDidReceiveErrors()
{
    restoreEnd(false);
}

// The button is freed at once, while the pane and the mark are left for the ending that follows.
// The request goes on only if the restore view has a restore running.
void SearchViewController::stopProcess(ProgressViewController *panel)
{
    restoreEnd(false);
    if (mRemoteView && mRemoteView->isRestoreRunning())
        mRemoteView->stopProcess(panel);
}

void SearchViewController::willStartVersionRestore()
{
    emit setRestoreMiniProgressHiddenRequested(false);
}

// toggleProgressView asks for the small progress display to be shown, so the request to hide it
// must come after. The mark and the running flag set when the version restore began are cleared
// here.
void SearchViewController::didDownloadLatestVersionForFile()
{
    toggleProgressView(nullptr, true);
    emit setRestoreMiniProgressHiddenRequested(true);
    if (mRemoteView)
        mRemoteView->setIsRestoreRunning(false);
    mSearchRestoreMarked = false;
    removeProgressView();
}

// A cancelled version restore needs the same clearing up as a finished one.
void SearchViewController::versionRestoreDidCancel()
{
    didDownloadLatestVersionForFile();
}
