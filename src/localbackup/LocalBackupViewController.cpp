// The local backup pane: its outlets and set-up, the stacking of its boxes,
// the idle and progress areas, the pause button's look, the administrator
// lock of the local set, the set table's clicks and menu, and the colours.

#include "localbackup/LocalBackupViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/operations/ZarnFolderSizeController.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "ui/BackupSetLockLook.h"
#include "ui/BackupSummaryPanel.h"
#include "ui/OVNamedColors.h"
#include "ui/OutletHostView.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include "backupset/BackupSetTableModel.h"
#include "localbackup/LocalBackupLocationWindow.h"
#include "localbackup/LocalDestinationModel.h"
#include "ui/DraggableTableView.h"
#include <QVBoxLayout>

namespace {

const QColor kBlue(0, 113, 188);
const QColor kPressed(169, 214, 244);
const QColor kLightFill(234, 240, 244);

QString text(const char *key)
{
    return HCLocalizedString(QLatin1String(key));
}

void setTitle(QAbstractButton *button, const QString &title, const QColor &colour, int size)
{
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(button, title, colour,
                                                                   QStringLiteral("HelveticaNeue"), size,
                                                                   Qt::AlignCenter, 30);
}

// A box of the pane: a light fill with its border.
void styleBox(QWidget *box)
{
    // A plain QWidget subclass does not paint a style sheet's background unless this attribute is
    // set.
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the box itself, so the widgets inside it do not take on the fill and
    // border. It is built from objectName(), which therefore has to be set before this runs;
    // buildOutlets() does so in the constructor, long before loadView() styles the boxes.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; }")
                           .arg(box->objectName(),
                                OVNamedColors::color(QStringLiteral("HeaderBoxColor")).name(),
                                OVNamedColors::color(QStringLiteral("BorderColorForOuterBox")).name()));
}

} // namespace

// The order matters: the models come first because buildOutlets() hands mSetModel to the table,
// the outlets are named and wired before buildPane() lays them out, and the starting state is
// applied last, to widgets that already sit in the pane.
LocalBackupViewController::LocalBackupViewController(QObject *parent)
    : OVViewController(QStringLiteral("DedupLocalBackup"), parent)
    , mSetTable(new DraggableTableView)
    , mTableMenu(new QMenu)
{
    mFileListDbQuery = std::make_unique<LocalOVDatabaseWrapper>();
    // Both models are children of this controller, so Qt deletes them after the destructor's body
    // has run. They thus outlive the table, which is deleted inside that body.
    mSetModel = new BackupSetTableModel(this);
    mDestinations = new LocalDestinationModel(this);
    buildOutlets();
    // Every outlet sits in the pane from the start, so that none is ever
    // shown as a window of its own; the pane is handed out on first use.
    mHostView = buildPane();
    // Set-up: nothing runs, the pane starts without its progress box.
    mIsPaused = false;
    mInteractiveOperationFlag = true;
    mBackupRunningFlag = false;
    mIsLocalBackupRunningChkForRefreshGuide = false;
    mJobType.clear();
    mCurrentDestination.clear();
    hideFourthBoxCompletely();
    hideAndShowVisualHelp(true);
    mDisableUI = false;
    mIsWifiDevice = false;
    mTotalFileCount = 0;
    // Id 1 is the local cell and id 0 the online one. The group is exclusive, so checking one
    // clears the other. buildOutlets() must have added the cells by now, or button(1) would be
    // null.
    mLocalBackupStateButton.button(1)->setChecked(true);
    mLocalChangeBackupSetButton.setEnabled(true);
    mLocalStartBackupImmdtly.setEnabled(true);
    mScheduleBtn.setEnabled(true);
    hideCircularProgress();
    // Has to follow the reset of mIsPaused, because it also picks the pause button's look from
    // that flag.
    applyColours();
    addRemoveDefaultMessage();
    addVolumesToPopupButton();
}

LocalBackupViewController::~LocalBackupViewController()
{
    // The panel and the file type box may not exist; deleting a null pointer does nothing, so
    // neither needs a test.
    delete mSummaryPanel.data();
    delete mFileTypeBox.data();
    // The menu was made without a parent, so no other object deletes it.
    delete mTableMenu;
    // The outlets are plain members, while a Qt parent deletes its children with delete. They have
    // to leave their parents before the pane goes, or the pane would try to free memory that was
    // not allocated on its own.
    OutletHostView::releaseEverywhere(memberOutlets());
    // Deleting the table takes it out of its parent's list of children, so deleting the pane below
    // does not reach it a second time.
    delete mSetTable;
    // A pane never handed out is still this controller's.
    if (mHostView && !mHostView->parent())
        delete mHostView.data();
}

// The widgets held by value. buildPane() has the pane borrow each of them and the destructor
// releases them again, so a new member widget placed in the pane has to be added here too.
// mSetTable is left out because it is allocated with new and deleted by the destructor itself.
QList<QWidget *> LocalBackupViewController::memberOutlets()
{
    return {&mBoxOneView,        &mBoxTwoView,        &mBoxThreeView,
            &mBoxFourView,       &mProgressPathBox,   &mLocalProgressView, &mDummyView,
            &mStartBackupView,   &mVolumes,  &mVolumesLabel,   &mDestinationPath,   &mLocalChangeBackupSetButton,
            &mLocalLockImage,    &mBackupPathButton,  &mLocalStartBackupImmdtly, &mScheduleBtn,
            &mPauseBtn,          &mStopBtn,           &mLocalBackupLocationButton, &mHideProgressButton,
            &mCustomProgressBtn, &mBackupIsinProgressBtn, &mLevel,        &mSpinner,
            &mPercentage,        &mEstimated,         &mElapsed,           &mSpeed,
            &mProcessStatus,     &mFilePath,          &mDefault,           &mSpaceUsedLabel, &mEstimatedLocalBackupSetSizeLabelView,
            &mLocalBackupSpaceProgressIndicator, &mMountProgress,
            &mLocalBackupSetVisualHelp, &mLocalDestinationPathVisualHelp, &mScheduleNowVisualHelp,
            &mBackupNowVisualHelp, &mUsedSpaceCalButton, &mTitleLabel, &mOnlineHelpButton,
            &mExpendCollapseBtn, &mRestoreNowBtn, &mLocalSchedulerButton, &mLocalBackupSettingsButton,
            &mViewExcludeButton, &mLocalSendReportButton};
}

// Names, configures and connects the outlets, and ends with buildNavigation() for the header and
// the lower row of buttons. It must run once only: a second run would connect the signals again
// and each click would act twice. Layout is left to buildPane().
void LocalBackupViewController::buildOutlets()
{
    const struct {
        QWidget *widget;
        const char *name;
    } names[] = {
        {&mProgressPathBox, "LocalbackupViewPath"},
        {&mLocalProgressView, "localProgressView"}, {&mDummyView, "dummyView"},
        {&mStartBackupView, "startBackupView"},   {&mBoxOneView, "mBoxOne"},
        {&mBoxTwoView, "mBoxTwo"},                {&mBoxThreeView, "mBoxThree"},
        {&mBoxFourView, "mBoxFour"},              {&mVolumes, "mVolumes"},
        {&mDestinationPath, "localBackupDestinationPath"}, {&mBackupPathButton, "mBackupPathBtn"},
        {&mLocalStartBackupImmdtly, "localStartBackupImmdtly"}, {&mScheduleBtn, "scheduleBtn"},
        {&mPauseBtn, "mPauseButton"},             {&mStopBtn, "mStopButton"},
        {&mCustomProgressBtn, "customProgressBtn"}, {&mLevel, "mLevelIndicator"},
        {&mSpinner, "mProgressIndicator"},        {&mPercentage, "mPercentageLabel"},
        {&mEstimated, "mEstimatedTime"},          {&mElapsed, "mElapsedTime"},
        {&mSpeed, "mSpeedTextLabel"},             {&mProcessStatus, "mProcessStatusLabel"},
        {&mFilePath, "mFilePathLabel"},           {&mDefault, "mDefaultLabel"},
        {mSetTable, "mLocalBackupSetTableView"},
    };
    // The names of the boxes are more than labels: styleBox() uses them as style sheet selectors.
    for (const auto &entry : names)
        entry.widget->setObjectName(QLatin1String(entry.name));

    QButtonGroup &state = mLocalBackupStateButton;
    for (int tag : {0, 1}) {
        // The cells are hidden and carry the online or local choice as the group's checked id. As
        // children of mStartBackupView they are deleted along with it.
        auto *cell = new QPushButton(&mStartBackupView);
        cell->setCheckable(true);
        cell->hide();
        state.addButton(cell, tag);
    }
    state.setExclusive(true);

    // The range is that of a percentage, so the level from a progress report needs no scaling.
    mLevel.setRange(0, 100);
    mLevel.setTextVisible(false);
    // The spinner: a bar without a range moves on its own.
    mSpinner.setRange(0, 0);
    mSpinner.setTextVisible(false);
    // A QLabel otherwise guesses the format from its text, and a file name that contains something
    // like "<b>" would be drawn as markup instead of as written.
    mFilePath.setTextFormat(Qt::PlainText);
    mSpeed.setTextFormat(Qt::PlainText);
    mProcessStatus.setTextFormat(Qt::PlainText);
    mDefault.setText(text("Add files and folders to your local backup set"));
    mDefault.setAlignment(Qt::AlignCenter);
    mLocalLockImage.setObjectName(QStringLiteral("localLockImage"));
    // The administrator's lock, drawn where the image "lock_new" would be.
    mLocalLockImage.setProperty("imageName", QStringLiteral("lock_new"));
    mLocalLockImage.hide();
    mSetTable->setModel(mSetModel);
    mSetTable->setDelegate(this);
    // Two columns: the name and the size; the file counts are the online table's.
    mSetTable->setColumnHidden(BackupSetTableModel::CountColumn, true);
    // Turning sorting on can make Qt sort the model at once. The sort handler is set further down,
    // so that first sort does not reach sortSetTable().
    mSetTable->setSortingEnabled(true);
    // The table takes drops but starts no drags. Whether a drop is welcome and what it does are
    // decided by validateDrop() and acceptDrop(), connected through the model below.
    mSetTable->setDragDropMode(QAbstractItemView::DropOnly);
    mSetTable->setAcceptDrops(true);
    mSetModel->setEnumeratedMode([] { return false; });
    // The session is looked up each time the model asks, not now, because there may be none yet;
    // without one the answer is false and no row is marked.
    mSetModel->setMarksUnreadable([this] { return session() && session()->state().isFDAControlsSupported(); });
    mSetModel->setDropHandlers([this](const QMimeData *data) { return validateDrop(data); },
                               [this](const QMimeData *data) { return acceptDrop(data); });
    mSetModel->setSortHandler([this](const QString &key, bool ascending) { sortSetTable(key, ascending); });
    mSetTable->setAccessibleName(text("Local backup set"));
    mSetTable->verticalHeader()->hide();
    // The path takes the room; the size keeps what its text needs. Paths
    // stay on one line, shortened in the middle when too long.
    mSetTable->horizontalHeader()->setStretchLastSection(false);
    mSetTable->horizontalHeader()->setSectionResizeMode(BackupSetTableModel::FilenameColumn, QHeaderView::Stretch);
    mSetTable->horizontalHeader()->setSectionResizeMode(BackupSetTableModel::SizeColumn, QHeaderView::ResizeToContents);
    mSetTable->setWordWrap(false);
    mSetTable->setTextElideMode(Qt::ElideMiddle);
    mSetTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mSetTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy Qt does not emit customContextMenuRequested, and the handler below that
    // opens the menu would not run.
    mSetTable->setContextMenuPolicy(Qt::CustomContextMenu);
    mRemoveSelected = mTableMenu->addAction(text("Remove Selected"));
    mRemoveAll = mTableMenu->addAction(text("Remove All"));
    // The position arrives in viewport coordinates, which suits rowAt() and is why the viewport
    // maps it to the screen. rowAt() gives -1 below the last row. The items are validated before
    // the menu opens, so it appears with the right ones enabled; with mTableMenuAttached false the
    // row is still recorded but no menu opens.
    connect(mSetTable, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        tableRightClicked(mSetTable->rowAt(at.y()));
        if (mTableMenuAttached)
            mTableMenu->popup(mSetTable->viewport()->mapToGlobal(at));
    });
    connect(mSetTable, &QTableView::clicked, this, [this] { singleClick(); });
    connect(mRemoveSelected, &QAction::triggered, this, [this] { removeSelectedItems(); });
    connect(mRemoveAll, &QAction::triggered, this, [this] { removeAllItems(); });
    connect(&mSetTimer, &QTimer::timeout, this, [this] { UpdateLocalBackupSetSize(false); });
    // The activated signal comes from the user's choice and not from changes made in code, so
    // filling the pop-up or setting its index does not run popUpItemChosen(). It also comes when
    // the user picks the current entry again.
    connect(&mVolumes, &QComboBox::activated, this, [this](int index) { popUpItemChosen(index); });
    connect(&mLocalBackupLocationButton, &QPushButton::clicked, this, [this] { localBackupVolumes(); });
    mVolumes.setObjectName(QStringLiteral("mVolumes"));
    mVolumesLabel.setObjectName(QStringLiteral("backupLocationLabel"));
    mVolumesLabel.setText(text("Backup drive"));
    mVolumesLabel.setBuddy(&mVolumes);
    // The destination's name: the pop-up shows it.
    mDestinationPath.hide();
    mEstimatedLocalBackupSetSizeLabelView.setObjectName(QStringLiteral("mEstimatedLocalBackupSetSizeLabel"));
    mEstimatedLocalBackupSetSizeLabelView.hide();
    mSpaceUsedLabel.setObjectName(QStringLiteral("mSpaceUsed"));
    for (QProgressBar *busy : {&mLocalBackupSpaceProgressIndicator, &mMountProgress}) {
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(60);
        busy->hide();
    }
    mLocalBackupSpaceProgressIndicator.setObjectName(QStringLiteral("localBackupSpaceProgressIndicator"));
    mMountProgress.setObjectName(QStringLiteral("mountProgress"));

    const struct {
        QLabel *help;
        const char *name;
        const char *tip;
    } helps[] = {
        {&mLocalBackupSetVisualHelp, "mLocalBackupSetVisualHelp", "Add files and folders to your local backup set"},
        {&mLocalDestinationPathVisualHelp, "mLocalDestinationPathVisualHelp", "Choose the drive to back up to"},
        {&mScheduleNowVisualHelp, "mScheduleNowVisualHelp", "Schedule your local backup"},
        {&mBackupNowVisualHelp, "mBackupNowVisualHelp", "Start your local backup now"},
    };
    for (const auto &help : helps) {
        help.help->setObjectName(QLatin1String(help.name));
        help.help->setText(text(help.tip));
        help.help->setWordWrap(true);
    }

    connect(&mLocalStartBackupImmdtly, &QPushButton::clicked, this, [this] { backupNow(); });
    connect(&mScheduleBtn, &QPushButton::clicked, this, [this] { scheduleLocalBackupNow(); });
    connect(&mPauseBtn, &QPushButton::clicked, this, [this] { pauseLocalBackup(); });
    connect(&mStopBtn, &QPushButton::clicked, this, [this] { stopLocalBackup(); });
    // The ring and the "Backup is in progress" button share one action, so whichever of them is
    // visible leads to the progress box.
    connect(&mCustomProgressBtn, &QPushButton::clicked, this, [this] { customProgressBtnAction(); });
    connect(&mBackupIsinProgressBtn, &QPushButton::clicked, this, [this] { customProgressBtnAction(); });
    // True marks this as the user's own wish to close the box, which clears the flag that
    // customProgressBtnAction() set on opening it.
    connect(&mHideProgressButton, &QPushButton::clicked, this, [this] { hideAndShowProgressBar(true); });
    connect(&mLocalChangeBackupSetButton, &QPushButton::clicked, this, [this] { changeBackupSet(); });
    mBackupIsinProgressBtn.setText(text("Backup is in progress"));
    // Buttons whose title is a picture or comes later still say what they are.
    mBackupPathButton.setAccessibleName(text("Local backup location"));
    mCustomProgressBtn.setAccessibleName(text("Local backup progress"));
    mLocalBackupStateButton.button(0)->setAccessibleName(text("Online Backup"));
    mLocalBackupStateButton.button(1)->setAccessibleName(text("Local Backup"));
    mHideProgressButton.setText(text("Hide"));
    mStopBtn.setText(text("Stop"));
    mLocalBackupLocationButton.setText(text("Change..."));
    // Two "Change..." buttons: each says what it changes.
    mLocalBackupLocationButton.setObjectName(QStringLiteral("localBackupLocationButton"));
    mLocalBackupLocationButton.setAccessibleName(text("Choose backup drive"));
    mLocalChangeBackupSetButton.setObjectName(QStringLiteral("localChangeBackupSetButton"));
    mLocalChangeBackupSetButton.setAccessibleName(text("Change local backup set"));
    buildNavigation();
}

// Sets up the header, the two clickable parts of the destination box and the row of buttons that
// lead elsewhere. mExpendCollapseBtn and mUsedSpaceCalButton get no text here; their icons follow
// in loadView(), so the accessible name and tool tip are what describe them.
void LocalBackupViewController::buildNavigation()
{
    mTitleLabel.setObjectName(QStringLiteral("mTitlelabel"));
    mTitleLabel.setText(text("Backup files to a local, Wi-Fi or Trovel drive"));
    mOnlineHelpButton.setObjectName(QStringLiteral("localOnlineHelp"));
    mOnlineHelpButton.setText(QStringLiteral("?"));
    mOnlineHelpButton.setAccessibleName(text("Local backup help"));
    mOnlineHelpButton.setToolTip(text("Online Help"));
    mOnlineHelpButton.setFixedSize(24, 24);
    mExpendCollapseBtn.setObjectName(QStringLiteral("localExpendCollapseBtn"));
    mExpendCollapseBtn.setAccessibleName(text("Expand online backup"));
    mExpendCollapseBtn.setToolTip(text("Expand online backup"));
    mExpendCollapseBtn.setFixedSize(24, 24);
    mUsedSpaceCalButton.setObjectName(QStringLiteral("mUsedSpaceCal"));
    mUsedSpaceCalButton.setAccessibleName(text("Calculate space used"));
    mUsedSpaceCalButton.setToolTip(text("Calculate space used"));
    mUsedSpaceCalButton.setFlat(true);
    mUsedSpaceCalButton.setCursor(Qt::PointingHandCursor);
    mBackupPathButton.setCursor(Qt::PointingHandCursor);
    const struct {
        QPushButton *button;
        const char *name;
        const char *title;
    } row[] = {
        {&mRestoreNowBtn, "mRestoreNowButton", "Restore"},
        {&mLocalSchedulerButton, "localSchedulerButton", "Scheduler"},
        {&mLocalBackupSettingsButton, "localBackupSettingsButton", "Settings"},
        {&mViewExcludeButton, "localViewExcludeButton", "View Exclusions"},
        {&mLocalSendReportButton, "localSendReportButton", "Send Report"},
    };
    for (const auto &entry : row) {
        entry.button->setObjectName(QLatin1String(entry.name));
        entry.button->setText(text(entry.title));
        entry.button->setToolTip(text(entry.title));
    }
    connect(&mOnlineHelpButton, &QPushButton::clicked, this, [this] { OnlineHelp(); });
    connect(&mExpendCollapseBtn, &QPushButton::clicked, this, [this] { expendCollapseBtnAction(); });
    connect(&mBackupPathButton, &QPushButton::clicked, this, [this] { openLocalBkpDirectory(); });
    connect(&mUsedSpaceCalButton, &QPushButton::clicked, this, [this] { viewWasClicked(1); });
    connect(&mRestoreNowBtn, &QPushButton::clicked, this, [this] { restoreNow(); });
    connect(&mLocalSchedulerButton, &QPushButton::clicked, this, [this] { scheduleNow(); });
    connect(&mLocalBackupSettingsButton, &QPushButton::clicked, this, [this] { localBackupSetting(); });
    connect(&mViewExcludeButton, &QPushButton::clicked, this, [this] { ViewExclude(); });
    connect(&mLocalSendReportButton, &QPushButton::clicked, this, [this] { sendErrorReport(); });
}

// Hands out the pane that the constructor built. What is left for this point is the work that
// costs time at start-up: icons and style sheets. It may run more than once, since it sets the
// same values again and creates no widgets.
QWidget *LocalBackupViewController::loadView()
{
    // Its picture reads the icon theme, which start-up need not wait for.
    mLocalLockImage.setPixmap(qApp->style()->standardPixmap(QStyle::SP_DialogNoButton).scaled(16, 16));
    mExpendCollapseBtn.setIcon(qApp->style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    mUsedSpaceCalButton.setIcon(qApp->style()->standardIcon(QStyle::SP_BrowserReload));
    // So is styling the boxes: a style sheet restyles the whole pane.
    for (QWidget *box : {&mBoxOneView, &mBoxTwoView, &mBoxThreeView, &mProgressPathBox})
        styleBox(box);
    mSetTable->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    // The pane may already have been deleted by the window that took it over; in that case null is
    // returned.
    if (mHostView)
        mHostView->setStyleSheet(QStringLiteral("#%1 { background: white; }").arg(nibName()));
    return mHostView;
}

// Builds the widget tree once, from the inside out: each box gets its own layout, then the boxes
// are stacked in one column. Adding a widget to a box's layout makes it a child of that box, so
// hiding a box hides what it contains.
OutletHostView *LocalBackupViewController::buildPane()
{
    auto *root = new OutletHostView(nibName());
    root->setAccessibleName(text("Local backup"));
    // Borrowing comes before the layouts, so an outlet that no layout takes still has the pane as
    // its parent. mDestinationPath is one: it is placed nowhere and stays hidden.
    for (QWidget *outlet : memberOutlets())
        root->borrow(outlet);
    root->setAutoFillBackground(true);
    // Connected while the pane is being built, hence before it can first be shown, so the first
    // appearance is not missed.
    connect(root, &OutletHostView::willAppear, this, &LocalBackupViewController::viewWillAppear);

    // The title with help and the expand button.
    auto *header = new QHBoxLayout;
    header->addWidget(&mTitleLabel, 1);
    header->addWidget(&mExpendCollapseBtn);
    header->addWidget(&mOnlineHelpButton);
    // Box one: the destination, its folder and the space used on it.
    auto *one = new QVBoxLayout(&mBoxOneView);
    auto *destination = new QHBoxLayout;
    destination->addWidget(&mVolumesLabel);
    destination->addWidget(&mVolumes, 1);
    destination->addWidget(&mMountProgress);
    destination->addWidget(&mLocalBackupLocationButton);
    one->addLayout(destination);
    auto *usage = new QHBoxLayout;
    usage->addWidget(&mBackupPathButton, 1);
    usage->addWidget(&mSpaceUsedLabel);
    usage->addWidget(&mLocalBackupSpaceProgressIndicator);
    usage->addWidget(&mUsedSpaceCalButton);
    one->addLayout(usage);
    // Box two: the set, its lock and the Change button.
    auto *set = new QVBoxLayout(&mBoxTwoView);
    set->addWidget(&mLocalDestinationPathVisualHelp);
    set->addWidget(mSetTable, 1);
    // Stands under the table and is shown only while the set has no rows;
    // addRemoveDefaultMessage() switches it.
    set->addWidget(&mDefault);
    set->addWidget(&mEstimatedLocalBackupSetSizeLabelView);
    set->addWidget(&mLocalBackupSetVisualHelp);
    auto *setButtons = new QHBoxLayout;
    setButtons->addStretch();
    setButtons->addWidget(&mLocalLockImage);
    setButtons->addWidget(&mLocalChangeBackupSetButton);
    set->addLayout(setButtons);
    // Box three: the idle area or the progress area.
    auto *idle = new QHBoxLayout(&mStartBackupView);
    idle->addWidget(&mBackupNowVisualHelp);
    idle->addStretch();
    idle->addWidget(&mCustomProgressBtn);
    idle->addWidget(&mBackupIsinProgressBtn);
    idle->addWidget(&mScheduleNowVisualHelp);
    idle->addWidget(&mScheduleBtn);
    idle->addWidget(&mLocalStartBackupImmdtly);
    // The idle area is a widget of its own inside box three, with the navigation row beside it and
    // not in it. showBackupProgress() can therefore hide the start buttons while Restore,
    // Scheduler and the others stay within reach.
    auto *three = new QVBoxLayout(&mBoxThreeView);
    three->addWidget(&mStartBackupView);
    // Where the user goes from here.
    auto *navigation = new QHBoxLayout;
    for (QPushButton *button : {&mRestoreNowBtn, &mLocalSchedulerButton, &mLocalBackupSettingsButton,
                                &mViewExcludeButton, &mLocalSendReportButton})
        navigation->addWidget(button);
    navigation->addStretch(1);
    three->addLayout(navigation);
    // The progress box: its rows inside the progress area.
    auto *progress = new QVBoxLayout(&mLocalProgressView);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(&mProcessStatus, 1);
    statusRow->addWidget(&mPercentage);
    statusRow->addWidget(&mHideProgressButton);
    progress->addLayout(statusRow);
    progress->addWidget(&mLevel);
    progress->addWidget(&mSpinner);
    progress->addWidget(&mFilePath);
    auto *times = new QHBoxLayout;
    times->addWidget(&mElapsed);
    times->addWidget(&mEstimated);
    times->addWidget(&mSpeed, 1);
    times->addWidget(&mPauseBtn);
    times->addWidget(&mStopBtn);
    progress->addLayout(times);
    auto *path = new QVBoxLayout(&mProgressPathBox);
    path->setContentsMargins(0, 0, 0, 0);
    // The progress area and the placeholder share this place. hideFourthBoxCompletely() and
    // showFourthBoxCompletly() show one and hide the other, so a change to either has to keep them
    // opposite.
    path->addWidget(&mLocalProgressView);
    path->addWidget(&mDummyView);
    // This box is not styled in loadView(); the frame the user sees is that of mProgressPathBox
    // inside it.
    auto *four = new QVBoxLayout(&mBoxFourView);
    four->addWidget(&mProgressPathBox);

    auto *column = new QVBoxLayout(root);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(&mBoxOneView);
    // The stretch of 1 gives box two the spare height. When box four is hidden, its room goes to
    // the set table, and it is taken back when progress is shown.
    column->addWidget(&mBoxTwoView, 1);
    column->addWidget(&mBoxThreeView);
    column->addWidget(&mBoxFourView);
    return root;
}

// --- Stacking of the boxes, idle and progress areas ---

void LocalBackupViewController::hideFourthBoxCompletely()
{
    // The placeholder stands where the progress box was; the boxes above
    // take the room of the fourth one.
    mLocalProgressView.hide();
    mDummyView.show();
    mBoxFourView.hide();
    // Also shows the idle area in box three again, so a single call undoes showBackupProgress().
    hideLocalProgress();
}

// Swaps the placeholder for the progress area, but does not touch mProgressPathBox, which
// hideLocalProgress() hides. A caller has to show that one itself, as showBackupProgress() does,
// or the fourth box comes up empty.
void LocalBackupViewController::showFourthBoxCompletly()
{
    mDummyView.hide();
    mLocalProgressView.show();
    mBoxFourView.show();
}

void LocalBackupViewController::showBackupProgress()
{
    mProgressPathBox.show();
    // Sets the button to Pause or Resume before the box becomes visible, so an outdated title does
    // not flash up.
    isBackupRunningOrPaused();
    mStartBackupView.hide();
    showFourthBoxCompletly();
}

void LocalBackupViewController::hideLocalProgress()
{
    mProgressPathBox.hide();
    mStartBackupView.show();
}

// Despite its name this only closes the progress box. With true it also forgets that the user
// opened the box; with false mIsCustomBtnTap keeps its value. The signal then asks for the mini
// progress to be shown, which stands in for the closed box.
void LocalBackupViewController::hideAndShowProgressBar(bool clearCustomTap)
{
    if (clearCustomTap)
        mIsCustomBtnTap = false;
    hideFourthBoxCompletely();
    emit setBackupMiniProgressHiddenRequested(false);
}

// The reverse of hideAndShowProgressBar(true): the flag records that the user opened the box, and
// the mini progress is hidden because the full box now shows the same job.
void LocalBackupViewController::customProgressBtnAction()
{
    mIsCustomBtnTap = true;
    showBackupProgress();
    emit setBackupMiniProgressHiddenRequested(true);
}

void LocalBackupViewController::hideCircularProgress()
{
    mCustomProgressBtn.hide();
    mBackupIsinProgressBtn.hide();
    // Clearing the value as well as hiding the button keeps the next job from starting with the
    // ring of the last one.
    mCustomProgressBtn.setProgress(0);
    mCustomProgressBtn.update();
}

void LocalBackupViewController::collapseProgressBox()
{
    // Sign-out: the pane returns to its idle look; the job's state goes
    // with the reset that follows.
    hideFourthBoxCompletely();
    hideCircularProgress();
    // Unlike hideAndShowProgressBar(), which brings the mini progress back, this hides it too, so
    // no trace of the job stays on screen.
    emit setBackupMiniProgressHiddenRequested(true);
}

void LocalBackupViewController::selectLocalBackupStateCell(int tag)
{
    // button() returns null for an id the group does not have; such a tag leaves the current
    // choice as it is.
    if (QAbstractButton *cell = mLocalBackupStateButton.button(tag))
        cell->setChecked(true);
}

// --- The pause button ---

void LocalBackupViewController::pauseToResume()
{
    // The title names what the next press does, not the present state: a paused backup offers
    // "Resume", a running one "Pause".
    setTitle(&mPauseBtn, text("Resume"), kBlue, 13);
    mPauseBtn.setToolTip(text("Resume"));
    mPauseBtn.setSwatches(kLightFill, kPressed, 3);
    mPauseBtn.setBorder(kBlue, 1);
}

void LocalBackupViewController::resumeToPause()
{
    setTitle(&mPauseBtn, text("Pause"), kBlue, 13);
    mPauseBtn.setToolTip(text("Pause"));
    mPauseBtn.setSwatches(kLightFill, kPressed, 3);
    mPauseBtn.setBorder(kBlue, 1);
}

// Derives the button's look from mIsPaused and changes no state. Code that changes the flag has to
// call this, or one of its callers, for the button to follow.
void LocalBackupViewController::isBackupRunningOrPaused()
{
    if (mIsPaused)
        pauseToResume();
    else
        resumeToPause();
}

// --- The administrator lock ---

void LocalBackupViewController::checkFoLocalBackupsetLock()
{
    // A missing or unreadable list locks nothing.
    const QVariantMap locks = AccountFiles::of(session()).lockDetails();
    // Kept as a flag because applyColours() and validateMenuItem() read it later. A list without
    // this key gives false, which means unlocked.
    mIsChangeButtonLocked = locks.value(QStringLiteral("LocalBackupSet")).toBool();
    BackupSetLockLook::drawLock(&mLocalChangeBackupSetButton, &mLocalLockImage, mIsChangeButtonLocked);
}

// --- The set table ---

void LocalBackupViewController::addRemoveDefaultMessage()
{
    // Nothing here listens to the model, so this has to be called again after rows are added or
    // removed.
    mDefault.setHidden(mSetModel->rowCount() > 0);
}

void LocalBackupViewController::singleClick()
{
    // Applies when a click ends with no current row or no selected one, and drops what is left of
    // the selection. A normal click on a row passes the test and keeps its selection.
    if (!mSetTable->currentIndex().isValid() || mSetTable->selectedRowIndexes().isEmpty())
        mSetTable->clearSelection();
}

void LocalBackupViewController::tableRightClicked(int row)
{
    // Must be stored before the loop, because validateMenuItem() reads the clicked row from this
    // field.
    mClickedRow = row;
    for (QAction *item : mTableMenu->actions())
        item->setEnabled(validateMenuItem(item));
}

bool LocalBackupViewController::validateMenuItem(QAction *item)
{
    // Besides answering, this can move the selection. With row 2 alone selected and a right click
    // on row 5, row 5 becomes the selection, so Remove Selected acts on the row under the pointer.
    // With several rows selected, or none, the selection stays. The check runs for each menu item,
    // but after the first one the rows already match.
    const QModelIndexList selected = mSetTable->selectionModel()->selectedRows();
    if (mClickedRow >= 0 && selected.size() == 1 && selected.first().row() != mClickedRow)
        mSetTable->selectRow(mClickedRow);
    // A click below the last row disables every item, Remove All included, whatever the lock says.
    if (mClickedRow < 0)
        return false;
    // The two remove items follow the administrator's lock.
    const bool removes = item == mRemoveSelected || item == mRemoveAll;
    return !removes || !mIsChangeButtonLocked;
}

// --- Visual helps ---

QList<QWidget *> LocalBackupViewController::visualHelps()
{
    return {&mLocalBackupSetVisualHelp, &mLocalDestinationPathVisualHelp, &mScheduleNowVisualHelp,
            &mBackupNowVisualHelp};
}

void LocalBackupViewController::hideAndShowVisualHelp(bool hidden)
{
    for (QWidget *help : visualHelps())
        help->setHidden(hidden);
}

// --- Summary panel ---

BackupSummaryPanel *LocalBackupViewController::mBackupCancelPanel()
{
    // The panel is made on first use and kept, so its signals are connected once for each panel.
    // It has no parent, which is why the destructor deletes it. Code that needs the panel should
    // call this function instead of reading mSummaryPanel, which may be null.
    if (!mSummaryPanel) {
        mSummaryPanel = new BackupSummaryPanel;
        connect(mSummaryPanel, &BackupSummaryPanel::viewLogClicked, this, &LocalBackupViewController::ViewLogClicked);
        connect(mSummaryPanel, &BackupSummaryPanel::closeClicked, this, &LocalBackupViewController::CloseClicked);
        mSummaryPanel->CloseButton()->setSwatches(OVNamedColors::color(QStringLiteral("PrimaryButtonsColor")),
                                                  OVNamedColors::color(QStringLiteral("PrimaryAlternateButtonsColor")),
                                                  3);
        mSummaryPanel->ViewLogButton()->setSwatches(Qt::white, kPressed, 3);
        mSummaryPanel->ViewLogButton()->setBorder(kBlue, 1);
    }
    return mSummaryPanel;
}

void LocalBackupViewController::backupSummaryTextViewSettings()
{
    // Going through the accessor creates the panel if there is none yet, so this can be called
    // before any summary has been shown.
    mBackupCancelPanel()->applyTextViewSettings();
}

// --- Titles and colours, one light look ---

void LocalBackupViewController::applyColours()
{
    // Runs in the constructor and again at each appearance, so it has to give the same result when
    // repeated and must rely on the current flags alone.
    const QColor primary = OVNamedColors::color(QStringLiteral("PrimaryButtonsColor"));
    const QColor primaryPressed = OVNamedColors::color(QStringLiteral("PrimaryAlternateButtonsColor"));
    setTitle(&mLocalStartBackupImmdtly, text("Backup Now"), Qt::white, 14);
    mLocalStartBackupImmdtly.setSwatches(primary, primaryPressed, 4);
    setTitle(&mScheduleBtn, text("Schedule"), Qt::white, 14);
    mScheduleBtn.setSwatches(primary, QColor(0, 73, 122), 4);
    setTitle(&mStopBtn, text("Stop"), kBlue, 13);
    mStopBtn.setSwatches(kLightFill, kPressed, 3);
    mStopBtn.setBorder(kBlue, 1);
    isBackupRunningOrPaused();
    // A locked button keeps the look that BackupSetLockLook gave it; setting the swatches here
    // would paint over that.
    if (!mIsChangeButtonLocked)
        mLocalChangeBackupSetButton.setSwatches(OVNamedColors::color(QStringLiteral("ChangeButtonColor")),
                                                QColor(54, 94, 121), 4);
    mLocalChangeBackupSetButton.setEnabled(!mIsChangeButtonLocked);
    // The destination's path: its own colour, cut in the middle.
    mBackupPathButton.setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; }")
                                        .arg(kBlue.name()));
    mSpaceUsedLabel.setStyleSheet(QStringLiteral("color: %1;").arg(kBlue.name()));
    const QString link = QStringLiteral("QPushButton { color: %1; }").arg(QColor(39, 108, 186).name());
    mLocalSendReportButton.setStyleSheet(link);
    mLocalBackupSettingsButton.setStyleSheet(link);
}

void LocalBackupViewController::viewWillAppear()
{
    // Comes before applyColours(), which reads the lock flag to colour and enable the Change
    // button. In the other order, a lock set since the last appearance would show one appearance
    // late.
    checkFoLocalBackupsetLock();
    addRemoveDefaultMessage();
    applyColours();
    // A path longer than the button is cut in its middle.
    const QString path = mBackupPathButton.toolTip().isEmpty() ? mBackupPathButton.text() : mBackupPathButton.toolTip();
    // With no path there is nothing to cut, and a button of 20 pixels or less has no useful room
    // for text, so its title is left alone until a later appearance.
    if (!path.isEmpty() && mBackupPathButton.width() > 20) {
        // The tool tip holds the whole path and is preferred over the title when the path is read
        // above. Cutting thus starts from the full text each time: after the pane is widened more
        // of the path returns, instead of an already shortened title being cut again.
        mBackupPathButton.setToolTip(path);
        // Twelve pixels are kept free of text: a button 200 wide cuts the path to 188.
        mBackupPathButton.setText(
            mBackupPathButton.fontMetrics().elidedText(path, Qt::ElideMiddle, mBackupPathButton.width() - 12));
    }
    emit resetFDAControlFramesRequested(false);
}
