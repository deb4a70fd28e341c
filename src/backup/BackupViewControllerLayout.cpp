// The backup tab's view: its panes laid out from the controller's outlets,
// the one-time set-up, the embedding of the set tables, the guide images
// and the know-more panel.

#include "backup/BackupViewController.h"

#include "backup/ArchiveCleanupState.h"
#include "backup/ArchiveCleanupWindow.h"
#include "backup/CenteredWindow.h"

#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/OVSplitView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QStyle>

#include <utility>

namespace {

// Lays out the tab from widgets that are members of the controller, and connects them once.
// loadView builds the panes, lends the outlets to the root view and then runs awakeFromNib. The
// set tables may be handed over before the page exists; the setters then only raise a waiting
// flag, and viewDidLoad repeats the calls. The guide images float over the finished page outside
// its layouts, and the know-more panel is a dialog of its own, made on first use.
QHBoxLayout *rowOf(QWidget *host)
{
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

QVBoxLayout *columnOf(QWidget *host, int margin = 0)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(6);
    return column;
}

// The set's host view; accounts without the type choice get the room the
// choice would take.
constexpr int kSetViewHeight = 160;
constexpr int kSetViewExtension = 20;

// A QLabel guesses by default whether its text is rich text. These labels show folder and file
// names among other things, and a name with markup characters in it has to appear as it is.
void plain(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels)
        label->setTextFormat(Qt::PlainText);
}

// The names serve as more than labels: viewWillAppear builds its style sheet selectors from those
// of the two header boxes. Some differ from the member they belong to, such as "mBackupButton" for
// mLegacyBackupButton.
void named(QWidget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
}

// A button drawn as a link: coloured words and a pointing hand, so that it
// reads as something to press among plain text.
void asLink(QPushButton *button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("color: rgb(0, 113, 188);"));
}

// Schedule and Backup Now of either pane, at one size: each pane's pair
// reads as that pane's own, not as a larger or smaller twin of the other.
void asStartButton(SwatchButton *button)
{
    button->setMinimumSize(130, 34);
    // Fixed keeps the layout from stretching the button. It stays at its size hint, but not below
    // the minimum above, so a long translated title can still widen it.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace

QWidget *BackupViewController::loadView()
{
    auto *root = new OutletHostView(nibName());
    mHostView = root;
    // While this is set, ensureView returns at once. Code that runs during the build, such as
    // awakeFromNib, could otherwise ask for the view again before this method has returned it.
    mBuilding = true;
    root->setAutoFillBackground(true);
    auto *column = columnOf(root, 16);
    layOutSummaryPane(column);
    layOutNetworkDrivePane();
    // layOutNetworkDrivePane fills this view as one piece and leaves it hidden, so at first it
    // takes no room in the column.
    column->addWidget(&mMappedDriveBackupSetView);
    auto *sideButtons = new QHBoxLayout;
    const struct {
        QPushButton *button;
        const char *name;
        const char *title;
    } side[] = {{&mBackupSettingsButton, "backupSettingsButton", "Settings"},
                {&mViewExcludeButton, "viewExcludeButton", "Exclusions"},
                {&mBandwidthThrottleButton, "bandwidthThrottleButton", "Bandwidth"},
                {&mSchedulerButton, "schedulerButton", "Scheduler"},
                {&mSendReportButton, "sendReportButton", "Send Error Report"}};
    for (const auto &entry : side) {
        named(entry.button, entry.name);
        entry.button->setText(HCLocalizedString(QString::fromLatin1(entry.title)));
        asLink(entry.button);
        sideButtons->addWidget(entry.button);
    }
    sideButtons->addStretch(1);
    column->addLayout(sideButtons);
    // The guide images become children of the root without joining a layout, since
    // placeGuideImages moves them by hand.
    for (QLabel &image : mGuideImages) {
        image.setParent(root);
        image.hide();
    }
    // The container hosts the status field; until then it waits here, hidden.
    if (!mContainerTimerDisplay.parentWidget() || mContainerTimerDisplay.parentWidget() == &mContainerTimerDisplayWaiting) {
        // Reached only if the field has no parent or still sits in its waiting holder. A field
        // that a container has already taken keeps its place and its visibility.
        mContainerTimerDisplay.setParent(root);
        mContainerTimerDisplay.hide();
    }
    // The outlets are members of this object, yet they now sit below root, and a QWidget deletes
    // its children when it is destroyed. That is why each one is lent to root instead of simply
    // being left there.
    for (QWidget *outlet : memberOutlets())
        root->borrow(outlet);
    // Needs the finished layout and the borrowed outlets, and runs with mBuilding still set.
    awakeFromNib();
    mBuilding = false;
    return root;
}

// Makes sure that the outlets are laid out before they are measured or styled. During loadView it
// does nothing, as the view is then being built.
void BackupViewController::ensureView()
{
    if (!mBuilding)
        view();
}

// Lists nested widgets one by one, so mHeaderLabel appears beside the mHeaderBox that holds it. A
// new member widget placed anywhere under the root has to be added here as well, or loadView will
// not lend it.
QList<QWidget *> BackupViewController::memberOutlets()
{
    QList<QWidget *> outlets{&mTotalBackupSize, &mFileNameDisplayForEnum, &mStartBackupImmdtly,
                             &mStartMappedDriveBackupNow, &mLegacyBackupButton, &mBackupLocationButton, &mOpLabelField,
                             &mLocationLabel1, &mLocationLabel2, &mBandwidthThrottleButton, &mViewExcludeButton,
                             &mBackupSettingsButton, &mSendReportButton, &mBackupPathViewBox,
                             &mBackupPathViewBoxMappedDrive, &mStartBackUpView, &mStartBackupViewMappedDrive,
                             &mArchiveCleanupButton, &mHeaderBox, &mHeaderLabel, &mChangeBackupSetButton,
                             &mOnlineLockImage, &mSchBtn, &mCustomProgressBtn, &mBackupIsinProgressBtn, &mDummyView,
                             &mBackupViewPath, &mBackupStateView, &mLocationTextField, &mLocationList,
                             &mMappedDriveBackupSetView, &mMappedNetworkDriveHeaderBox,
                             &mNetworkDriveHeaderLabelField, &mDummyViewMappedDrive,
                             &mChangeBackupSetButtonMappedDrive, &mCollapseMappedDriveButton, &mScheduleBackupMappedDriveBtn,
                             &mCircularProgressMappedDrive, &mBackupIsinProgressMappedDriveBtn, &mSchedulerButton,
                             &mTimerInfoButton, &mContainerTimerDisplay};
    for (QLabel &image : mGuideImages)
        outlets.append(&image);
    return outlets;
}

// Adds its rows to the column from top to bottom: header, location sentence, state view, set
// table, progress box, start bar. The order of the addWidget calls is therefore the order on the
// page.
void BackupViewController::layOutSummaryPane(QBoxLayout *column)
{
    // The header: the set's title with the Change button and its lock.
    named(&mHeaderBox, "headerBox");
    mHeaderBox.setFrameShape(QFrame::StyledPanel);
    mHeaderBox.setAutoFillBackground(true);
    named(&mHeaderLabel, "headerLabel");
    mHeaderLabel.setText(HCLocalizedString(QStringLiteral("Files selected for online backup")));
    QFont headerFont = mHeaderLabel.font();
    headerFont.setBold(true);
    mHeaderLabel.setFont(headerFont);
    named(&mChangeBackupSetButton, "changeBackupSetButton");
    mChangeBackupSetButton.setMinimumSize(110, 28);
    // Its image comes with the button colours (setBackupSetButton).
    named(&mOnlineLockImage, "onlineLockImage");
    auto *header = rowOf(&mHeaderBox);
    header->setContentsMargins(10, 6, 10, 6);
    // The stretch of 1 gives the title the spare width, which pushes the lock and the Change
    // button to the right edge.
    header->addWidget(&mHeaderLabel, 1);
    header->addWidget(&mOnlineLockImage);
    header->addWidget(&mChangeBackupSetButton);
    column->addWidget(&mHeaderBox);

    setUpLocationRow();
    auto *location = new QHBoxLayout;
    // No spacing, because the first four parts read as one sentence: the closing quote at the
    // start of "' folder" has to touch the name before it. The gaps after the sentence are added
    // one by one.
    location->setSpacing(0);
    // The casts give the braced list a single element type; the parts are of different widget
    // classes.
    for (QWidget *part : {static_cast<QWidget *>(&mLocationLabel1), static_cast<QWidget *>(&mOpLabelField),
                          static_cast<QWidget *>(&mLocationTextField), static_cast<QWidget *>(&mLocationLabel2)})
        location->addWidget(part);
    location->addSpacing(8);
    location->addWidget(&mBackupLocationButton);
    location->addWidget(&mLocationList);
    location->addSpacing(24);
    location->addWidget(&mArchiveCleanupButton);
    location->addStretch(1);
    column->addLayout(location);

    // The set's table, with the progress box in its place while a backup runs.
    named(&mBackupStateView, "backupStateView");
    mBackupStateView.hide();
    column->addWidget(&mBackupStateView);
    named(&mDummyView, "dummyView");
    columnOf(&mDummyView);
    mDummyView.setMinimumHeight(kSetViewHeight);
    // Of the pane's own rows, only this one has a stretch, so the set table takes the extra height
    // when the window grows.
    column->addWidget(&mDummyView, 1);
    named(&mBackupPathViewBox, "backupPathViewBox");
    named(&mBackupViewPath, "backupViewPath");
    // Both views get a layout now, because embed() adds content to the host's layout if it has
    // one. setBackupsetView later puts mBackupViewPath into mBackupPathViewBox that way.
    columnOf(&mBackupPathViewBox);
    columnOf(&mBackupViewPath);
    column->addWidget(&mBackupPathViewBox);

    // The start bar: sizes and status on the left, ring and buttons right.
    named(&mStartBackUpView, "startBackUpView");
    named(&mTotalBackupSize, "totalBackupSize");
    named(&mFileNameDisplayForEnum, "fileNameDisplayForEnum");
    named(&mTimerInfoButton, "timerInfoButton");
    mTimerInfoButton.setFlat(true);
    mTimerInfoButton.setIcon(qApp->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // The button shows an icon and no words, so this name is what a screen reader has to go by.
    // The ring below gets one for the same reason.
    mTimerInfoButton.setAccessibleName(tr("Backup timer details"));
    named(&mContainerTimerDisplay, "mBackupTimerDisplayButton");
    plain({&mContainerTimerDisplay});
    named(&mCustomProgressBtn, "customProgressBtn");
    mCustomProgressBtn.setAccessibleName(tr("Show backup progress"));
    named(&mBackupIsinProgressBtn, "backupIsinProgressBtn");
    named(&mSchBtn, "schBtn");
    named(&mStartBackupImmdtly, "startBackupImmdtly");
    named(&mLegacyBackupButton, "mBackupButton");
    plain({&mTotalBackupSize, &mFileNameDisplayForEnum});
    mBackupIsinProgressBtn.setText(HCLocalizedString(QStringLiteral("Backup in progress")));
    mBackupIsinProgressBtn.setFlat(true);
    for (SwatchButton *button : {&mSchBtn, &mStartBackupImmdtly})
        asStartButton(button);
    // Pins the ring to its preferred size, so the row cannot stretch or squeeze it.
    mCustomProgressBtn.setFixedSize(mCustomProgressBtn.sizeHint());
    auto *bar = rowOf(&mStartBackUpView);
    auto *texts = new QVBoxLayout;
    texts->addWidget(&mTotalBackupSize);
    auto *enumeration = new QHBoxLayout;
    enumeration->addWidget(&mFileNameDisplayForEnum, 1);
    enumeration->addWidget(&mTimerInfoButton);
    texts->addLayout(enumeration);
    bar->addLayout(texts);
    bar->addStretch(1);
    bar->addWidget(&mCustomProgressBtn);
    bar->addWidget(&mBackupIsinProgressBtn);
    bar->addWidget(&mSchBtn);
    bar->addWidget(&mStartBackupImmdtly);
    column->addWidget(&mStartBackUpView);
    // The legacy Backup Now button and the backup-type matrices live in
    // the state view, which stays hidden.
    rowOf(&mBackupStateView)->addWidget(&mLegacyBackupButton);
}

// Prepares the parts of the sentence that names the backup folder. What shows of the name is the
// bold mOpLabelField; the text field and the list are set up but hidden.
void BackupViewController::setUpLocationRow()
{
    named(&mLocationLabel1, "backuplocationLabel1");
    named(&mOpLabelField, "mOpLabel");
    named(&mLocationTextField, "mBackupLocationTextField");
    named(&mLocationLabel2, "backuplocationLabel2");
    named(&mBackupLocationButton, "backupLocationButton");
    named(&mLocationList, "mBackupLocationList");
    plain({&mLocationLabel1, &mOpLabelField, &mLocationLabel2});
    QFont bold = mOpLabelField.font();
    bold.setBold(true);
    mOpLabelField.setFont(bold);
    mLocationLabel2.setText(HCLocalizedString(QStringLiteral("' folder")));
    mBackupLocationButton.setText(HCLocalizedString(QStringLiteral("Edit")));
    // Inside the sentence of the location, underlined as well.
    asLink(&mBackupLocationButton);
    // The font is read back and only its underline changed, so the rest of it stays.
    QFont underlined = mBackupLocationButton.font();
    underlined.setUnderline(true);
    mBackupLocationButton.setFont(underlined);
    mBackupLocationButton.setToolTip(HCLocalizedString(QStringLiteral("Change the folder name")));
    // The name is changed in the settings; the field only ever shows it.
    mLocationTextField.setReadOnly(true);
    mLocationTextField.hide();
    mLocationList.hide();
    // Disabled as well as hidden, so it would still take no input if it were shown.
    mLocationList.setEnabled(false);
    // Legacy accounts clean up from here; the sign-in shows it for them.
    named(&mArchiveCleanupButton, "mOnlineArchiveCleanupButton");
    mArchiveCleanupButton.setFlat(true);
    mArchiveCleanupButton.setCursor(Qt::PointingHandCursor);
    mArchiveCleanupButton.hide();
}

// Takes no column, unlike the summary pane: all of its parts go into mMappedDriveBackupSetView,
// which can then be placed, shown or hidden as a whole.
void BackupViewController::layOutNetworkDrivePane()
{
    named(&mMappedDriveBackupSetView, "mappedDriveBackupSetView");
    named(&mMappedNetworkDriveHeaderBox, "mappedNetworkDriveHeaderBox");
    named(&mNetworkDriveHeaderLabelField, "mNetworkDriveHeaderLabel");
    named(&mChangeBackupSetButtonMappedDrive, "changeBackupSetButtonMappedDrive");
    named(&mDummyViewMappedDrive, "dummyViewMappedDrive");
    named(&mBackupPathViewBoxMappedDrive, "backupPathViewBoxMappedDrive");
    named(&mStartBackupViewMappedDrive, "startBackupViewMappedDrive");
    named(&mCircularProgressMappedDrive, "circularProgressMappedDrive");
    mCircularProgressMappedDrive.setAccessibleName(tr("Show network drive backup progress"));
    named(&mBackupIsinProgressMappedDriveBtn, "backupIsinProgressMappedDriveBtn");
    named(&mScheduleBackupMappedDriveBtn, "scheduleBackupMappedDriveBtn");
    named(&mStartMappedDriveBackupNow, "startMappedDriveBackupNow");
    // The pane's buttons read as the online pane's do; a screen reader tells
    // the two sets apart by what each acts on.
    mChangeBackupSetButtonMappedDrive.setAccessibleName(tr("Change network and external drives"));
    mScheduleBackupMappedDriveBtn.setAccessibleName(tr("Schedule network and external drives"));
    mStartMappedDriveBackupNow.setAccessibleName(tr("Backup Now network and external drives"));
    mMappedNetworkDriveHeaderBox.setFrameShape(QFrame::StyledPanel);
    mMappedNetworkDriveHeaderBox.setAutoFillBackground(true);
    mNetworkDriveHeaderLabelField.setText(HCLocalizedString(QStringLiteral("Network and external drives")));
    QFont headerFont = mNetworkDriveHeaderLabelField.font();
    headerFont.setBold(true);
    mNetworkDriveHeaderLabelField.setFont(headerFont);
    mChangeBackupSetButtonMappedDrive.setMinimumSize(110, 28);
    auto *header = rowOf(&mMappedNetworkDriveHeaderBox);
    header->setContentsMargins(10, 6, 10, 6);
    header->addWidget(&mNetworkDriveHeaderLabelField, 1);
    header->addWidget(&mChangeBackupSetButtonMappedDrive);
    // Folds the part back into the container's one-line box.
    named(&mCollapseMappedDriveButton, "expandCollapseBtn");
    mCollapseMappedDriveButton.setAccessibleName(tr("Hide network and external drives"));
    mCollapseMappedDriveButton.setIcon(DedupBackupContainerViewController::foldArrow(true));
    mCollapseMappedDriveButton.setFlat(true);
    mCollapseMappedDriveButton.setCursor(Qt::PointingHandCursor);
    header->addWidget(&mCollapseMappedDriveButton);

    columnOf(&mDummyViewMappedDrive);
    // Lower than the 160 of the online pane's table; the stretch given to it below lets it grow
    // beyond that.
    mDummyViewMappedDrive.setMinimumHeight(100);
    columnOf(&mBackupPathViewBoxMappedDrive);
    mBackupIsinProgressMappedDriveBtn.setText(HCLocalizedString(QStringLiteral("Backup in progress")));
    mBackupIsinProgressMappedDriveBtn.setFlat(true);
    for (SwatchButton *button : {&mScheduleBackupMappedDriveBtn, &mStartMappedDriveBackupNow})
        asStartButton(button);
    mCircularProgressMappedDrive.setFixedSize(mCircularProgressMappedDrive.sizeHint());
    auto *bar = rowOf(&mStartBackupViewMappedDrive);
    bar->addStretch(1);
    bar->addWidget(&mCircularProgressMappedDrive);
    bar->addWidget(&mBackupIsinProgressMappedDriveBtn);
    bar->addWidget(&mScheduleBackupMappedDriveBtn);
    bar->addWidget(&mStartMappedDriveBackupNow);

    // The outer column is made last, once its four parts are filled. They stand in the same order
    // as in the online pane: header, table, progress box, start bar.
    auto *pane = columnOf(&mMappedDriveBackupSetView);
    pane->addWidget(&mMappedNetworkDriveHeaderBox);
    pane->addWidget(&mDummyViewMappedDrive, 1);
    pane->addWidget(&mBackupPathViewBoxMappedDrive);
    pane->addWidget(&mStartBackupViewMappedDrive);
    // Shown only when the container lays out the network-drive part.
    mMappedDriveBackupSetView.hide();
}

void BackupViewController::awakeFromNib()
{
    if (mAwake)
        return;
    // Set before the work begins, so that a call made from inside it returns at once. A second run
    // would make every connection below again, and one press of a button would then run its action
    // twice.
    mAwake = true;
    checkFoOnlineBackupsetLock();
    setIsChangeButtonLocked(false);

    // The resting state of both panes: progress boxes and the enumeration line hidden, start bars
    // shown.
    mFileNameDisplayForEnum.hide();
    mBackupPathViewBox.hide();
    mBackupPathViewBoxMappedDrive.hide();
    mStartBackUpView.show();
    mStartBackupViewMappedDrive.show();

    // The run's flags start at their initial values and are left alone here:
    // a backup may already be running when the page is first built.

    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(
        &mLegacyBackupButton, HCLocalizedString(QStringLiteral("Backup Now")), Qt::white, QStringLiteral("Helvetica"),
        13, Qt::AlignCenter, 30);
    setDisableUI(false);
    mCustomProgressBtn.hide();
    mBackupIsinProgressBtn.hide();
    mCircularProgressMappedDrive.hide();
    mBackupIsinProgressMappedDriveBtn.hide();
    // The ring and the words beside it do the same thing, so a press on either opens the progress
    // display. The network drive pair is connected alike, to its own slot.
    connect(&mCustomProgressBtn, &QPushButton::clicked, this, &BackupViewController::customProgressBtnAction);
    connect(&mBackupIsinProgressBtn, &QPushButton::clicked, this, &BackupViewController::customProgressBtnAction);
    connect(&mCircularProgressMappedDrive, &QPushButton::clicked, this,
            &BackupViewController::circularProgressBtnMappedDriveAction);
    connect(&mBackupIsinProgressMappedDriveBtn, &QPushButton::clicked, this,
            &BackupViewController::circularProgressBtnMappedDriveAction);
    connect(&mCollapseMappedDriveButton, &QPushButton::clicked, this, &BackupViewController::expandCollapseBtn);
    connect(&mStartBackupImmdtly, &QPushButton::clicked, this, &BackupViewController::backupNow);
    connect(&mLegacyBackupButton, &QPushButton::clicked, this, &BackupViewController::backupNow);
    connect(&mBackupLocationButton, &QPushButton::clicked, this, &BackupViewController::editBackupLocation);
    // The lambda keeps the bool that clicked carries from reaching onSync as an argument.
    connect(&mArchiveCleanupButton, &QPushButton::clicked, this, [this] { onSync(); });
    mTimerInfoButton.hide();
    connectSetEditingButtons();
    // Only prepared here, to call updateOpLabel once a second; nothing in this method starts the
    // timer.
    connect(&mBackupLocationTimer, &QTimer::timeout, this, &BackupViewController::updateOpLabel);
    mBackupLocationTimer.setInterval(1000);
    mappedDriveAdded();
    setBackupSetButton();
}

// --- Embedding the set tables ---

void BackupViewController::embed(QWidget *content, QWidget *host)
{
    // Either pointer may be null, and the call then changes nothing.
    if (!content || !host)
        return;
    // Content already in this host is not added again, so repeated calls leave the layout as it
    // is. The show() at the end is needed in any case, because a widget is hidden when setParent
    // moves it.
    if (content->parentWidget() != host) {
        if (QLayout *layout = host->layout())
            layout->addWidget(content);
        else
            content->setParent(host);
    }
    content->show();
}

// Stores the controller even if the page is not there yet; viewDidLoad picks it up from the member
// later. A null controller is stored as well, and setBackupsetView then returns without touching
// the page.
void BackupViewController::setBackupsetViewController(BackupsetViewController *controller)
{
    mBackupsetViewController = controller;
    setBackupsetView();
}

void BackupViewController::setBackupsetView()
{
    if (!mBackupsetViewController)
        return;
    // The flag is written on each call, so a call that finds the page ready also clears a wait
    // left from before.
    mSetViewWaiting = waitsForView();
    if (mSetViewWaiting)
        return;
    OVSplitView *split = ensureSplitView();
    split->setShouldDrag(true);
    mLegacyBackupButton.show();
    // Takes the progress view out of the page without deleting it: with no parent it is hidden and
    // left to its controller. The test for a loaded view avoids building one merely to remove it.
    if (mProgressViewController && mProgressViewController->isViewLoaded())
        mProgressViewController->view()->setParent(nullptr);
    QWidget *table = mBackupsetViewController->view();
    // Added only if it is not in the split view yet, so that a repeated call does not disturb its
    // position.
    if (table->parentWidget() != split)
        split->addWidget(table);
    table->show();
    embed(&mBackupViewPath, &mBackupPathViewBox);
    // Read last, once the table is in place and shown.
    mBackupsetViewController->readBackupSetFromFile();
}

// Works like setBackupsetView, with its own waiting flag. A null table clears the flag, so
// viewDidLoad has nothing to repeat.
void BackupViewController::setNetworkDriveBackupSetView(NetworkDriveBackupSetViewController *table)
{
    mNetworkDriveBackupSetViewController = table;
    mNetworkDriveSetViewWaiting = table && waitsForView();
    if (table && !mNetworkDriveSetViewWaiting)
        embed(table->view(), &mDummyViewMappedDrive);
}

// Carries out what was asked for before the page existed. Each flag is cleared before its call and
// not after it, because the setters write the flag themselves, and clearing it afterwards would
// wipe out a wait they had just raised.
void BackupViewController::viewDidLoad()
{
    if (std::exchange(mSetViewWaiting, false))
        setBackupsetView();
    if (std::exchange(mNetworkDriveSetViewWaiting, false))
        setNetworkDriveBackupSetView(mNetworkDriveBackupSetViewController);
    if (std::exchange(mProgressViewWaiting, false))
        setProgressView(nullptr);
    // mGuideShown is not cleared like the flags above: it holds whether the guide is on, not that
    // a call is pending.
    if (mGuideShown)
        displayGuide(true);
}

// Only ever turns the extension on; resetBackupViewFrame is what takes it back. With the extension
// the minimum height is 160 + 20 = 180, without it 160.
void BackupViewController::loadBackupType()
{
    if (HCUtility::isPrivateCloud() || !User::sharedUser()->isZarnUser())
        mSetViewExtended = true;
    mDummyView.setMinimumHeight(kSetViewHeight + (mSetViewExtended ? kSetViewExtension : 0));
}

void BackupViewController::resetBackupViewFrame()
{
    mSetViewExtended = false;
    mDummyView.setMinimumHeight(kSetViewHeight);
}

// --- Guide images and the know-more panel ---

void BackupViewController::displayGuide(bool show)
{
    // Kept before the test below, so that a request made too early is still known when viewDidLoad
    // looks for it.
    mGuideShown = show;
    // Shown with the page when it is built.
    if (waitsForView())
        return;
    // Worked out anew each time the guide is shown, as the buttons may have moved with the size of
    // the window. Hiding needs no positions.
    if (show)
        placeGuideImages();
    for (QLabel &image : mGuideImages) {
        image.setVisible(show);
        if (show)
            image.raise();
    }
    if (mBackupsetViewController)
        mBackupsetViewController->displayGuide(show);
}

// Places the three hints by the Change, Backup Now and Schedule buttons, in that order of
// mGuideImages. The texts and the style are set before any size is read, since the text, border
// and padding all count towards it.
void BackupViewController::placeGuideImages()
{
    ensureView();
    QWidget *root = mHostView;
    auto place = [root](QLabel &image, int x, int y) {
        image.adjustSize();
        // Keeps the hint inside the page's width. With a root 600 wide and a hint 250 wide, x may
        // run from 0 to 350, so 400 becomes 350 and -50 becomes 0. The inner qMax covers a hint
        // wider than the page, which then starts at 0. Downwards there is no limit.
        image.move(qBound(0, x, qMax(0, root->width() - image.width())), qMax(0, y));
    };
    // Through screen positions: the header may sit in the container.
    auto offset = [root](const QWidget &widget) {
        return widget.mapToGlobal(QPoint(0, 0)) - root->mapToGlobal(QPoint(0, 0));
    };
    const QPoint change = offset(mChangeBackupSetButton);
    const QPoint bar = offset(mStartBackUpView);
    const QPoint backupNow = offset(mStartBackupImmdtly);
    const QPoint schedule = offset(mSchBtn);
    mGuideImages[0].setText(HCLocalizedString(QStringLiteral("Add or edit the files of your backup")));
    mGuideImages[1].setText(HCLocalizedString(QStringLiteral("Start a backup now")));
    mGuideImages[2].setText(HCLocalizedString(QStringLiteral("Schedule your backups")));
    for (QLabel &image : mGuideImages)
        image.setStyleSheet(QStringLiteral("background: rgb(254, 255, 219); border: 1px solid rgb(130, 154, 179);"
                                           " padding: 4px;"));
    place(mGuideImages[0], change.x() - 200, change.y() + mChangeBackupSetButton.height() + 4);
    // The two lower hints stand at different heights, so they cannot overlap even when their
    // buttons are close together. With the bar at y 400 and hints 24 high, this one goes to 400 -
    // 24 - 4 = 372 and the next to 400 - 48 - 8 = 344, which ends at 368 and leaves a gap of 4.
    place(mGuideImages[1], backupNow.x() - mGuideImages[1].sizeHint().width() / 2 - 30,
          bar.y() - mGuideImages[1].sizeHint().height() - 4);
    place(mGuideImages[2], schedule.x() - mSchBtn.width() / 2 + 3, bar.y() - 2 * mGuideImages[2].sizeHint().height() - 8);
}

// Builds the panel on the first call and hands out the same one afterwards. Closing it does not
// delete it, so it can be shown again. The button's pointer is stored together with the panel,
// which is why mKnowMoreButton() calls this method first.
QDialog *BackupViewController::mKnowMorePanel()
{
    if (!mKnowMorePanelWindow) {
        auto *panel = new QDialog;
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setObjectName(QStringLiteral("mKnowMorePanel"));
        auto *column = columnOf(panel, 16);
        auto *text = new QLabel(HCLocalizedString(QStringLiteral("KnowMoreText")), panel);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        column->addWidget(text);
        auto *button = new QPushButton(panel);
        button->setObjectName(QStringLiteral("mKnowMoreButton"));
        button->setFlat(true);
        column->addWidget(button);
        // The fractions come to 254, 255 and 219 out of 255, the same pale yellow as the guide
        // images have.
        BackupViewColors::fill(panel, QColor::fromRgbF(0.996f, 1.0f, 0.8588f));
        mKnowMorePanelWindow = panel;
        mKnowMoreButtonField = button;
    }
    return mKnowMorePanelWindow;
}

QPushButton *BackupViewController::mKnowMoreButton()
{
    mKnowMorePanel();
    return mKnowMoreButtonField;
}

void BackupViewController::knowMore()
{
    QDialog *panel = mKnowMorePanel();
    // Placed before it is shown, so that it does not appear elsewhere and then jump.
    CenteredWindow::place(panel);
    panel->show();
    panel->raise();
}

// Gives the panel's button its words and look, creating the panel if need be. The cleanup window's
// link is dressed the same way only if that window already exists, so this has to run again once
// it has been made.
void BackupViewController::setKnowMoreButton()
{
    QPushButton *button = mKnowMoreButton();
    QFont font = QApplication::font();
    font.setPointSize(12);
    const QString title = HCLocalizedString(QStringLiteral("[Know more]"));
    // Comes to 0, 113 and 188 out of 255, the blue of the tab's other links.
    const QString colour = QColor::fromRgbF(0.0f, 0.443f, 0.7372f).name();
    button->setFont(font);
    button->setText(title);
    button->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    // The cleanup window's link, in the same look, opens the panel.
    if (!mArchiveCleanup || !mArchiveCleanup->hasCleanupWindow())
        return;
    QLabel *link = otlSyncMsgWindow()->knowMoreLink;
    link->setFont(font);
    // The label turns the words into a link only because of the href; its value is not used, since
    // knowMore takes no argument. The title is escaped because it becomes part of the markup.
    link->setText(QStringLiteral("<a href=\"knowMore\" style=\"color: %1;\">%2</a>").arg(colour, title.toHtmlEscaped()));
    // This method may run more than once for the same window. The unique connection keeps one
    // press from calling knowMore several times, and it works because the slot is a member
    // function and not a lambda.
    connect(link, &QLabel::linkActivated, this, &BackupViewController::knowMore, Qt::UniqueConnection);
}
