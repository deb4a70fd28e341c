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
#include "restore/RestorePaneHost.h"
#include "restore/TrashViewCommon.h"
#include "restore/searchViewDelegateProtocol.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/ArchivedObject.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/ZarnMoveToOriginalController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "ui/ImageAndTextAndCheckBox.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVSplitView.h"
#include "ui/ProgressViewController.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSearchingInTrash = QStringLiteral("Searching in Trash...");
const QString kItemsNotFound = QStringLiteral("Items not found");
const QString kRestoreFiles = QStringLiteral("Restore files");
const QString kAnotherRestore = QStringLiteral("Unable to proceed as another instance of the restore operation is underway.");

} // namespace

struct TrashViewController::Controls {
    QTableView *mTableView = nullptr;
    QMenu *versionMenu = nullptr;
    QAction *versionsItem = nullptr;
    QCheckBox *checkAllButton = nullptr;
    QWidget *msegCtrl = nullptr;
    QPushButton *previous = nullptr;
    QPushButton *next = nullptr;
    QProgressBar *mContinuousProgress = nullptr;
    OVAnimatedTextField *mOpLabel = nullptr;
    OVAnimatedTextField *mOutputLabel = nullptr;
    OVAnimatedTextField *noItemSelectedLbl = nullptr;
    QLabel *itemsPlaceHolder = nullptr;
    QPushButton *mRestoreButton = nullptr;
    QPushButton *mPutbackFileBtn = nullptr;
    QPushButton *mDeleteForeverBtn = nullptr;
    QPushButton *mEmptyTrashNowBtn = nullptr;
    QPushButton *trashBackuBtn = nullptr;
    QPushButton *helpButton = nullptr;
    QLabel *mRestoreDestinationTitle = nullptr;
    QLineEdit *mRestoreDestinationLabel = nullptr;
    QPushButton *mrRestoreDestinationButton = nullptr;
    QLabel *mMachineNameLbl = nullptr;
    QLabel *trashLabel = nullptr;
    QWidget *maincontainerBox = nullptr;
    RestorePaneHost panes;
    OVSplitView *mSplitView = nullptr;
};

TrashViewController::TrashViewController(QObject *parent)
    : OVViewController(QStringLiteral("TrashView"), parent), mModel(new SearchResultModel(this))
{
    mModel->setVersionColumnShown(true);
    mModel->setTitle([](const FileSystemNode &node) { return node.fullPath(); });
    mModel->setToggle([this](int row) { toggleCheckBoxState(row); });
}

TrashViewController::~TrashViewController()
{
    if (mSearch)
        mSearch->setDelegate(nullptr);
    delete mControls;
}

// ------------------------------------------------------------------ controls

QWidget *TrashViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(nibName());
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    auto *c = new Controls;
    mControls = c;
    auto *outer = new QVBoxLayout(view);

    auto *header = new QHBoxLayout;
    c->trashBackuBtn = new QPushButton(HCLocalizedString(QStringLiteral("Back")), view);
    connect(c->trashBackuBtn, &QPushButton::clicked, this, [this] { DisplayRemoteView(); });
    c->trashLabel = new QLabel(HCLocalizedString(QStringLiteral("Trash")), view);
    c->mMachineNameLbl = new QLabel(view);
    c->msegCtrl = new QWidget(view);
    auto *segments = new QHBoxLayout(c->msegCtrl);
    segments->setContentsMargins(0, 0, 0, 0);
    c->previous = new QPushButton(QStringLiteral("<"), c->msegCtrl);
    c->previous->setAccessibleName(HCLocalizedString(QStringLiteral("Previous page")));
    c->next = new QPushButton(QStringLiteral(">"), c->msegCtrl);
    c->next->setAccessibleName(HCLocalizedString(QStringLiteral("Next page")));
    segments->addWidget(c->previous);
    segments->addWidget(c->next);
    connect(c->previous, &QPushButton::clicked, this, [this] { NavigateContent(0); });
    connect(c->next, &QPushButton::clicked, this, [this] { NavigateContent(1); });
    c->helpButton = new QPushButton(QStringLiteral("?"), view);
    c->helpButton->setAccessibleName(HCLocalizedString(QStringLiteral("Trash help")));
    connect(c->helpButton, &QPushButton::clicked, this, [this] { onlineHelp(); });
    header->addWidget(c->trashBackuBtn);
    header->addWidget(c->trashLabel);
    header->addWidget(c->mMachineNameLbl, 1);
    header->addWidget(c->msegCtrl);
    header->addWidget(c->helpButton);
    outer->addLayout(header);

    auto *lines = new QHBoxLayout;
    c->checkAllButton = new QCheckBox(view);
    c->checkAllButton->setAccessibleName(HCLocalizedString(QStringLiteral("Check all")));
    CheckAllBox::onUserChange(c->checkAllButton, this, [this] {
        const bool allOn = SearchRows::checkAllState(mModel->rows()) == SearchRows::CheckAll::On;
        CheckAllBox::set(mControls->checkAllButton, allOn ? Qt::Unchecked : Qt::Checked, false);
        checkUncheckAllNodes();
    });
    c->mContinuousProgress = new QProgressBar(view);
    c->mContinuousProgress->setRange(0, 0);
    c->mContinuousProgress->setMaximumWidth(60);
    c->mContinuousProgress->hide();
    c->mOpLabel = new OVAnimatedTextField(view);
    c->mOutputLabel = new OVAnimatedTextField(view);
    c->noItemSelectedLbl = new OVAnimatedTextField(view);
    c->noItemSelectedLbl->hide();
    lines->addWidget(c->checkAllButton);
    lines->addWidget(c->mContinuousProgress);
    lines->addWidget(c->mOpLabel);
    lines->addWidget(c->noItemSelectedLbl);
    lines->addWidget(c->mOutputLabel, 1);
    outer->addLayout(lines);

    c->maincontainerBox = new QWidget(view);
    auto *box = new QVBoxLayout(c->maincontainerBox);
    box->setContentsMargins(0, 0, 0, 0);
    c->mSplitView = new OVSplitView(Qt::Vertical, c->maincontainerBox);
    auto *tableArea = new QWidget(c->mSplitView);
    auto *tableLayout = new QVBoxLayout(tableArea);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    c->mTableView = new QTableView(tableArea);
    c->mTableView->setAccessibleName(HCLocalizedString(QStringLiteral("Trash items")));
    c->mTableView->setModel(mModel);
    c->mTableView->setItemDelegateForColumn(0, new ImageAndTextAndCheckBox(c->mTableView));
    c->mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    c->mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    c->mTableView->horizontalHeader()->setStretchLastSection(true);
    c->mTableView->setColumnWidth(0, 420);
    c->mTableView->verticalHeader()->hide();
    c->mTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    c->itemsPlaceHolder = new QLabel(HCLocalizedString(kItemsNotFound), tableArea);
    c->itemsPlaceHolder->setAlignment(Qt::AlignCenter);
    c->itemsPlaceHolder->hide();
    tableLayout->addWidget(c->mTableView);
    tableLayout->addWidget(c->itemsPlaceHolder);
    c->mSplitView->addWidget(tableArea);
    c->mSplitView->setShouldDrag(false);
    box->addWidget(c->mSplitView, 1);
    outer->addWidget(c->maincontainerBox, 1);
    c->panes.setPlaces(c->mSplitView, c->maincontainerBox);

    c->versionMenu = new QMenu(view);
    c->versionsItem = c->versionMenu->addAction(HCLocalizedString(QStringLiteral("Show Versions")));
    connect(c->mTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = mControls->mTableView->indexAt(at);
        const int row = index.isValid() ? index.row() : -1;
        mControls->versionsItem->setEnabled(validateVersionsMenuItem(row));
        if (mControls->versionMenu->exec(mControls->mTableView->viewport()->mapToGlobal(at)) == mControls->versionsItem)
            ShowVersionHistory(row);
    });

    auto *footer = new QHBoxLayout;
    c->mPutbackFileBtn = new QPushButton(HCLocalizedString(QStringLiteral("Put Back")), view);
    c->mDeleteForeverBtn = new QPushButton(HCLocalizedString(QStringLiteral("Delete Forever")), view);
    c->mEmptyTrashNowBtn = new QPushButton(HCLocalizedString(QStringLiteral("Empty Trash")), view);
    c->mEmptyTrashNowBtn->hide();
    c->mRestoreDestinationTitle = new QLabel(HCLocalizedString(QStringLiteral("Restore to:")), view);
    c->mRestoreDestinationLabel = new QLineEdit(view);
    c->mRestoreDestinationLabel->setReadOnly(true);
    c->mRestoreDestinationTitle->setBuddy(c->mRestoreDestinationLabel);
    c->mrRestoreDestinationButton = new QPushButton(HCLocalizedString(QStringLiteral("Change")), view);
    connect(c->mrRestoreDestinationButton, &QPushButton::clicked, this, [this] { openPanel(); });
    c->mRestoreButton = new QPushButton(HCLocalizedString(QStringLiteral("Restore Now")), view);
    c->mRestoreButton->setToolTip(HCLocalizedString(kRestoreFiles));
    connect(c->mRestoreButton, &QPushButton::clicked, this, [this] { DownloadButton(); });
    connect(c->mPutbackFileBtn, &QPushButton::clicked, this, [this] { putBack(); });
    connect(c->mDeleteForeverBtn, &QPushButton::clicked, this, [this] { deleteForever(); });
    footer->addWidget(c->mPutbackFileBtn);
    footer->addWidget(c->mDeleteForeverBtn);
    footer->addWidget(c->mEmptyTrashNowBtn);
    footer->addWidget(c->mRestoreDestinationTitle);
    footer->addWidget(c->mRestoreDestinationLabel, 1);
    footer->addWidget(c->mrRestoreDestinationButton);
    footer->addWidget(c->mRestoreButton);
    outer->addLayout(footer);
    return view;
}

TrashViewController::Controls *TrashViewController::controls()
{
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
QLineEdit *TrashViewController::mRestoreDestinationLabel() { return controls()->mRestoreDestinationLabel; }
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
    controls()->mMachineNameLbl->setText(TrashViewCommon::machineLabel(session()));
}

void TrashViewController::alert(const QString &message, const QString &title)
{
    TrashViewCommon::alert(session(), message, title);
}

// ------------------------------------------------------------------- listing

void TrashViewController::searchforPathWithRoot(const QString &path, const QString &root)
{
    if (path.isEmpty())
        return;
    mSearchedPath = path;
    mSearchedRoot = root;
    // Before sign-in there is nothing to list.
    if (!mSearch)
        return;
    Controls *c = controls();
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
        setPageButtons(false, true);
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
    setTrashCommandsEnabled(false);
    c->noItemSelectedLbl->hide();
    c->itemsPlaceHolder->hide();
    c->mOutputLabel->clear();
}

void TrashViewController::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller)
{
    if (controller != mSearch || !mSearch->isRunning())
        return;
    if (mModel->rows().isEmpty())
        emit displaySearchViewWithRootRequested(QString(), QStringLiteral("/"));
    const bool showHidden = HCUtility::ShowHiddenFilesKey();
    const bool storageService = User::sharedUser()->isZarnUser();
    QList<FileSystemNode> shown;
    shown.reserve(rows.size());
    for (const QVariant &value : rows) {
        const QVariantMap record = value.toMap();
        currRefId = record.value(QStringLiteral("RefId")).toString();
        if (SearchRows::isSkipped(record, showHidden)) {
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
            const bool full = TrashRows::isFullPage(count, mSkippedOnPage);
            mSearch->setMSearchShouldContinue(full);
            if (!full)
                c->next->setEnabled(false);
            archiveCurrentPage();
        } else {
            c->mOutputLabel->setText(SearchRows::foundText(count));
        }
    } else {
        const int page = mSearch->mCurrentPageIndex();
        mSearch->setMSearchShouldContinue(false);
        if (page > 0) {
            // An empty page after a full one: the previous page was the last.
            mSearch->setMCurrentPageIndex(page - 1);
            mSearch->setMMaxPageIndex(page - 1);
            fetchFromFileOrServer(page - 1);
            c->next->setEnabled(false);
        } else {
            setPageButtons(false, false);
            DisplayMessage(HCLocalizedString(kItemsNotFound));
            c->itemsPlaceHolder->show();
        }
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
    stopAnimation();
    if (error.contains(QLatin1String("account has been cancelled")))
        emit performLogOutOnAccountCancelRequested();
    if (error.contains(QLatin1String("failed to get the device information"))
        || error.contains(QLatin1String("Invalid device id")))
        emit checkForDevicesRequested(false);
    if (error.contains(QLatin1String("encryption verification failed")))
        emit ShowAlertForEncryptionVerificationRequested();
    emit searchEnded();
}

void TrashViewController::searchDidCancel(ZarnSearchController *controller)
{
    if (controller != mSearch)
        return;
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
    Controls *c = controls();
    c->previous->setEnabled(previous);
    c->next->setEnabled(next);
}

void TrashViewController::showPageCount()
{
    if (!mSearch || mModel->rows().isEmpty())
        return;
    controls()->mOutputLabel->setText(TrashRows::pageCountText(mSearch->mCurrentPageIndex(), mModel->rows().size()));
}

void TrashViewController::NavigateContent(int direction)
{
    if (!mSearch || mSearch->isRunning())
        return;
    Controls *c = controls();
    const int current = mSearch->mCurrentPageIndex();
    const int highest = mSearch->mMaxPageIndex();
    if (!mSearch->mSearchShouldContinue() && direction == 1 && current >= highest) {
        c->next->setEnabled(false);
        return;
    }
    setCheckAllOff();
    startAnimation();
    setOperationName(HCLocalizedString(kSearchingInTrash));
    c->mOutputLabel->clear();
    if (direction == 1) {
        c->previous->setEnabled(true);
        mSearch->setMCurrentPageIndex(current + 1);
        if (current >= highest)
            mSearch->setMMaxPageIndex(current + 1);
        fetchFromFileOrServer(current + 1);
        return;
    }
    if (current < 1) {
        c->previous->setEnabled(false);
        stopAnimation();
        setOperationName(QString());
        showPageCount();
        return;
    }
    if (current <= highest)
        c->next->setEnabled(true);
    mSearch->setMCurrentPageIndex(current - 1);
    fetchFromFileOrServer(current - 1);
}

void TrashViewController::fetchFromFileOrServer(int page)
{
    const std::optional<QVariantMap> archived = mSearch->loadArchivedFile(page);
    if (!archived) {
        lastRefId = currRefId;
        emptyRows();
        mSkippedOnPage = 0;
        mSearch->searchRow(currRefId.toInt());
        return;
    }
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
    if (archived && !archived->isEmpty())
        lastRefId = archived->firstKey();
    mSearch->deletePageFromIndex(page);
    emptyRows();
    reload();
    stopAnimation();
    startAnimation();
    setOperationName(HCLocalizedString(kSearchingInTrash));
    mSkippedOnPage = 0;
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
    if (!mControls)
        return;
    QCheckBox *box = mControls->checkAllButton;
    switch (SearchRows::checkAllState(mModel->rows())) {
    case SearchRows::CheckAll::Mixed:
        CheckAllBox::set(box, Qt::PartiallyChecked, true);
        break;
    case SearchRows::CheckAll::On:
        CheckAllBox::set(box, Qt::Checked, box->isTristate());
        break;
    case SearchRows::CheckAll::Off:
        CheckAllBox::set(box, Qt::Unchecked, box->isTristate());
        break;
    }
}

void TrashViewController::toggleCheckBoxState(int row)
{
    QList<FileSystemNode> &rows = mModel->rows();
    if (row < 0 || row >= rows.size())
        return;
    FileSystemNode &node = rows[row];
    node.setCheckBoxState(node.checkBoxState() == 0 ? 1 : 0);
    reload();
}

void TrashViewController::checkUncheckAllNodes()
{
    QCheckBox *box = controls()->checkAllButton;
    if (box->checkState() == Qt::PartiallyChecked)
        CheckAllBox::set(box, Qt::Checked, box->isTristate());
    const int state = box->checkState() == Qt::Checked ? 1 : 0;
    for (FileSystemNode &node : mModel->rows())
        node.setCheckBoxState(state);
    reload();
}

bool TrashViewController::validateVersionsMenuItem(int clickedRow) const
{
    return clickedRow >= 0 && clickedRow < mModel->rows().size()
           && mModel->rows().at(clickedRow).fileVersion().toInt() > 1;
}

// ------------------------------------------------------------ Restore Now

bool TrashViewController::borrowProgressPanel()
{
    if (mRemoteView)
        mProgressViewController = mRemoteView->progressViewController();
    return mProgressViewController;
}

void TrashViewController::DownloadButton()
{
    if (!mRemoteView)
        return;
    if (mRemoteView->isRestoreRunning()) {
        alert(kAnotherRestore, QStringLiteral("Restore in progress"));
        return;
    }
    if (borrowProgressPanel()) {
        mProgressViewController->setHiddenPauseButton(true);
        mProgressViewController->setPercentage(QStringLiteral("0"));
    }
    const QString destination = mRemoteView->restoreDestination();
    if (!destination.isEmpty())
        QDir().mkpath(destination);
    if (mVersionViewShown && mVersionView && mVersionView->hasSelectedVersion()) {
        mRemoteView->setIsRestoreRunning(true);
        emit setSearchInProgressRequested(false);
        emit setTrashSearchInProgressRequested(true);
        emit setMIsTrashTreeViewRestoreProgressRequested(false);
        emit setRestoreMiniProgressHiddenRequested(false);
        mVersionView->performVersionRestore();
        return;
    }
    const TrashRows::Selection chosen = TrashRows::restoreSelection(mModel->rows());
    if (chosen.sizes.isEmpty()) {
        alert(QStringLiteral("Please select a file that you wish to restore."));
        return;
    }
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
    mRemoteView->setIsTrashSearchRestore(true);
    mRemoteView->setIsSearchRestore(false);
    // Marked before the start: a start abandoned at the trusted-device step
    // ends through operationDidCancel, which must find the marks to undo.
    emit setSearchInProgressRequested(false);
    emit setTrashSearchInProgressRequested(true);
    emit setMIsTrashTreeViewRestoreProgressRequested(false);
    emit setRestoreMiniProgressHiddenRequested(false);
    Controls *c = controls();
    c->mRestoreButton->setEnabled(false);
    c->mRestoreButton->setToolTip(HCLocalizedString(QStringLiteral("Restore in progress")));
    mRemoteView->startRestoreOperationWithType(4);
}

bool TrashViewController::saveDataToDisk()
{
    // The online pair: a trash restore replaces the online restore set the
    // daemon reads.
    AccountFiles &files = AccountFiles::of(session());
    const bool written = RestoreSetFiles::write(files, RestoreSetFiles::Mode::Online,
                                                {mTrashRestoreSetSizeDictValue, mTrashRestoreSetArrayValue}, QString());
    if (mRemoteView) {
        if (::RestoresetViewController *panel = mRemoteView->RestoresetViewController())
            panel->setMIsLocalRemoteView(false);
    }
    return written;
}

void TrashViewController::restoreEnd(bool removePanel)
{
    Controls *c = controls();
    c->mRestoreButton->setEnabled(true);
    c->mRestoreButton->setToolTip(HCLocalizedString(kRestoreFiles));
    if (!removePanel)
        return;
    toggleProgressView(mProgressViewController, true);
    if (mRemoteView)
        mRemoteView->setIsRestoreRunning(false);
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
    Controls *c = controls();
    c->mRestoreButton->setToolTip(HCLocalizedString(kRestoreFiles));
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Stopping restore operation...")));
    if (mRemoteView)
        mRemoteView->stopProcess(panel);
    c->mRestoreButton->setEnabled(true);
}

// ---------------------------------------------------------- versions, panes

void TrashViewController::ShowVersionHistory(int clickedRow)
{
    if (!validateVersionsMenuItem(clickedRow))
        return;
    QString path = mModel->rows().at(clickedRow).fullPath();
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    auto *request = new ZarnVersionHistoryController(this);
    request->setFilePath(path);
    request->setIsZarnTrash(true);
    request->setMIsLocalDiskOperation(false);
    request->setDelegate(this);
    request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    request->setProxyObjectWithSettingsFile(AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting));
    if (mVersionView)
        mVersionView->removeAllVersionsArray();
    if (mVersionRequest)
        mVersionRequest->setDelegate(nullptr);
    mVersionRequest = request;
    request->StartVersionHistory();
    removeVersionView();
    showVersionView();
    if (mVersionView)
        mVersionView->startListing(path, path);
}

void TrashViewController::ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                                            const QList<FileSystemNode> &versions)
{
    if (controller == mVersionRequest && mVersionView)
        mVersionView->showListedVersions(versions);
    controller->deleteLater();
}

void TrashViewController::ZarnVersionHistoryDidFailWithError(const QString &, ZarnVersionHistoryController *controller)
{
    if (controller == mVersionRequest && mVersionView)
        mVersionView->showListingFailed();
    controller->deleteLater();
}

void TrashViewController::showVersionView()
{
    Controls *c = controls();
    if (mProgressViewShown)
        removeProgressView();
    c->panes.showVersionPane(mVersionView);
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

void TrashViewController::setDestinationControlsHidden(bool hidden)
{
    Controls *c = controls();
    c->mRestoreDestinationTitle->setHidden(hidden);
    c->mRestoreDestinationLabel->setHidden(hidden);
    c->mrRestoreDestinationButton->setHidden(hidden);
}

void TrashViewController::showProgressView()
{
    Controls *c = controls();
    c->mOutputLabel->clear();
    if (mVersionViewShown)
        removeVersionView();
    borrowProgressPanel();
    c->panes.showProgressPane(mProgressViewController, this);
    mProgressViewShown = true;
    setDestinationControlsHidden(true);
    c->msegCtrl->hide();
    emit setHelpButtonHiddenRequested(true);
    emit setRestoreMiniProgressHiddenRequested(true);
    hideOperationViews();
}

void TrashViewController::removeProgressView()
{
    controls()->panes.removeProgressPane(mProgressViewController);
    mProgressViewShown = false;
    setDestinationControlsHidden(false);
    emit setHelpButtonHiddenRequested(false);
    displayOperationViews();
}

void TrashViewController::toggleProgressView(ProgressViewController *, bool hidden)
{
    if (!hidden)
        return;
    removeProgressView();
    emit setRestoreMiniProgressHiddenRequested(false);
}

void TrashViewController::displayOperationViews()
{
    Controls *c = controls();
    c->mContinuousProgress->setVisible(mSearch && mSearch->isRunning());
    c->mOutputLabel->show();
    c->mOpLabel->show();
    if (User::sharedUser()->isZarnUser()) {
        c->msegCtrl->show();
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
    QLineEdit *label = controls()->mRestoreDestinationLabel;
    label->setText(path);
    label->setToolTip(path);
}

QString TrashViewController::restoreDestination() const
{
    return mControls ? mControls->mRestoreDestinationLabel->text() : QString();
}

void TrashViewController::openPanel()
{
    TrashViewCommon::chooseDestination(session(), mFolderPanel, view(), controls()->mRestoreDestinationLabel, mRemoteView,
                                       mWritabilityTest);
}

void TrashViewController::DisplayMessage(const QString &text)
{
    Controls *c = controls();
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
    c->mOpLabel->setAnimatedText(QString());
    c->mOpLabel->clear();
}

void TrashViewController::DisplayRemoteView()
{
    if (mRemoteView)
        mRemoteView->mImgViewRefreshGuide()->hide();
    cancelSearch();
    if (!(mRemoteView && mRemoteView->isTrashSearchRestore()))
        emptyRows();
    DisplayMessage(QString());
    if (mDelegate)
        mDelegate->displayRemoteView();
    emit clearSearchFieldRequested();
}

void TrashViewController::onlineHelp()
{
    Session *session = this->session();
    if (!session)
        return;
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    session->openPage(QUrl(base + QStringLiteral("/help/Mac/trash.htm")));
}

void TrashViewController::cancelDelete()
{
    if (mDeleteController && mDeleteController->isRunning())
        mDeleteController->cancelDelete();
}

void TrashViewController::setVersionView(VersionViewController *controller)
{
    if (mVersionView)
        disconnect(mVersionView, &VersionViewController::removeVersionViewRequested, this, nullptr);
    mVersionView = controller;
    if (!controller)
        return;
    controller->setRestoreView(mRemoteView, false);
    controller->setIsZarnTrash(true);
    connect(controller, &VersionViewController::removeVersionViewRequested, this, [this] { removeVersionView(); });
}

void TrashViewController::setRemoteView(RemoteViewController *remote)
{
    mRemoteView = remote;
    if (mVersionView)
        mVersionView->setRestoreView(remote, false);
}

// ------------------------------------------------ Put Back and Delete Forever

bool TrashViewController::isTrashCommandRunning() const
{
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
    const bool on = enabled && !isTrashCommandRunning();
    c->mPutbackFileBtn->setEnabled(on);
    c->mDeleteForeverBtn->setEnabled(on);
}

void TrashViewController::endTrashCommand(bool reloading)
{
    // A page fetched again ends the busy state when it ends.
    if (!reloading)
        stopAnimation();
    setTrashCommandsEnabled(!(mSearch && mSearch->isRunning()));
    emit trashCommandEnded();
}

void TrashViewController::postLogNotification(const QString &operation, const QString &object, const QString &status,
                                              const QString &startTime, const QString &endTime)
{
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
    mPutBackRequest = request;
    mPutBackCount = paths.size();
    setTrashCommandsEnabled(false);
    request->moveFilesToOriginalLocation();
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Moving...")));
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Inprogress"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
}

void TrashViewController::endPutBack()
{
    if (mPutBackRequest)
        mPutBackRequest->deleteLater();
    mPutBackRequest = nullptr;
}

void TrashViewController::MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *controller,
                                                                     const QVariantMap &output)
{
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    setOperationName(QString());
    QStringList moved;
    for (const QVariant &value : output)
        moved.append(value.toString());
    for (const QString &path : std::as_const(moved)) {
        const QString line = QStringLiteral("Moved file %1").arg(path.mid(1));
        mPutBackLog->write(line, false);
        HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
    }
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
    mPutBackLog->end(session(), {QStringLiteral("PutBack"), count, RemoteFileCommandLog::RecordForm::Counts, count > 0});
    HCLogger::logAppInterfaceTrace(QStringLiteral("Moved successfully"));
    endPutBack();
    postLogNotification(QStringLiteral("PutBack"), QStringLiteral("PutbackOperationDidFail"), QStringLiteral("Success"),
                        RemoteFileCommandLog::startTime(), HCUtility::getSessionLogTime());
    endTrashCommand(reloading);
    DisplayMessage(TrashRows::countText(HCLocalizedString(QStringLiteral("%lu %@ moved successfully")), count));
}

void TrashViewController::MoveToOriginalDidFailWithError(const QString &error, ZarnMoveToOriginalController *controller)
{
    if (controller != mPutBackRequest || !mPutBackLog)
        return;
    mPutBackLog->fail(session(), {QStringLiteral("PutBack"), 0, RemoteFileCommandLog::RecordForm::Counts, false}, error);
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
    mPutBackLog->endCancelled(session(), {QStringLiteral("PutBack"), 0, RemoteFileCommandLog::RecordForm::Counts, false});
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
    if (!session)
        return;
    const qint64 answer = session->askUserWithTitle(
        HCLocalizedString(QStringLiteral("Would you like to delete the selected item(s)?")),
        HCLocalizedString(QStringLiteral("ApplicationFullName")),
        {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
    if (answer != AlertAnswer::kFirstButton)
        return;
    Controls *c = controls();
    mDeleteLog = std::make_unique<RemoteFileCommandLog>(RemoteFileCommandLog::trashDeletion());
    mDeleteLog->openSessionLog();
    mDeleteLog->writeStandardHeader(
        QStringLiteral("Delete Operation"),
        TextFormat::fill(HCLocalizedString(QStringLiteral("\nDelete Content:\n%@\n")), {paths.join(QLatin1Char('\n'))}));
    mTotalFileCountValue = paths.size();
    c->mOutputLabel->clear();
    c->noItemSelectedLbl->hide();
    mDeleteRunning = true;
    setTrashCommandsEnabled(false);
    mDeleteController->setDelegate(this);
    mDeleteController->startDelete(paths);
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Deleting...")));
}

void TrashViewController::deleteDidStart(ZarnDeleteController *)
{
    mEmptyTrashResultValue.clear();
    if (mDeleteLog)
        mDeleteLog->startRecord();
}

void TrashViewController::deleteDidReceiveData(const QString &itemPath)
{
    mEmptyTrashResultValue.append(itemPath);
    const QString line =
        QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), itemPath.mid(1));
    if (mDeleteLog)
        mDeleteLog->write(line, false);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
    RemoteFileCommandLog::message(line);
}

void TrashViewController::deleteDidReceiveErrors(const QString &itemPath)
{
    if (itemPath.isEmpty() || !mDeleteLog)
        return;
    // The run goes on; it ends as a failure.
    mDeleteLog->write(itemPath, true);
    mDeleteLog->markFailure();
}

void TrashViewController::deleteDidFinishSuccessfully(ZarnDeleteController *)
{
    Controls *c = controls();
    const qsizetype count = mEmptyTrashResultValue.size();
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
    if (mDeleteLog)
        mDeleteLog->fail(session(), {QStringLiteral("Delete"), mTotalFileCountValue, RemoteFileCommandLog::RecordForm::Counts, true},
                         message);
    mDeleteRunning = false;
    endTrashCommand(false);
    DisplayMessage(TrashRows::shortError(message));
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
    mEmptyTrashResultValue.clear();
    mDeleteRunning = false;
    endTrashCommand(false);
}
