/*
 * Runs the standard trash's table: it lists the trash through a search controller, pages through
 * the result, and restores, puts back or deletes the checked rows. initializers() has to run
 * before a listing or a deletion, because it creates both controllers; their results come back
 * through delegate callbacks that fill the model and end the busy state. currRefId, lastRefId and
 * mSkippedOnPage carry the paging position between those callbacks and the page functions. Put
 * Back and Delete Forever exclude each other, and on storage-service accounts both fetch the page
 * again when something changed.
 */
#include "restore/TrashViewController.h"

#include "restore/CheckAllBox.h"

#include "restore/RemoteFileCommandLog.h"
#include "restore/RemoteViewController.h"
#include "restore/VersionViewController.h"
#include "restore/RestoreSetFiles.h"
#include "restore/RestoresetViewController.h"
#include "restore/SearchResultModel.h"
#include "restore/SearchRows.h"
#include "restore/TrashRows.h"
#include "restore/ResultTable.h"
#include "restore/TrashViewCommon.h"
#include "restore/searchViewDelegateProtocol.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityFiles.h"
#include "platform/ArchivedObject.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/ZarnMoveToOriginalController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "storage/utility/UtilityRunEnd.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVSplitView.h"
#include "ui/ProgressViewController.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kSearchingInTrash = QStringLiteral("Searching in Trash...");
const QString kItemsNotFound = QStringLiteral("Items not found");
const QString kRestoreFiles = QStringLiteral("Restore files");

} // namespace

// Plain pointers to widgets whose Qt parent is the view. Deleting this struct in the destructor
// therefore leaves the widgets to the view.
struct TrashViewController::Controls : ResultTableWidgets {
    QMenu *versionMenu = nullptr;
    QAction *versionsItem = nullptr;
    // The row the menu was opened for (-1: none).
    int menuRow = -1;
    OVAnimatedTextField *noItemSelectedLbl = nullptr;
    QPushButton *mRestoreButton = nullptr;
    QPushButton *mPutbackFileBtn = nullptr;
    QPushButton *mDeleteForeverBtn = nullptr;
    QPushButton *mEmptyTrashNowBtn = nullptr;
    QPushButton *trashBackuBtn = nullptr;
    QPushButton *helpButton = nullptr;
    QLabel *mMachineNameLbl = nullptr;
    QLabel *trashLabel = nullptr;
};

TrashViewController::TrashViewController(QObject *parent)
    : RestoreSideView(QStringLiteral("TrashView"), parent), mModel(new SearchResultModel(this))
{
    mModel->setVersionColumnShown(true);
    // The table is flat and mixes rows from different folders, so the full path is shown to tell
    // files of the same name apart.
    mModel->setTitle([](const FileSystemNode &node) { return node.fullPath(); });
    mModel->setToggle([this](int row) { toggleCheckBoxState(row); });
}

TrashViewController::~TrashViewController()
{
    // The search is a child object and outlives this destructor's body. Its delegate is cleared
    // first, so that ending it cannot call back into a view that is already partly destroyed.
    if (mSearch)
        mSearch->setDelegate(nullptr);
    delete mControls;
}

// ------------------------------------------------------------------ controls

QWidget *TrashViewController::loadView()
{
    QWidget *view = newView(true);
    auto *c = new Controls;
    // Set before the widgets are made, so that a call of controls() during the building finds the
    // struct and does not start building the view a second time.
    mControls = c;
    auto *outer = new QVBoxLayout(view);

    auto *header = new QHBoxLayout;
    c->trashBackuBtn = new QPushButton(HCLocalizedString(QStringLiteral("Back")), view);
    connect(c->trashBackuBtn, &QPushButton::clicked, this, [this] { DisplayRemoteView(); });
    c->trashLabel = new QLabel(HCLocalizedString(QStringLiteral("Trash")), view);
    c->mMachineNameLbl = new QLabel(view);
    ResultTable::addPageControl(*c, view, this, [this](int direction) { NavigateContent(direction); });
    c->helpButton = new QPushButton(QStringLiteral("?"), view);
    c->helpButton->setAccessibleName(HCLocalizedString(QStringLiteral("Trash help")));
    connect(c->helpButton, &QPushButton::clicked, this, [this] { onlineHelp(); });
    header->addWidget(c->trashBackuBtn);
    header->addWidget(c->trashLabel);
    header->addWidget(c->mMachineNameLbl, 1);
    header->addWidget(c->msegCtrl);
    header->addWidget(c->helpButton);
    outer->addLayout(header);

    c->noItemSelectedLbl = new OVAnimatedTextField(view);
    c->noItemSelectedLbl->hide();
    outer->addLayout(ResultTable::addBusyLine(
        *c, view, this, [this] { return SearchRows::checkAllState(mModel->rows()); },
        [this] { checkUncheckAllNodes(); }, c->noItemSelectedLbl));

    ResultTable::addTableBox(*c, view, mModel, QStringLiteral("Trash items"), kItemsNotFound);
    outer->addWidget(c->tableBox, 1);
    placePanes(c->mSplitView, c->tableBox);

    c->versionMenu = new QMenu(view);
    c->versionsItem = c->versionMenu->addAction(HCLocalizedString(QStringLiteral("Show Versions")));
    // The item acts on the row the menu opened for, however it is chosen.
    connect(c->versionsItem, &QAction::triggered, this, [this] { ShowVersionHistory(mControls->menuRow); });
    connect(c->mTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = mControls->mTableView->indexAt(at);
        // A click below the last row has an invalid index and stores -1, which
        // validateVersionsMenuItem() refuses. The menu then still opens, with its item disabled.
        mControls->menuRow = index.isValid() ? index.row() : -1;
        mControls->versionsItem->setEnabled(validateVersionsMenuItem(mControls->menuRow));
        mControls->versionMenu->popup(mControls->mTableView->viewport()->mapToGlobal(at));
    });

    auto *footer = new QHBoxLayout;
    c->mPutbackFileBtn = new QPushButton(HCLocalizedString(QStringLiteral("Put Back")), view);
    c->mDeleteForeverBtn = new QPushButton(HCLocalizedString(QStringLiteral("Delete Forever")), view);
    c->mEmptyTrashNowBtn = new QPushButton(HCLocalizedString(QStringLiteral("Empty Trash")), view);
    c->mEmptyTrashNowBtn->hide();
    c->mRestoreButton = new QPushButton(HCLocalizedString(QStringLiteral("Restore Now")), view);
    c->mRestoreButton->setToolTip(HCLocalizedString(kRestoreFiles));
    connect(c->mRestoreButton, &QPushButton::clicked, this, [this] { DownloadButton(); });
    connect(c->mPutbackFileBtn, &QPushButton::clicked, this, [this] { putBack(); });
    connect(c->mDeleteForeverBtn, &QPushButton::clicked, this, [this] { deleteForever(); });
    footer->addWidget(c->mPutbackFileBtn);
    footer->addWidget(c->mDeleteForeverBtn);
    footer->addWidget(c->mEmptyTrashNowBtn);
    addDestinationControls(view, footer, [this] { openPanel(); });
    footer->addWidget(c->mRestoreButton);
    outer->addLayout(footer);
    return view;
}

TrashViewController::Controls *TrashViewController::controls()
{
    // Building the view fills mControls through loadView(). The accessors that go through here can
    // thus be used before the view has ever been shown.
    if (!mControls)
        view();
    return mControls;
}

QTableView *TrashViewController::mTableView() { return controls()->mTableView; }
QCheckBox *TrashViewController::checkAllButton() { return controls()->checkAllButton; }
QPushButton *TrashViewController::previousPageButton() { return controls()->previous; }
QPushButton *TrashViewController::nextPageButton() { return controls()->next; }
QPushButton *TrashViewController::mRestoreButton() { return controls()->mRestoreButton; }
QPushButton *TrashViewController::mPutbackFileBtn() { return controls()->mPutbackFileBtn; }
QPushButton *TrashViewController::mDeleteForeverBtn() { return controls()->mDeleteForeverBtn; }
QLabel *TrashViewController::mOpLabel() { return controls()->mOpLabel; }
QLabel *TrashViewController::mOutputLabel() { return controls()->mOutputLabel; }
QLabel *TrashViewController::noItemSelectedLbl() { return controls()->noItemSelectedLbl; }
QLabel *TrashViewController::itemsPlaceHolder() { return controls()->itemsPlaceHolder; }
QLabel *TrashViewController::mMachineNameLbl() { return controls()->mMachineNameLbl; }
QLineEdit *TrashViewController::mRestoreDestinationLabel() { return destinationField(); }
QProgressBar *TrashViewController::mContinuousProgress() { return controls()->mContinuousProgress; }

const QList<FileSystemNode> &TrashViewController::mSearchResult() const { return mModel->rows(); }

// -------------------------------------------------------------------- set-up

void TrashViewController::initializers()
{
    Controls *c = controls();
    emptyRows();
    lastRefId.clear();
    currRefId.clear();
    mSkippedOnPage = 0;
    c->checkAllButton->setTristate(true);
    setCheckAllOff();
    const QString proxy = AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting);
    // The delegate is cleared before the cancel, so the old search cannot report its end to this
    // view, where it would be mixed up with the listing that follows. deleteLater() leaves the
    // object alive until control returns to the event loop.
    if (mSearch) {
        mSearch->setDelegate(nullptr);
        mSearch->cancelSearch();
        mSearch->deleteLater();
    }
    mSearch = new ZarnSearchController(this);
    mSearch->setDelegate(this);
    mSearch->setMSearchInTrash(true);
    mSearch->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    mSearch->setProxyObjectWithSettingsFile(proxy);
    // Unlike the search, the delete controller is made once and kept when this runs again; just
    // its executor path and proxy are refreshed. A deletion under way is therefore not cut off
    // from its callbacks.
    if (!mDeleteController) {
        mDeleteController = new ZarnDeleteController(this);
        mDeleteController->setDelegate(this);
        mDeleteController->setmDeleteFromTrash(true);
    }
    mDeleteController->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    mDeleteController->setProxyObjectWithSettingsFile(proxy);
    mTrashRestoreSetSizeDictValue.clear();
    mTrashRestoreSetArrayValue.clear();
    setMachineName();
    c->itemsPlaceHolder->setText(HCLocalizedString(kItemsNotFound));
}

void TrashViewController::initializersAfterDisconnect()
{
    // Both controllers read the user and the proxy afresh.
    const QString proxy = AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting);
    if (mSearch)
        mSearch->setProxyObjectWithSettingsFile(proxy);
    if (mDeleteController)
        mDeleteController->setProxyObjectWithSettingsFile(proxy);
}

void TrashViewController::setMachineName()
{
    controls()->mMachineNameLbl->setText(machineLabel());
}

// ------------------------------------------------------------------- listing

void TrashViewController::searchforPathWithRoot(const QString &path, const QString &root)
{
    if (path.isEmpty())
        return;
    // Remembered before the check for a search controller, so the path and root are kept even when
    // no listing can start yet.
    mSearchedPath = path;
    mSearchedRoot = root;
    // Before sign-in there is nothing to list.
    if (!mSearch)
        return;
    Controls *c = controls();
    // The running listing is ended before the rows are emptied; otherwise its remaining rows could
    // still be added to the new listing's table.
    cancelSearch();
    if (mVersionViewShown)
        removeVersionView();
    mTrashRestoreSetSizeDictValue.clear();
    emptyRows();
    reload();
    startAnimation();
    setOperationName(HCLocalizedString(kSearchingInTrash));
    mSearch->setSearchKey(path);
    mSearch->setPathRoot(root);
    if (User::sharedUser()->isZarnUser()) {
        c->msegCtrl->show();
        // The first page has nothing before it, so Previous is off. Next starts enabled and is
        // turned off by the finish callback when the page turns out not to be full.
        setPageButtons(false, true);
        // The temporary folder, both page indexes, both reference ids and the skipped count are
        // reset together. If one were left over, paging would go on from the previous listing's
        // position instead of starting at the first record of this one.
        mSearch->deleteTempSearchFolder();
        mSearch->setMCurrentPageIndex(0);
        mSearch->setMMaxPageIndex(0);
        currRefId = QStringLiteral("0");
        lastRefId = QStringLiteral("0");
        mSkippedOnPage = 0;
        setCheckAllOff();
    }
    mSearch->startPaginationSearch();
    if (mRemoteView)
        setRestoreDestination(mRemoteView->restoreDestination());
}

void TrashViewController::cancelSearch()
{
    if (mSearch && mSearch->isRunning())
        mSearch->cancelSearch();
}

void TrashViewController::searchDidStart(ZarnSearchController *)
{
    Controls *c = controls();
    // Put Back and Delete Forever work on the checked rows, which are not settled while a listing
    // is filling the table. The finish and failure callbacks turn the commands on again.
    setTrashCommandsEnabled(false);
    c->noItemSelectedLbl->hide();
    c->itemsPlaceHolder->hide();
    c->mOutputLabel->clear();
}

void TrashViewController::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller)
{
    // Drops data from a search that initializers() has replaced, or that has been cancelled but
    // still delivers. Without this test such rows would be mixed into the current table.
    if (controller != mSearch || !mSearch->isRunning())
        return;
    // Sent just for the first rows of a page, while the model is still empty, and not for each
    // later batch.
    if (mModel->rows().isEmpty())
        emit displaySearchViewWithRootRequested(QString(), QStringLiteral("/"));
    const bool showHidden = HCUtility::ShowHiddenFilesKey();
    const bool storageService = User::sharedUser()->isZarnUser();
    QList<FileSystemNode> shown;
    shown.reserve(rows.size());
    for (const QVariant &value : rows) {
        const QVariantMap record = value.toMap();
        // Read before the skip test, so that hidden records move the position on as well. The next
        // page has to start after the last record received, not after the last one shown.
        currRefId = record.value(QStringLiteral("RefId")).toString();
        if (SearchRows::isSkipped(record, showHidden)) {
            // Counted for the full-page test: of 1000 records with 4 hidden, 996 are shown, and
            // only 996 + 4 reveals that another page may follow.
            ++mSkippedOnPage;
            continue;
        }
        shown.append(TrashRows::convert(record, storageService));
    }
    mModel->append(shown);
    if (!mModel->rows().isEmpty())
        controls()->mOutputLabel->setText(SearchRows::foundText(mModel->rows().size()));
}

void TrashViewController::archiveCurrentPage()
{
    // The page is stored under the reference id it was requested with.
    // reloadCurrentPageFromServer() later reads that id back as the archive's first key, to
    // request the same page again.
    mSearch->dumpSearchInfoFileWithRefId(mModel->archivedRows(), lastRefId.toInt());
}

void TrashViewController::searchDidFinishSuccessfully(ZarnSearchController *controller)
{
    if (controller != mSearch)
        return;
    Controls *c = controls();
    setTrashCommandsEnabled(true);
    c->noItemSelectedLbl->show();
    const qsizetype count = mModel->rows().size();
    const bool storageService = User::sharedUser()->isZarnUser();
    if (count > 0) {
        if (storageService) {
            DisplayMessage(QString());
            showPageCount();
            // Rows left out of the page count towards its size here. A page short of 1000 is the
            // last one, so the search is told not to continue and Next is turned off.
            const bool full = TrashRows::isFullPage(count, mSkippedOnPage);
            mSearch->setMSearchShouldContinue(full);
            if (!full)
                c->next->setEnabled(false);
            // Kept so that fetchFromFileOrServer() can show this page again without asking the
            // server.
            archiveCurrentPage();
        } else {
            c->mOutputLabel->setText(SearchRows::foundText(count));
        }
    } else if (!ResultTable::backToLastPage(mSearch, *c, [this](int page) { fetchFromFileOrServer(page); })) {
        // An empty page is first offered to backToLastPage(), which may load another page through
        // the callback. This branch runs only when it declines.
        DisplayMessage(HCLocalizedString(kItemsNotFound));
    }
    reload();
    stopAnimation();
    emit searchEnded();
}

void TrashViewController::searchDidFailWithError(const QString &error, ZarnSearchController *controller)
{
    if (controller != mSearch)
        return;
    Controls *c = controls();
    setTrashCommandsEnabled(true);
    c->noItemSelectedLbl->show();
    // Has to come before DisplayMessage() below: stopAnimation() clears the operation line and
    // would wipe the reason for the failure.
    stopAnimation();
    // The page shows nothing of a listing that failed: the user is told it
    // failed, and why.
    emptyRows();
    reload();
    DisplayMessage(UtilityRunEnd::withReason(HCLocalizedString(QStringLiteral("Unable to list the trash. Try again.")),
                                             error, QLatin1Char(' ')));
    followSearchError(error, false);
    emit searchEnded();
}

void TrashViewController::searchDidCancel(ZarnSearchController *controller)
{
    if (controller != mSearch)
        return;
    // The rows received before the cancel stay in the table; whoever starts the next listing
    // empties them.
    stopAnimation();
    emit searchEnded();
}

void TrashViewController::emptyRows()
{
    mModel->setRows({});
}

void TrashViewController::reload()
{
    mModel->refresh();
    updateCheckAllButton();
}

// -------------------------------------------------------------------- paging

void TrashViewController::setPageButtons(bool previous, bool next)
{
    ResultTable::setPageButtons(*controls(), previous, next);
}

void TrashViewController::showPageCount()
{
    if (!mSearch || mModel->rows().isEmpty())
        return;
    controls()->mOutputLabel->setText(TrashRows::pageCountText(mSearch->mCurrentPageIndex(), mModel->rows().size()));
}

void TrashViewController::NavigateContent(int direction)
{
    // Paging is refused while a listing runs, since the rows still arriving belong to the page
    // being left.
    if (!mSearch || mSearch->isRunning())
        return;
    Controls *c = controls();
    // movePage() works on the search's own page index, so mCurrentPageIndex() read further down
    // already names the page to show.
    const ResultTable::PageMove move = ResultTable::movePage(mSearch, direction, *c);
    if (move == ResultTable::PageMove::None)
        return;
    setCheckAllOff();
    startAnimation();
    setOperationName(HCLocalizedString(kSearchingInTrash));
    c->mOutputLabel->clear();
    if (move == ResultTable::PageMove::StayOnFirst) {
        // There is nothing to fetch, so the busy state begun above is taken back. The output label
        // was cleared too, and showPageCount() writes the first page's range into it again.
        stopAnimation();
        setOperationName(QString());
        showPageCount();
        return;
    }
    fetchFromFileOrServer(mSearch->mCurrentPageIndex());
}

void TrashViewController::fetchFromFileOrServer(int page)
{
    const std::optional<QVariantMap> archived = mSearch->loadArchivedFile(page);
    if (!archived) {
        // The last record received is where the new page starts, and lastRefId remembers this as
        // the id to archive the page under. If page 0 ended at id 1000, page 1 is requested from
        // 1000 and stored under 1000.
        lastRefId = currRefId;
        emptyRows();
        mSkippedOnPage = 0;
        mSearch->searchRow(currRefId.toInt());
        return;
    }
    // An archived page needs no request, so no finish callback will follow: the count, the busy
    // state and the check-all box are brought up to date right here.
    mModel->setArchivedRows(*archived);
    showPageCount();
    stopAnimation();
    reload();
}

void TrashViewController::reloadCurrentPageFromServer()
{
    if (!mSearch)
        return;
    setCheckAllOff();
    const int page = mSearch->mCurrentPageIndex();
    const std::optional<QVariantMap> archived = mSearch->loadArchivedFile(page);
    // The first key is the id this page was requested with. It has to be read before the page is
    // deleted below. After paging back, lastRefId may belong to a later page, and the request
    // would then fetch the wrong rows.
    if (archived && !archived->isEmpty())
        lastRefId = archived->firstKey();
    mSearch->deletePageFromIndex(page);
    emptyRows();
    reload();
    // stopAnimation() first wipes the command's text, such as "Moving...", from the operation
    // line; then the listing's own busy state begins. The caller must not stop the animation
    // again, which is what the reloading argument of endTrashCommand() is for.
    stopAnimation();
    startAnimation();
    setOperationName(HCLocalizedString(kSearchingInTrash));
    mSkippedOnPage = 0;
    // currRefId is moved back as well, so that the page after this one is counted from the records
    // about to arrive and not from a later page seen earlier.
    currRefId = lastRefId;
    mSearch->searchRow(lastRefId.toInt());
}

// ---------------------------------------------------------------- check boxes

void TrashViewController::setCheckAllOff()
{
    CheckAllBox::set(controls()->checkAllButton, Qt::Unchecked, controls()->checkAllButton->isTristate());
}

void TrashViewController::updateCheckAllButton()
{
    // Tests the pointer instead of calling controls(), which would build the whole view just to
    // update a box nobody has seen yet.
    if (mControls)
        ResultTable::showCheckAllState(mControls->checkAllButton, SearchRows::checkAllState(mModel->rows()), true);
}

void TrashViewController::toggleCheckBoxState(int row)
{
    // A full reload follows a successful toggle because the check-all box depends on the states of
    // all rows, not just on the one clicked.
    if (ResultTable::toggleRow(mModel->rows(), row, false))
        reload();
}

void TrashViewController::checkUncheckAllNodes()
{
    ResultTable::checkAllRows(controls()->checkAllButton, mModel->rows(), true, false);
    reload();
}

bool TrashViewController::validateVersionsMenuItem(int clickedRow) const
{
    // The range is tested before at(), which must not be given a row outside the list. The version
    // is text: "3" offers the menu item, while "1" or text that is not a number, which toInt()
    // reads as 0, does not.
    return clickedRow >= 0 && clickedRow < mModel->rows().size()
           && mModel->rows().at(clickedRow).fileVersion().toInt() > 1;
}

// ------------------------------------------------------------ Restore Now

void TrashViewController::DownloadButton()
{
    if (!mRemoteView || refusedWhileRestoring())
        return;
    borrowProgressPanel();
    readyProgressPanel();
    const QString destination = mRemoteView->restoreDestination();
    if (!destination.isEmpty())
        QDir().mkpath(destination);
    // A version chosen in the version pane goes before the checked rows. The version view then
    // runs its own restore, and neither the checked rows nor the restore set on disk are touched
    // here.
    if (versionRowChosen()) {
        mRemoteView->setIsRestoreRunning(true);
        emit setSearchInProgressRequested(false);
        emit setTrashSearchInProgressRequested(true);
        emit setMIsTrashTreeViewRestoreProgressRequested(false);
        emit setRestoreMiniProgressHiddenRequested(false);
        mVersionView->performVersionRestore();
        return;
    }
    const TrashRows::Selection chosen = TrashRows::restoreSelection(mModel->rows());
    // restoreSelection() adds one size entry per checked row, so an empty size list means that
    // nothing is checked.
    if (chosen.sizes.isEmpty()) {
        alert(QStringLiteral("Please select a file that you wish to restore."));
        return;
    }
    // saveDataToDisk() takes no arguments and writes these two members, so they have to be filled
    // before it is called.
    mTrashRestoreSetArrayValue = chosen.sizes;
    mTrashRestoreSetSizeDictValue = chosen.set;
    mTotalFileCountValue = chosen.sizes.size();
    // The daemon reads the online pair: one that could not be written holds
    // the items of an earlier restore.
    if (!saveDataToDisk()) {
        alert(RestoreSetFiles::notSavedMessage());
        return;
    }
    mRemoteView->setMIsLocalDiskRestore(false);
    // DisplayRemoteView() reads this mark too: while it is set, going back to the restore view
    // keeps the rows instead of emptying them.
    mRemoteView->setIsTrashSearchRestore(true);
    mRemoteView->setIsSearchRestore(false);
    // Marked before the start: a start abandoned at the trusted-device step
    // ends through operationDidCancel, which must find the marks to undo.
    emit setSearchInProgressRequested(false);
    emit setTrashSearchInProgressRequested(true);
    emit setMIsTrashTreeViewRestoreProgressRequested(false);
    emit setRestoreMiniProgressHiddenRequested(false);
    // The button stays busy until restoreEnd() or stopProcess() frees it.
    setRestoreButtonBusy(controls()->mRestoreButton, true);
    mRemoteView->startRestoreOperationWithType(4);
}

bool TrashViewController::saveDataToDisk()
{
    // The online pair: a trash restore replaces the online restore set the
    // daemon reads.
    AccountFiles &files = AccountFiles::of(session());
    const bool written = RestoreSetFiles::write(files, RestoreSetFiles::Mode::Online,
                                                {mTrashRestoreSetSizeDictValue, mTrashRestoreSetArrayValue}, QString());
    // The panel's flag is cleared whether or not the pair was written; the caller learns about the
    // write from the return value alone.
    if (mRemoteView) {
        if (::RestoresetViewController *panel = mRemoteView->RestoresetViewController())
            panel->setMIsLocalRemoteView(false);
    }
    return written;
}

void TrashViewController::restoreEnd(bool removePanel)
{
    setRestoreButtonBusy(controls()->mRestoreButton, false);
    // Errors reported during a restore come here with false: the button is freed, but the progress
    // panel stays and the restore keeps its running mark. The finish, failure, over-quota and
    // cancel callbacks pass true and take everything down.
    if (!removePanel)
        return;
    toggleProgressView(mProgressViewController, true);
    if (mRemoteView)
        mRemoteView->setIsRestoreRunning(false);
    // Must come last: toggleProgressView() above has just asked for the mini progress to be shown,
    // and this leaves it hidden once the restore is over.
    emit setRestoreMiniProgressHiddenRequested(true);
}

void TrashViewController::operationDidFinishSuccessfully(const QVariantMap &message)
{
    if (mProgressViewController) {
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Restore completed successfully")));
        mProgressViewController->onOperationStart();
    }
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("success"), message);
}

void TrashViewController::operationDidFailWithError(const QString &error, const QVariantMap &)
{
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("failure"), error);
}

void TrashViewController::operationDidFailWithOverQuota()
{
    restoreEnd(true);
}

void TrashViewController::operationDidReceiveErrors()
{
    restoreEnd(false);
}

void TrashViewController::operationDidCancel(const QVariant &object)
{
    restoreEnd(true);
    emit restoreEnded(QStringLiteral("cancel"), object);
}

void TrashViewController::stopProcess(ProgressViewController *panel)
{
    stopRestore(panel);
    // The button is freed at once here, without waiting for the cancel callback, which frees it
    // again through restoreEnd().
    setRestoreButtonBusy(controls()->mRestoreButton, false);
}

// ---------------------------------------------------------- versions, panes

void TrashViewController::ShowVersionHistory(int clickedRow)
{
    // Checked again although the menu item was validated when the menu opened: rows may have been
    // replaced since, and the row number could now be out of range or name another file.
    if (!validateVersionsMenuItem(clickedRow))
        return;
    QString path = mModel->rows().at(clickedRow).fullPath();
    // The request and the version pane get a path with a leading slash: "docs/a.txt" becomes
    // "/docs/a.txt", while a path that already has one is left alone.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    ZarnVersionHistoryController *request = newVersionRequest();
    request->setFilePath(path);
    request->setIsZarnTrash(true);
    request->setMIsLocalDiskOperation(false);
    startVersionListing(request, path, path);
}

void TrashViewController::ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                                            const QList<FileSystemNode> &versions)
{
    showListedVersions(controller, versions);
}

void TrashViewController::ZarnVersionHistoryDidFailWithError(const QString &error,
                                                             ZarnVersionHistoryController *controller)
{
    showVersionListingFailed(controller, error);
}

void TrashViewController::showVersionView()
{
    Controls *c = controls();
    // The version and progress panes are not shown together. Removing the progress pane shows the
    // operation views again and so has to happen before hideOperationViews() at the end.
    if (mProgressViewShown)
        removeProgressView();
    panes().showVersionPane(mVersionView);
    c->mSplitView->setShouldDrag(false);
    mVersionViewShown = true;
    emit setRestoreMiniProgressHiddenRequested(true);
    hideOperationViews();
}

void TrashViewController::removeVersionView()
{
    RestorePaneHost::removeVersionPane(mVersionView);
    mVersionViewShown = false;
    displayOperationViews();
}

void TrashViewController::showProgressView()
{
    Controls *c = controls();
    c->mOutputLabel->clear();
    // removeVersionView() brings the operation views back, so it runs well before the hiding at
    // the end of this method.
    if (mVersionViewShown)
        removeVersionView();
    borrowProgressPanel();
    panes().showProgressPane(mProgressViewController, this);
    mProgressViewShown = true;
    setDestinationControlsHidden(true);
    c->msegCtrl->hide();
    emit setHelpButtonHiddenRequested(true);
    emit setRestoreMiniProgressHiddenRequested(true);
    hideOperationViews();
}

void TrashViewController::removeProgressView()
{
    panes().removeProgressPane(mProgressViewController);
    mProgressViewShown = false;
    setDestinationControlsHidden(false);
    emit setHelpButtonHiddenRequested(false);
    displayOperationViews();
}

void TrashViewController::toggleProgressView(ProgressViewController *, bool hidden)
{
    // Only the request to hide is acted on; showing the pane is the work of showProgressView().
    if (!hidden)
        return;
    removeProgressView();
    // With the large panel gone, the mini progress takes over, so that a restore still running
    // stays visible. When the restore has ended, restoreEnd() hides it again afterwards.
    emit setRestoreMiniProgressHiddenRequested(false);
}

void TrashViewController::displayOperationViews()
{
    Controls *c = controls();
    // The bar comes back only if a listing is still running, since the listing may have ended
    // while the pane covered these views.
    c->mContinuousProgress->setVisible(mSearch && mSearch->isRunning());
    c->mOutputLabel->show();
    c->mOpLabel->show();
    if (User::sharedUser()->isZarnUser()) {
        c->msegCtrl->show();
        // Writes the page's range again, because showProgressView() cleared the output label when
        // the pane opened.
        showPageCount();
    }
}

void TrashViewController::hideOperationViews()
{
    Controls *c = controls();
    c->mContinuousProgress->hide();
    c->mOutputLabel->hide();
    c->mOpLabel->hide();
    c->noItemSelectedLbl->hide();
    if (User::sharedUser()->isZarnUser())
        c->msegCtrl->hide();
}

// ------------------------------------------- destination, messages, navigation

void TrashViewController::setRestoreDestination(const QString &path)
{
    showDestination(path);
}

QString TrashViewController::restoreDestination() const
{
    return shownDestination();
}

void TrashViewController::openPanel()
{
    chooseDestination(OnCancel::KeepField);
}

void TrashViewController::DisplayMessage(const QString &text)
{
    Controls *c = controls();
    // Needs no starting value: messageText() sets the place before it does anything else.
    TrashRows::MessagePlace place;
    const QString shown = TrashRows::messageText(text, &place);
    if (place == TrashRows::MessagePlace::NoItemLabel) {
        c->noItemSelectedLbl->setAnimatedText(shown);
        c->noItemSelectedLbl->show();
        return;
    }
    c->mOpLabel->setAnimatedText(shown);
}

void TrashViewController::setOperationName(const QString &text)
{
    controls()->mOpLabel->setAnimatedText(text);
}

void TrashViewController::startAnimation()
{
    Controls *c = controls();
    c->checkAllButton->hide();
    // The page control exists for storage-service accounts only in effect: it is locked while busy
    // so that no page change is asked for, and stopAnimation() unlocks it.
    if (User::sharedUser()->isZarnUser())
        c->msegCtrl->setEnabled(false);
    c->mContinuousProgress->show();
}

void TrashViewController::stopAnimation()
{
    Controls *c = controls();
    c->checkAllButton->show();
    if (User::sharedUser()->isZarnUser())
        c->msegCtrl->setEnabled(true);
    c->mContinuousProgress->hide();
    // Ending the busy state also empties the operation line. A caller that wants to leave a
    // message there has to call DisplayMessage() after this method, not before it.
    c->mOpLabel->setAnimatedText(QString());
    c->mOpLabel->clear();
}

void TrashViewController::DisplayRemoteView()
{
    hideRestoreViewGuide();
    cancelSearch();
    // The rows are kept while a restore started from this table is marked at the remote view, and
    // emptied otherwise. The listing was cancelled above, so no further rows come in after that.
    if (!(mRemoteView && mRemoteView->isTrashSearchRestore()))
        emptyRows();
    DisplayMessage(QString());
    backToRestoreView();
}

void TrashViewController::onlineHelp()
{
    openHelpPage(QStringLiteral("trash.htm"));
}

void TrashViewController::cancelDelete()
{
    if (mDeleteController && mDeleteController->isRunning())
        mDeleteController->cancelDelete();
}

void TrashViewController::setVersionView(VersionViewController *controller)
{
    linkVersionView(controller);
    if (controller)
        controller->setIsZarnTrash(true);
}

// ------------------------------------------------ Put Back and Delete Forever

bool TrashViewController::isTrashCommandRunning() const
{
    // The request pointer is set for as long as a put back is outstanding, and mDeleteRunning does
    // the same for a deletion. Each ending callback has to clear its own mark, or both commands
    // would stay refused.
    return mPutBackRequest || mDeleteRunning;
}

QString TrashViewController::mPutBackSessionFilePath() const
{
    return mPutBackLog ? mPutBackLog->sessionFilePath() : QString();
}

QString TrashViewController::mDeleteSessionFilePath() const
{
    return mDeleteLog ? mDeleteLog->sessionFilePath() : QString();
}

void TrashViewController::setTrashCommandsEnabled(bool enabled)
{
    Controls *c = controls();
    // The argument is just a wish: a listing that finishes while a command is running asks for
    // true, and the buttons still stay off.
    const bool on = enabled && !isTrashCommandRunning();
    c->mPutbackFileBtn->setEnabled(on);
    c->mDeleteForeverBtn->setEnabled(on);
}

void TrashViewController::endTrashCommand(bool reloading)
{
    // A page fetched again ends the busy state when it ends.
    if (!reloading)
        stopAnimation();
    // The caller must have cleared its running mark before this, or the buttons stay off. If the
    // page is being fetched again, the running search keeps them off until its finish or failure
    // callback.
    setTrashCommandsEnabled(!(mSearch && mSearch->isRunning()));
    emit trashCommandEnded();
}

void TrashViewController::postLogNotification(const QString &operation, const QString &object, const QString &status,
                                              const QString &startTime, const QString &endTime)
{
    // The session file and the count come from the put back. Its log is kept after the end, until
    // the next put back replaces it, so the file's path can still be read when the final status is
    // posted.
    TrashViewCommon::postLogNotification(
        {operation, object, status, startTime, endTime, mPutBackSessionFilePath(), mPutBackCount});
}

void TrashViewController::putBack()
{
    // The session record is the running command's.
    if (isTrashCommandRunning()) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Put back refused: another trash command is running"));
        return;
    }
    const QStringList paths = TrashRows::checkedPaths(mModel->rows());
    if (paths.isEmpty()) {
        DisplayMessage(HCLocalizedString(QStringLiteral("No items selected")));
        return;
    }
    Controls *c = controls();
    ZarnMoveToOriginalController *request = TrashViewCommon::startPutBack(this, this, paths, mPutBackLog);
    c->mOutputLabel->clear();
    c->noItemSelectedLbl->hide();
    // Stored before the request is started: the callbacks ignore a sender that is not this
    // pointer, so an early answer would otherwise be lost. It also marks the command as running,
    // which setTrashCommandsEnabled() below takes into account.
    mPutBackRequest = request;
    mPutBackCount = paths.size();
    setTrashCommandsEnabled(false);
    request->moveFilesToOriginalLocation();
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Moving...")));
    // The object string is the same for a put back in progress, successful or failed; the status
    // after it is what tells them apart.
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Inprogress"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
}

void TrashViewController::endPutBack()
{
    // Called from within the request's own callbacks, so the object is not deleted on the spot but
    // once control is back in the event loop. Clearing the pointer ends the running state and
    // makes later callbacks of this request be ignored.
    if (mPutBackRequest)
        mPutBackRequest->deleteLater();
    mPutBackRequest = nullptr;
}

void TrashViewController::MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *controller,
                                                                     const QVariantMap &output)
{
    // Ignores a callback from a request that is not the current one. The log is tested as well
    // because it is dereferenced below.
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    setOperationName(QString());
    QStringList moved;
    // The loop runs over the map's values, not its keys; the values are the moved paths.
    for (const QVariant &value : output)
        moved.append(value.toString());
    for (const QString &path : std::as_const(moved))
        TrashViewCommon::logMoved(*mPutBackLog, path.mid(1));
    const qsizetype count = moved.size();
    bool reloading = false;
    if (count > 0) {
        TrashViewCommon::recordMoved(moved);
        // Only a change is worth fetching the page again.
        if (User::sharedUser()->isZarnUser()) {
            reloadCurrentPageFromServer();
            reloading = true;
        }
    }
    reload();
    mPutBackLog->end(session(), TrashViewCommon::putBackEnding(count));
    HCLogger::logAppInterfaceTrace(QStringLiteral("Moved successfully"));
    endPutBack();
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Success"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
    endTrashCommand(reloading);
    // Shown last because endTrashCommand() may clear the operation line. One moved path reads "1
    // item moved successfully", three read "3 items moved successfully".
    DisplayMessage(TrashRows::countText(HCLocalizedString(QStringLiteral("%lu %@ moved successfully")), count));
}

void TrashViewController::MoveToOriginalDidFailWithError(const QString &error, ZarnMoveToOriginalController *controller)
{
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    mPutBackLog->fail(session(), TrashViewCommon::putBackEnding(0), error);
    // Compared in lower case, so the capitals of the reported error do not matter. A match
    // replaces the message on the operation line with an alert and leaves the trash view.
    const bool keyFailure = error.toLower().contains(QLatin1String("encryption verification failed"));
    endPutBack();
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Failed"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
    endTrashCommand(false);
    if (!keyFailure)
        DisplayMessage(TrashRows::shortError(error));
    if (keyFailure) {
        emit ShowAlertForEncryptionVerificationRequested();
        DisplayRemoteView();
    }
}

void TrashViewController::MoveToOriginalDidCancel(ZarnMoveToOriginalController *controller)
{
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    // The count 0 also makes putBackEnding() pass false for the upload. The rows stay as they are,
    // with their checks, so the user can start again.
    mPutBackLog->endCancelled(session(), TrashViewCommon::putBackEnding(0));
    endPutBack();
    endTrashCommand(false);
}

void TrashViewController::deleteForever()
{
    if (isTrashCommandRunning() || !mDeleteController)
        return;
    const QStringList paths = TrashRows::checkedPaths(mModel->rows());
    if (paths.isEmpty()) {
        DisplayMessage(HCLocalizedString(QStringLiteral("No items selected")));
        return;
    }
    Session *session = this->session();
    // The session asks the question below, so without one nothing can be confirmed and nothing is
    // deleted.
    if (!session)
        return;
    const qint64 answer = session->askUserWithTitle(
        HCLocalizedString(QStringLiteral("Would you like to delete the selected item(s)?")),
        HCLocalizedString(QStringLiteral("ApplicationFullName")),
        {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
    // Deletion goes on for the first button, "Yes", alone; any other answer ends the command
    // before a log is opened or a state is changed.
    if (answer != AlertAnswer::kFirstButton)
        return;
    Controls *c = controls();
    // Opened before startDelete(), because the callbacks write their items to this log and start
    // its record.
    mDeleteLog = TrashViewCommon::startDeleteLog(RemoteFileCommandLog::trashDeletion(), paths);
    mTotalFileCountValue = paths.size();
    c->mOutputLabel->clear();
    c->noItemSelectedLbl->hide();
    // Marked before the start, so that the buttons are off and a second command is refused from
    // the first moment. The finish, failure and cancel callbacks each clear it.
    mDeleteRunning = true;
    setTrashCommandsEnabled(false);
    mDeleteController->setDelegate(this);
    mDeleteController->startDelete(paths);
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Deleting...")));
}

void TrashViewController::deleteDidStart(ZarnDeleteController *)
{
    // Each run collects its deleted paths from empty; the finish callback takes both the count and
    // the list for the record from here.
    mEmptyTrashResultValue.clear();
    if (mDeleteLog)
        mDeleteLog->startRecord();
}

void TrashViewController::deleteDidReceiveData(const QString &itemPath)
{
    mEmptyTrashResultValue.append(itemPath);
    TrashViewCommon::logDeleted(mDeleteLog.get(), itemPath);
}

void TrashViewController::deleteDidReceiveErrors(const QString &itemPath)
{
    TrashViewCommon::logDeleteError(mDeleteLog.get(), itemPath);
}

void TrashViewController::deleteDidFinishSuccessfully(ZarnDeleteController *)
{
    Controls *c = controls();
    const qsizetype count = mEmptyTrashResultValue.size();
    // Items that could not be deleted mark the log through logDeleteError(), yet the run still
    // ends in this callback. The status therefore has to be looked at, and it is read before end()
    // closes the log.
    const bool failed = mDeleteLog && mDeleteLog->status() != RemoteFileCommandLog::Status::Success;
    bool reloading = false;
    if (count > 0) {
        const QString deleted = TrashRows::countText(HCLocalizedString(QStringLiteral("%lu %@ deleted")), count);
        RemoteFileCommandLog::message(QStringLiteral("Deleted items list:\n %1 \n %2 from trash")
                                          .arg(mEmptyTrashResultValue.join(QLatin1Char('\n')), deleted));
        c->mOutputLabel->setText(deleted);
        DisplayMessage(QString());
    }
    if (mDeleteLog)
        mDeleteLog->end(session(), {QStringLiteral("Delete"), count, RemoteFileCommandLog::RecordForm::Counts, count > 0});
    // Only a change is worth fetching the page again.
    if (count > 0 && User::sharedUser()->isZarnUser()) {
        reloadCurrentPageFromServer();
        reloading = true;
    }
    // Replaces the count set above on the same label. If 3 items were deleted and 1 was not, the
    // session record names the 3, while the label reports the failure.
    if (failed)
        c->mOutputLabel->setText(HCLocalizedString(QStringLiteral("Unable to delete. Try later.")));
    else
        HCLogger::logAppInterfaceTrace(QStringLiteral("Deleted(Trash) successfully"));
    mEmptyTrashResultValue.clear();
    mDeleteRunning = false;
    endTrashCommand(reloading);
}

void TrashViewController::deleteDidFailWithError(const QString &message, ZarnDeleteController *)
{
    // The count is the number of items asked for, not the number deleted. The last value is true
    // here, so a failure is uploaded, while a cancel passes false.
    if (mDeleteLog)
        mDeleteLog->fail(session(), {QStringLiteral("Delete"), mTotalFileCountValue, RemoteFileCommandLog::RecordForm::Counts, true},
                         message);
    mDeleteRunning = false;
    endTrashCommand(false);
    // Comes after endTrashCommand(), whose stopAnimation() would otherwise wipe the message.
    DisplayMessage(TrashRows::shortError(message));
    // The two tests are independent and ignore case: an error may ask for the encryption alert,
    // for the sign-out of a deleted computer, or for neither.
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("encryption verification failed")))
        emit ShowAlertForEncryptionVerificationRequested();
    if (lower.contains(QLatin1String("device is deleted/removed")))
        emit performLogoutOnComputerDeleteRequested();
}

// Cancelled at sign-out: ended as the deduplicated trash's Empty Trash is.
void TrashViewController::deleteDidCancel(ZarnDeleteController *)
{
    if (mDeleteLog)
        mDeleteLog->endCancelled(session(), {QStringLiteral("Delete"), mTotalFileCountValue,
                                             RemoteFileCommandLog::RecordForm::Counts, false});
    // The paths collected so far are dropped, and the page is not fetched again after a cancel.
    mEmptyTrashResultValue.clear();
    mDeleteRunning = false;
    endTrashCommand(false);
}
