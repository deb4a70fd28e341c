// The settings pane as the user sees it: its sub-tabs and sections, the
// view set-up, what each control marks or asks, the administrator locks,
// the archive-cleanup section and the Save button.

#include "settings/SettingsViewController.h"
#include "settings/WhiteView.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/PropertyList.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "settings/PowerSources.h"
#include "ui/APopoverViewController.h"
#include "ui/LockImage.h"
#include "ui/QuietChange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Marks the pane's Save button. saveSettings compares the sender's "tag" property with it, so that
// the saved box shows for that button and not for other callers.
constexpr int kSaveButtonTag = 10001;
// How long the saved box stays up and the Save button stays off, in milliseconds.
constexpr int kSavedBoxMs = 1000;
// Highest count the two failure steppers pass on, although the boxes themselves run to 100.
constexpr qint64 kFailureLimit = 10;
// Kept untranslated because it is searched for as these exact words in mCleanupWarningText. A
// warning without them gets no coloured words and no clickable area.
const QString kKnowMore = QStringLiteral("Know More");

// The cleanup help bubble; at most one in the process.
QPointer<APopoverViewController> gCleanupPopover;

// Tells whether the caller may touch the object's widgets directly. Qt widgets belong to one
// thread, so callers elsewhere have to queue their work.
bool onOwnThread(const QObject *object)
{
    return QThread::currentThread() == object->thread();
}

// The English words are the key of the lookup, so editing a literal at a call also changes which
// translation is asked for.
QString text(const char *english)
{
    return HCLocalizedString(QString::fromUtf8(english));
}

// A row of a box that goes on two lines when the box is narrower than the
// row (a large desktop font): the tail's widgets move to the second line.
// The box asks for no width of its own, so the pane never grows wider than
// the area that scrolls it.
class TwoLineRow : public QObject {
public:
    // The box is the parent of this object, so a bare new is enough and the row goes when its box
    // goes. All widgets start on the first line; arrange moves the tail once the box turns out too
    // narrow.
    TwoLineRow(QWidget *box, const QList<QWidget *> &head, const QList<QWidget *> &tail)
        : QObject(box), mBox(box), mHead(head), mTail(tail)
    {
        auto *lines = new QVBoxLayout(box);
        mFirst = new QHBoxLayout;
        mSecond = new QHBoxLayout;
        for (QWidget *widget : head + tail)
            mFirst->addWidget(widget);
        // Both lines end in a stretch, which keeps the widgets to the left. arrange counts on it
        // being the last item when it inserts in front of it.
        mFirst->addStretch();
        mSecond->addStretch();
        lines->addLayout(mFirst);
        lines->addLayout(mSecond);
        // An explicit minimum takes precedence over the one the layout works out from its widgets.
        // Zero would count as unset, so 1 is the smallest value that has this effect.
        box->setMinimumWidth(1);
        // The filter sees the box's resizes, and also the layout requests that follow when a
        // widget in the row is shown, hidden or changes its text.
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == mBox && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            arrange();
        // The event is only watched: returning false lets the box and its layout handle it as
        // usual.
        return false;
    }

private:
    int oneLineWidth() const
    {
        // Adds up what the whole row would need on one line, wherever the tail is now. Hidden
        // widgets, such as a lock icon that is not shown, take no room. Three shown widgets of
        // 100, 50 and 30 with a spacing of 6 need 180 + 2 * 6 = 192, plus the margins.
        int width = 0;
        int shown = 0;
        for (QWidget *widget : mHead + mTail) {
            if (widget->isHidden())
                continue;
            width += widget->sizeHint().width();
            ++shown;
        }
        const QMargins margins = mBox->layout()->contentsMargins();
        // With nothing shown the number of gaps would be -1, and a layout may report a negative
        // spacing; both are held at 0 so that neither reduces the width.
        return width + std::max(0, shown - 1) * std::max(0, mFirst->spacing()) + margins.left() + margins.right();
    }

    void arrange()
    {
        const bool twoLines = mBox->width() < oneLineWidth();
        // Moving widgets causes another layout request, which comes back here through the filter.
        // Leaving when the state already fits ends that round, so mTwoLines must be set before the
        // widgets move.
        if (twoLines == mTwoLines)
            return;
        mTwoLines = twoLines;
        QHBoxLayout *to = twoLines ? mSecond : mFirst;
        for (QWidget *widget : mTail) {
            (twoLines ? mFirst : mSecond)->removeWidget(widget);
            // The last item is the stretch, so each widget goes in just before it. Taking the tail
            // in its listed order keeps that order on the new line.
            to->insertWidget(to->count() - 1, widget);
        }
    }

    QWidget *mBox;
    QList<QWidget *> mHead;
    QList<QWidget *> mTail;
    QHBoxLayout *mFirst = nullptr;
    QHBoxLayout *mSecond = nullptr;
    bool mTwoLines = false;
};

// Sections and tabs are numbered differently: section 2 is the bandwidth one, while tab 2 is
// archive cleanup. An index for mSectionBoxes or mSectionHeaders must not be used for the tab bar
// or its pages.
const char *const kSectionNames[] = {"General settings", "Exclusions", "Bandwidth Throttle", "Archive Cleanup"};
// The position here is the tab index. The switch on currentChanged, updateTabButtons and the order
// in which loadView adds the pages all follow it, so a new or moved tab means changing all of
// them.
const char *const kTabTitles[] = {"General", "Exclusions", "Archive Cleanup", "Bandwidth Throttle"};

} // namespace

// Gives the start and width of the four tab buttons, a quarter of the width each. For a width of
// 800, w is 200 and the pairs are (1, 200), (200, 201), (401, 201) and (602, 201): the third and
// fourth each start where the one before ends.
QList<std::pair<double, double>> SettingsViewController::tabButtonFrames(double mainWidth)
{
    const double w = mainWidth * 0.25;
    return {{1, w}, {w, w + 1}, {2 * w + 1, w + 1}, {3 * w + 2, w + 1}};
}

void SettingsViewController::resetSettingsTabZarnUser()
{
    // After a sign-in the pane keeps its layout: the next load sets it.
}

void SettingsViewController::resetSettingsTabRsyncUser()
{
    // As for storage-service accounts: the next load sets the layout.
}

// The one gate for edits made through the controls. While mLoading is set, a change comes from a
// load or from showQuietly and leaves the window as it was.
void SettingsViewController::markDirty()
{
    if (!mLoading)
        setIsDirtyWindow(true);
}

// --- The view ---

QWidget *SettingsViewController::loadView()
{
    // The controls already exist as children of a host widget, and adding them to a layout here
    // gives them their place in the view. This method builds and labels; values come later, from
    // setUpView and the loads.
    SettingsControls &c = mControls;
    QWidget *view = newWhiteView(nibName());
    auto *column = new QVBoxLayout(view);

    // Nickname and language.
    mMpcContainerBox = new QWidget;
    auto *nickname = new QHBoxLayout(mMpcContainerBox);
    nickname->setContentsMargins(0, 0, 0, 0);
    c.mpcNameLabelTextField->setText(text("Computer Name"));
    nickname->addWidget(c.mpcNameLabelTextField);
    nickname->addWidget(c.mpcNameText, 1);
    c.chooseLanuageLabel->setText(text("Language"));
    nickname->addWidget(c.chooseLanuageLabel);
    nickname->addWidget(c.languageButton);
    column->addWidget(mMpcContainerBox);

    // The sub-tabs: page tabs, so that a screen reader announces them as
    // the parts of one page. A part is shown as its tab becomes current,
    // whoever makes it so; the pane's own changes are quiet.
    mTabBar = new QTabBar;
    mTabBar->setObjectName(QStringLiteral("settingsTabBar"));
    mTabBar->setExpanding(true);
    mTabBar->setDrawBase(false);
    for (const char *title : kTabTitles)
        mTabBar->addTab(text(title));
    mTabBar->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 0.8px solid rgb(164, 173, 179); background: white; color: rgb(106, 134, 143);"
        " padding: 6px; font-size: 13px; }"
        " QTabBar::tab:selected { background: rgb(0, 113, 188); color: white; }"));
    // Connected after the tabs are added, because adding the first tab makes it current and emits
    // this signal. The slots end in selectTab, which needs mSettingContainerBox, and that is made
    // only below.
    connect(mTabBar, &QTabBar::currentChanged, this, [this](int index) {
        switch (index) {
        case 0: generalSetting(); break;
        case 1: exclusionsSetting(); break;
        case 2: archiveCleanupSetting(); break;
        case 3: bandwidthThrottleSetting(); break;
        default: break;
        }
    });
    column->addWidget(mTabBar);

    // Pages are added in tab order: general, exclusions, archive cleanup, bandwidth. selectTab
    // uses one index for both the bar and this stack.
    mSettingContainerBox = new QStackedWidget;
    mSettingContainerBox->setObjectName(QStringLiteral("settingContainerBox"));
    column->addWidget(mSettingContainerBox, 1);

    // General: the general section in a scroll area.
    auto *scroll = new QScrollArea;
    mScrollView = scroll;
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *document = new QWidget;
    auto *sections = new QVBoxLayout(document);
    // Only the general section has its header in the layout. The headers of the other three are
    // made as well, but they stay with the controls' host.
    sections->addWidget(sectionHeader(0));
    mSectionBoxes[0] = new QWidget;
    mSectionBoxes[0]->setObjectName(QStringLiteral("settingsContainerBox"));
    auto *general = new QVBoxLayout(mSectionBoxes[0]);
    // Makes one line of widgets held to the left by a closing stretch. The layout has no parent
    // yet; the addLayout call that receives it takes it over and gives the widgets their parent.
    const auto row = [](std::initializer_list<QWidget *> widgets) {
        auto *layout = new QHBoxLayout;
        for (QWidget *widget : widgets)
            layout->addWidget(widget);
        layout->addStretch();
        return layout;
    };
    // An unknown name yields a null pointer, so each name used below has to match a key of
    // mLockIcons.
    const auto lock = [this](const char *name) { return mLockIcons.value(QString::fromLatin1(name)); };
    // Continuous data protection.
    c.cdpContainerBox->setLayout(new QVBoxLayout);
    auto *cdp = static_cast<QVBoxLayout *>(c.cdpContainerBox->layout());
    c.cdpCheckboxBtn->setText(text("Continuous Data Protection"));
    cdp->addLayout(row({c.cdpCheckboxBtn, mFrequencyLabel, c.cdpFrequencyPopUp, mHelpBtn, lock("cdpLock"),
                        lock("cdpDedupLock")}));
    cdp->addLayout(row({mStartBackupLabel, c.mStartBackupTimerTextField, mMinutesLabel}));
    // A few minutes and a one-letter help button take little room.
    c.mStartBackupTimerTextField->setMaximumWidth(60);
    for (QPushButton *help : {mHelpBtn, mCleanupToolTipButton})
        help->setMaximumWidth(32);
    general->addWidget(c.cdpContainerBox);
    // Verification of the backup set.
    new TwoLineRow(c.verifyBackupSetContinerBox,
                   {mVerifyLabel, c.verifySelectionStepper, mVerifyUnitLabel, c.verifySelectionPopup, mAtLabel,
                    c.verifySelectionDatePicker},
                   {mOrLabel, mNowButton, lock("verifyNowLock")});
    general->addWidget(c.verifyBackupSetContinerBox);
    // General options.
    c.wakeupFromSleepCheckboxBtn->setText(text("Wake up the computer for a scheduled backup"));
    c.powerOffAfterScheduledJobPrefBtn->setText(text("Turn off the computer after a scheduled backup"));
    c.mScheduleBackupFailAlert->setText(text("Alert me when no backup ran for"));
    c.mNotifySpecialFailure->setText(text("Notify as failure when missing files exceed"));
    c.mEnableSoftwareUpdateCheckBox->setText(text("Notify me of software updates"));
    c.showHiddenFilesButtonForZarn->setText(text("Show hidden files"));
    c.uploadMultipleFileChunksBtn->setText(text("Upload multiple file chunks at a time"));
    c.monochromeMenuIconButton->setText(text("Use monochrome menu bar icon"));
    c.batteryStatus->setText(text("Stop the scheduled backup when the battery is below"));
    c.enableDeduplication->setText(text("Deduplication"));
    c.optimizeCPU->setText(text("Optimize CPU usage"));
    // A number box each: the days and percentages show once, in their box;
    // the fields the store reads follow the boxes unseen.
    general->addLayout(row({c.mScheduleBackupFailAlert, c.mBackupStepperForZarn, mAlertDaysLabel,
                            lock("daysAlertSchLock")}));
    general->addLayout(row({c.wakeupFromSleepCheckboxBtn, lock("wakeUpLock")}));
    general->addLayout(row({c.powerOffAfterScheduledJobPrefBtn, lock("pwrOffLock")}));
    general->addLayout(row({c.mEnableSoftwareUpdateCheckBox, lock("notifyUpdateLock")}));
    general->addLayout(row({mFailureLabel, c.mNotifyFailureStepper, c.toolTipForFailure, lock("notifyFailureLock")}));
    general->addLayout(row({c.mNotifySpecialFailure, c.mNotifySpecialFailureStepper, c.toolTipForSpecialFailure,
                            lock("notifySpecialFailureLock")}));
    general->addLayout(row({c.uploadMultipleFileChunksBtn, lock("multiChunkUploadLock")}));
    general->addLayout(row({c.launchMonitorOnStartup, lock("monitorSystemStartLock")}));
    general->addLayout(row({c.monochromeMenuIconButton, lock("blackAndWhiteIconLock")}));
    general->addLayout(row({c.showHiddenFilesButtonForZarn, lock("showHiddenLock")}));
    general->addLayout(row({c.batteryStatus, c.batteryPercentageStepper, c.batteryToolTip, lock("batteryLowLock")}));
    general->addLayout(row({c.enableDeduplication, c.optimizeCPU, lock("notifyDeduplicationLock")}));
    sections->addWidget(mSectionBoxes[0]);
    sections->addStretch();
    // The content is handed over once its layout is filled, as a scroll area expects, and the
    // scroll area owns it from then on.
    scroll->setWidget(document);
    mSettingContainerBox->addWidget(scroll);

    // Exclusions: the exclusion view, placed when the tab is picked.
    mExclusionPage = new QWidget;
    // The page starts with just its lock icon. exclusionsSetting adds the exclusion view later,
    // since another window may be using that view in the meantime.
    mExclusionPage->setObjectName(QStringLiteral("exclusionPage"));
    auto *exclusions = new QVBoxLayout(mExclusionPage);
    exclusions->addLayout(row({c.excludeLockIcon}));
    mSettingContainerBox->addWidget(mExclusionPage);

    // Archive cleanup.
    auto *cleanup = new QWidget;
    cleanup->setObjectName(QStringLiteral("archiveCleanupView"));
    auto *cleanupColumn = new QVBoxLayout(cleanup);
    c.automaticSyncButtonForZarn->setText(text("Periodic Archive Cleanup"));
    cleanupColumn->addLayout(row({c.automaticSyncButtonForZarn, mPeriodicCleanupOnOffLabel, lock("periodicCleanupLock")}));
    cleanupColumn->addLayout(row({new QLabel(text("Every")), c.numberOfDayStepper, new QLabel(text("days"))}));
    cleanupColumn->addLayout(row({new QLabel(text("Delete when files to delete are up to")),
                                  c.percentageOfFilesStepper}));
    cleanupColumn->addLayout(row({new QLabel(text("Total files to clean up")), c.totalPercentageTextField}));
    cleanupColumn->addLayout(row({mCleanupNowButton, mCleanupToolTipButton, mPreparingFileListIndicator,
                                  mPrepareSyncListLabel}));
    cleanupColumn->addWidget(mCleanupWarningTextLabel);
    cleanupColumn->addLayout(row({mKnowMoreButton}));
    cleanupColumn->addStretch();
    // Cleanup has a scroll area of its own, so viewDidLoad has to watch its scroll bars too when
    // it ties scrolling to closing the help bubble.
    mCleanupScrollView = new QScrollArea;
    mCleanupScrollView->setWidgetResizable(true);
    mCleanupScrollView->setFrameShape(QFrame::NoFrame);
    mCleanupScrollView->setWidget(cleanup);
    mSettingContainerBox->addWidget(mCleanupScrollView);

    // Bandwidth: the bandwidth pane, placed when the tab is picked.
    mBandwidthPage = new QWidget;
    mBandwidthPage->setObjectName(QStringLiteral("bandwidthPage"));
    auto *bandwidth = new QVBoxLayout(mBandwidthPage);
    bandwidth->addLayout(row({c.bandwidthLockIcon}));
    mSettingContainerBox->addWidget(mBandwidthPage);

    c.SaveSettingsButton->setText(text("Save Settings"));
    c.SaveSettingsButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgb(0, 113, 188); color: white; border-radius: 4px; padding: 6px 14px;"
        " font-size: 14pt; } QPushButton:pressed { background: rgb(0, 73, 122); }"
        " QPushButton:disabled { background: rgb(150, 180, 205); }"));
    column->addLayout(row({c.SaveSettingsButton}));

    // The hidden section boxes of the older layout keep their states.
    for (int index = 1; index < 4; ++index) {
        // These boxes are in no layout and hold nothing; they give setSectionExpanded a widget
        // whose visibility it can set for sections 1 to 3.
        mSectionBoxes[index] = new QWidget(view);
        mSectionBoxes[index]->hide();
    }
    // Has to come after all four boxes exist, because setSectionExpanded passes over a box that is
    // still null.
    applyDefaultSections();
    // Every lock icon starts hidden; the locks file shows them.
    for (QLabel *icon : std::as_const(mLockIcons))
        icon->hide();
    // These two icons are members of SettingsControls and are hidden one by one, just as
    // setLockButtonsImageForDarkMode treats them apart from mLockIcons.
    c.excludeLockIcon->hide();
    c.bandwidthLockIcon->hide();
    return view;
}

void SettingsViewController::viewDidLoad()
{
    // Fills the controls first, then ties up scrolling and picks the first tab. viewWillAppear
    // comes last because it sets the images on icons that loadView made.
    setUpView();
    // Scrolling the pane closes the cleanup bubble.
    for (QScrollArea *area : {mScrollView, mCleanupScrollView}) {
        // Both directions of both scroll areas count, since the bubble is placed relative to a
        // button that moves with the content.
        for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, &SettingsViewController::closePopoverMessage);
    }
    mScrollView->verticalScrollBar()->setValue(mScrollView->verticalScrollBar()->minimum());
    generalSetting();
    viewWillAppear();
}

QToolButton *SettingsViewController::sectionHeader(int index)
{
    // Made on first use and kept, so loadView, setSectionExpanded and isSectionExpanded may ask in
    // any order and get the same button.
    if (!mSectionHeaders[index]) {
        auto *header = new QToolButton(mControlsHost.get());
        header->setText(text(kSectionNames[index]));
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setArrowType(Qt::DownArrow);
        header->setAutoRaise(true);
        // The header has no object name yet. setSectionExpanded gives it one, and toggleSection
        // reads it, so applyDefaultSections has to run before the first click.
        header->setProperty("expanded", false);
        connect(header, &QToolButton::clicked, this, [this, index] { toggleSection(index); });
        mSectionHeaders[index] = header;
    }
    return mSectionHeaders[index];
}

// The single place that changes a section's state. It keeps the property, the arrow, the object
// name and the box's visibility in step, so none of them should be set elsewhere.
void SettingsViewController::setSectionExpanded(int index, bool expanded)
{
    QToolButton *header = sectionHeader(index);
    header->setProperty("expanded", expanded);
    header->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    // The image names the behaviour looks at.
    header->setObjectName(expanded ? QStringLiteral("dropup_icon") : QStringLiteral("dropdown_icon"));
    if (mSectionBoxes[index])
        mSectionBoxes[index]->setVisible(expanded);
}

bool SettingsViewController::isSectionExpanded(int index)
{
    return sectionHeader(index)->property("expanded").toBool();
}

void SettingsViewController::toggleSection(int index)
{
    // Reads the state from the object name: "dropdown_icon" stands for a collapsed section, which
    // this click then opens. Renaming the icons here or in setSectionExpanded alone would stop
    // sections from opening.
    const bool collapsed = sectionHeader(index)->objectName().contains(QLatin1String("dropdown_icon"));
    setSectionExpanded(index, collapsed);
}

void SettingsViewController::applyDefaultSections()
{
    // Section 0 is open and 1 to 3 are closed, the same state at the first load and whenever
    // updateExpandedHeaders applies it again.
    setSectionExpanded(0, true);
    for (int index = 1; index < 4; ++index)
        setSectionExpanded(index, false);
}

void SettingsViewController::updateExpandedHeaders()
{
    // A set flag means the defaults were already applied. Without this check a later call would
    // close or open sections against what the user chose since.
    if (mShouldExpandTab)
        return;
    // Called for its effect: the section boxes exist only once the view is loaded.
    view();
    applyDefaultSections();
    mShouldExpandTab = true;
}

void SettingsViewController::setUpView()
{
    SettingsControls &c = mControls;
    // Starting values for a pane that has not yet loaded any settings; a load replaces them.
    setMNumberOfNotifyFailure(5);
    setMNumberOfNotifySpecialFailure(5);
    showQuietly(c.mBackupFailTextField, QStringLiteral("2"));
    // The name of the last signed-in user selects the entry whose values are shown below. With no
    // such name the lookup runs with an empty one, and missing keys take the defaults given at
    // each line.
    const QVariantMap lastLogin = platform::PropertyList::readDictionary(
        SessionValues::keyPath(QStringLiteral("LastUserLoginDetailsFilePath")));
    const QString last = lastLogin.value(QStringLiteral("OrvaneUsername")).toString();
    // The name is tested first, so that an empty one does not lead to a check of a path built for
    // no user. This only ever shows the box; it does not hide it when the details are missing.
    if (!last.isEmpty()
        && QFileInfo::exists(SessionValues::keyPath(QStringLiteral("ZarnUserDetails"), last)))
        c.cdpContainerBox->show();
    c.launchMonitorOnStartup->setText(text("Start %1 Monitor on system startup")
                                          .arg(HCLocalizedString(QStringLiteral("ApplicationFullName"))));
    const QVariantMap entry = ExclusionStore::entry(ExclusionStore::read().store, last);
    c.launchMonitorOnStartup->setChecked(SessionValues::isTrue(entry.value(QStringLiteral("launchOnStartup"), true)));
    // Missing, the menu icon shows on here; a load reads it as stored.
    c.monochromeMenuIconButton->setChecked(
        SessionValues::isTrue(entry.value(QStringLiteral("MonochromeMenuIcon"), true)));
    // A missing percentage counts as 20 and a missing on/off state as off. The count is set before
    // refreshBatteryToolTip runs.
    setBatteryStatusCount(entry.value(QStringLiteral("batteryPercent"), 20).toLongLong());
    c.batteryStatus->setChecked(entry.value(QStringLiteral("batteryButtonStatus"), 0).toInt() != 0);
    refreshBatteryToolTip();
    setIsDefaultBatterySettingLoaded(true);
    // Remembered, because lockDetails uses it to leave the battery's lock icon and percentage
    // alone on a computer without a battery.
    mHideBatteryText = !PowerSources::hasBattery();
    for (QWidget *battery : std::initializer_list<QWidget *>{c.batteryStatus, c.batteryPercentageStepper,
                                                            c.batteryToolTip})
        battery->setVisible(!mHideBatteryText);
    // Setting the check boxes above may have marked the window as edited. Clearing the mark last
    // keeps a pane nobody has touched from asking to be saved.
    setIsDirtyWindow(false);
}

// --- Sub-tabs ---

void SettingsViewController::selectTab(int index)
{
    // Loads the view if needed; the tab bar, the stack and the nickname box used below are null
    // before that.
    view();
    // Kept so that updateTabButtons can run the current tab's method again after a resize.
    mTabbedButton = index;
    mSettingContainerBox->setCurrentIndex(index);
    if (mTabBar->currentIndex() != index) {
        // Without the blocker the bar would emit currentChanged and run the same tab method a
        // second time, and for archive cleanup that would repeat its save and reset. When the user
        // clicked the tab, the index already matches and this part is skipped.
        const QSignalBlocker quiet(mTabBar);
        mTabBar->setCurrentIndex(index);
    }
    // The row with the computer name and language belongs to the General tab only, although it
    // stands above the tab bar.
    mMpcContainerBox->setVisible(index == 0);
}

void SettingsViewController::generalSetting()
{
    // Leaving for another tab arms the flag again, so the next visit to archive cleanup saves and
    // resets its values.
    mShouldUpdateACValue = true;
    selectTab(0);
}

void SettingsViewController::exclusionsSetting()
{
    mShouldUpdateACValue = true;
    view();
    // When another window is showing the exclusion view, it is left there and this page opens
    // without it. Both callbacks are optional and are tested before use.
    const bool borrowed = mExclusionWindowVisible && mExclusionWindowVisible();
    if (!borrowed && mExcludeViewSource) {
        if (QWidget *exclusion = mExcludeViewSource()) {
            // A widget has one parent, so adding the view here takes it out of the place that had
            // it before. If it is already on this page it is not added twice.
            if (exclusion->parentWidget() != mExclusionPage) {
                mExclusionPage->layout()->addWidget(exclusion);
            }
            exclusion->show();
        }
    }
    selectTab(1);
}

void SettingsViewController::archiveCleanupSetting()
{
    // Opening the tab stores the cleanup preferences and then resets the total. The order matters:
    // resetting first would store the default in place of the current value. After a resize the
    // flag is off and both steps are skipped.
    if (mShouldUpdateACValue) {
        saveArchiveCleanupPreferences();
        revertArchiveCleanupValueToDefault();
    }
    selectTab(2);
}

void SettingsViewController::bandwidthThrottleSetting()
{
    mShouldUpdateACValue = true;
    view();
    if (mNetworkView) {
        // The bandwidth values are loaded before the view is placed and shown, and the
        // administrator lock is applied after both, so that it acts on the controls as they now
        // stand.
        mNetworkView->loadPrefrences();
        QWidget *bandwidth = mNetworkView->view();
        if (bandwidth->parentWidget() != mBandwidthPage)
            mBandwidthPage->layout()->addWidget(bandwidth);
        bandwidth->show();
        mNetworkView->lockbandWidth();
    }
    selectTab(3);
}

void SettingsViewController::updateTabButtons()
{
    // Runs the whole method of the current tab again, not just selectTab, so the side effects of
    // that method happen as well.
    switch (mTabbedButton) {
    case 0: generalSetting(); break;
    case 1: exclusionsSetting(); break;
    case 2: archiveCleanupSetting(); break;
    case 3: bandwidthThrottleSetting(); break;
    default: break;
    }
}

void SettingsViewController::windowDidResize()
{
    // A resize never stores the cleanup total.
    mShouldUpdateACValue = false;
    updateTabButtons();
}

void SettingsViewController::showGeneralView()
{
    generalSetting();
}

// --- Controls ---

void SettingsViewController::nameControls()
{
    // What a screen reader reads for each control that shows no words of
    // its own; a field is named by its label.
    SettingsControls &c = mControls;
    c.mpcNameLabelTextField->setBuddy(c.mpcNameText);
    c.chooseLanuageLabel->setBuddy(c.languageButton);
    mVerifyLabel->setBuddy(c.verifySelectionStepper);
    mStartBackupLabel->setBuddy(c.mStartBackupTimerTextField);
    mFailureLabel->setBuddy(c.mNotifyFailureStepper);
    mHelpBtn->setAccessibleName(text("About Continuous Data Protection"));
    mCleanupToolTipButton->setAccessibleName(text("About Archive Cleanup"));
    // A pop-up is read by its label.
    mFrequencyLabel->setBuddy(c.cdpFrequencyPopUp);
    mVerifyUnitLabel->setBuddy(c.verifySelectionPopup);
    // These boxes get a spoken name directly because no label is tied to them as a buddy; the
    // words beside several of them belong to a check box.
    c.verifySelectionDatePicker->setAccessibleName(text("Verification time"));
    c.mBackupStepperForZarn->setAccessibleName(text("Days without a backup"));
    c.mNotifySpecialFailureStepper->setAccessibleName(text("Missing files percentage"));
    c.batteryPercentageStepper->setAccessibleName(text("Battery percentage"));
    c.numberOfDayStepper->setAccessibleName(text("Archive Cleanup every number of days"));
    c.percentageOfFilesStepper->setAccessibleName(text("Archive Cleanup files percentage"));
}

// Joins the controls to the pane's values and to the unsaved mark. Handlers that store a value run
// during a load too, and there only markDirty holds back; actions with questions or side effects
// go through byUser, which skips them entirely.
void SettingsViewController::connectControls()
{
    SettingsControls &c = mControls;
    // The actions follow the controls' states, so that a change by keyboard
    // or screen reader acts as a click does; what a load sets is no change
    // of the user's (mLoading), and the pane's own changes are quiet.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             c.launchMonitorOnStartup, c.monochromeMenuIconButton, c.wakeupFromSleepCheckboxBtn, c.batteryStatus,
             c.showHiddenFilesButtonForZarn, c.uploadMultipleFileChunksBtn, c.optimizeCPU,
             c.powerOffAfterScheduledJobPrefBtn, c.mEnableSoftwareUpdateCheckBox, c.mNotifySpecialFailure,
             c.mScheduleBackupFailAlert})
        connect(button, &QAbstractButton::toggled, this, &SettingsViewController::markDirty);
    // Wraps a member method in a slot that takes no arguments and does nothing while mLoading is
    // set. It suits signals such as toggled and textChanged, whose arguments these actions do not
    // use.
    const auto byUser = [this](void (SettingsViewController::*action)()) {
        return [this, action] {
            if (!mLoading)
                (this->*action)();
        };
    };
    connect(c.enableDeduplication, &QAbstractButton::toggled, this, byUser(&SettingsViewController::enableNotification));
    connect(c.automaticSyncButtonForZarn, &QAbstractButton::toggled, this, byUser(&SettingsViewController::automaticSync));
    connect(c.cdpCheckboxBtn, &QAbstractButton::toggled, this, byUser(&SettingsViewController::cdpCheckboxSelected));
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so a load
    // that sets the pop-up does not arrive here.
    connect(c.cdpFrequencyPopUp, &QComboBox::activated, this, [this] {
        if (mControls.cdpCheckboxBtn->isEnabled())
            markDirty();
    });
    connect(c.verifySelectionPopup, &QComboBox::activated, this, &SettingsViewController::verifySelectionChanged);
    connect(c.verifySelectionTextField, &QLineEdit::textChanged, this, byUser(&SettingsViewController::verificationDaysTextChanged));
    // The number box is what the user sees, and the text field is what gets read. The field is
    // written quietly so that verificationDaysTextChanged does not answer it; the mark is then set
    // explicitly, once mLoading is back to its former value.
    connect(c.verifySelectionStepper, &QSpinBox::valueChanged, this, [this](int value) {
        showQuietly(mControls.verifySelectionTextField, QString::number(value));
        markDirty();
    });
    connect(c.verifySelectionDatePicker, &QTimeEdit::timeChanged, this, &SettingsViewController::markDirty);
    // Text put into the field while it is turned off, for example by a lock, does not count as an
    // edit.
    connect(c.mBackupFailTextField, &QLineEdit::textChanged, this, [this] {
        if (mControls.mBackupFailTextField->isEnabled())
            markDirty();
    });
    connect(c.mBackupStepperForZarn, &QSpinBox::valueChanged, this, [this](int value) {
        showQuietly(mControls.mBackupFailTextField, QString::number(value));
        markDirty();
    });
    connect(c.mpcNameText, &QLineEdit::textChanged, this, &SettingsViewController::markDirty);
    connect(c.mStartBackupTimerTextField, &QLineEdit::textChanged, this, &SettingsViewController::markDirty);
    connect(c.mNotifyFailureStepper, &QSpinBox::valueChanged, this, &SettingsViewController::notifyFailureStepper);
    connect(c.mNotifySpecialFailureStepper, &QSpinBox::valueChanged, this,
            &SettingsViewController::notifySpecialFailureStepper);
    // The count is stored before the tooltip is refreshed. Both happen during a load as well, and
    // only the unsaved mark is held back then.
    connect(c.batteryPercentageStepper, &QSpinBox::valueChanged, this, [this](int value) {
        setBatteryStatusCount(value);
        refreshBatteryToolTip();
        markDirty();
    });
    connect(c.numberOfDayStepper, &QSpinBox::valueChanged, this, [this](int value) {
        mNumberOfDaysValue = value;
        markDirty();
    });
    connect(c.percentageOfFilesStepper, &QSpinBox::valueChanged, this, [this](int value) {
        setMPercentageOfFiles(value);
        markDirty();
    });
    // saveSettings reads this property to recognise a press of this button.
    c.SaveSettingsButton->setProperty("tag", kSaveButtonTag);
    connect(c.SaveSettingsButton, &QAbstractButton::clicked, this,
            [this] { saveSettings(mControls.SaveSettingsButton); });
    connect(mCleanupNowButton, &QAbstractButton::clicked, this, &SettingsViewController::cleanupNowAction);
    connect(mNowButton, &QAbstractButton::clicked, this, &SettingsViewController::nowAction);
    connect(mKnowMoreButton, &QAbstractButton::clicked, this, &SettingsViewController::knowMoreButtonAction);
    connect(mCleanupToolTipButton, &QAbstractButton::clicked, this, &SettingsViewController::cleanupTooltipBtnAction);
    // The protection's help button opens the pane's help page; its tooltip
    // stays for the pointer.
    connect(mHelpBtn, &QAbstractButton::clicked, this, &SettingsViewController::onlineHelp);
}

// Writes a field without it counting as an edit. The field still emits textChanged, but markDirty
// and the byUser slots see mLoading and do nothing. The rollback restores the earlier value, not
// false, so a call made in the middle of a load leaves the load's flag set.
void SettingsViewController::showQuietly(QLineEdit *field, const QString &value)
{
    const QScopedValueRollback<bool> quiet(mLoading, true);
    field->setText(value);
}

// Passes on at most kFailureLimit: 7 stays 7, while 25 becomes 10. The tooltips are refreshed
// after the new number is in place.
void SettingsViewController::notifyFailureStepper(int value)
{
    setMNumberOfNotifyFailure(qMin<qint64>(value, kFailureLimit));
    refreshFailureToolTips();
    markDirty();
}

void SettingsViewController::notifySpecialFailureStepper(int value)
{
    setMNumberOfNotifySpecialFailure(qMin<qint64>(value, kFailureLimit));
    refreshFailureToolTips();
    markDirty();
}

// Cleans the typed number and writes it back, on deduplication servers only. "x15" becomes 15,
// while "07" and "abc" both become 2. With the unit set to Days, 45 and 150 become 30; with other
// units no upper limit is applied here.
void SettingsViewController::verificationDaysTextChanged()
{
    if (!HCUtility::isDedupServer())
        return;
    QLineEdit *field = mControls.verifySelectionTextField;
    QString digits;
    for (const QChar ch : field->text()) {
        // Compares with the plain digits 0 to 9, so digits of other scripts, which QChar::isDigit
        // would accept, are dropped.
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits.append(ch);
    }
    // A leading zero discards the whole number and not just the zero, so the default below is
    // used.
    if (digits.startsWith(QLatin1Char('0')))
        digits.clear();
    if (digits.isEmpty())
        digits = QStringLiteral("2");
    // The unit is known by its translated word, so the pop-up has to be filled with the same
    // translation of "Days".
    if (mControls.verifySelectionPopup->currentText() == text("Days")) {
        // The length is tested first, which settles long entries before toInt could fail on a
        // number too large for an int.
        if (digits.size() > 2 || digits.toInt() >= 30)
            digits = QStringLiteral("30");
        mControls.verifySelectionStepper->setMaximum(30);
    }
    // Written quietly, since a plain setText would emit textChanged and call this method again.
    showQuietly(field, digits);
    markDirty();
}

// The two steppers follow the check box. updatePeriodicCleanupLock applies the same rule with the
// administrator lock added, so both need the same change if the rule changes.
void SettingsViewController::automaticSync()
{
    const bool on = mControls.automaticSyncButtonForZarn->isChecked();
    setSwitchButtonState(on, mControls.automaticSyncButtonForZarn);
    mControls.numberOfDayStepper->setEnabled(on);
    mControls.percentageOfFilesStepper->setEnabled(on);
    markDirty();
}

void SettingsViewController::cdpCheckboxSelected()
{
    markDirty();
    QCheckBox *box = mControls.cdpCheckboxBtn;
    // On this plan the box goes back to off whatever the answer is, and also when there is no
    // session to ask through. The answer decides only whether upgradeRequested is emitted.
    if (User::sharedUser()->mAccountPlanType() == QLatin1String("MobileOnly")) {
        if (session()
            && session()->askUserWithTitle(text("Your current plan allows data backup only from mobiles. Upgrade your "
                                                "account to backup unlimited computers and devices."),
                                           HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                           {text("Upgrade"), text("Close")})
                   == AlertAnswer::kFirstButton)
            emit upgradeRequested();
        setSwitchButtonState(false, box);
        return;
    }
    const bool on = box->isChecked();
    mControls.cdpFrequencyPopUp->setEnabled(on);
    if (on) {
        // The help panel is placed only when the pane sits inside another window; otherwise it
        // keeps its position.
        QWidget *window = isViewLoaded() ? view()->window() : nullptr;
        // Measured from the window's lower edge. With the window at (100, 50), 700 high, and a
        // protection box 60 high, the panel goes to x = 350 and y = 50 + 700 - 60 - 280 = 410.
        if (window && window != view())
            mCdpPanel->move(window->x() + 250, window->y() + window->height() - mControls.cdpContainerBox->height() - 280);
        mCdpPanel->show();
        mCdpPanel->raise();
    }
    refreshView();
}

void SettingsViewController::enableNotification()
{
    markDirty();
    // With no backup running the change simply waits for the Save button, marked as an edit.
    Session *current = session();
    if (!current || !current->state().mBackupRunning())
        return;
    // Yes saves at once, with no sender, so the Save button is not turned off and no saved box
    // appears. Any other answer loads the preferences again instead of saving the change.
    if (current->askUser(text("Deduplication settings is changed during ongoing backup operation. Do you like to "
                              "restart backup with existing change?"),
                         {text("Yes"), text("No")})
        == AlertAnswer::kFirstButton)
        saveSettings(nullptr);
    else
        loadPrefrences();
}

void SettingsViewController::refreshView()
{
    // Called from another thread, it queues itself on the pane's thread and returns without
    // waiting. With the pane as context object, a queued call is dropped if the pane is deleted
    // first.
    if (!onOwnThread(this)) {
        QMetaObject::invokeMethod(this, [this] { refreshView(); }, Qt::QueuedConnection);
        return;
    }
    // view() would load the pane just to repaint it, hence the test.
    if (isViewLoaded())
        view()->update();
}

void SettingsViewController::nowAction()
{
    Session *current = session();
    if (!current)
        return;
    // The question comes only during a backup, and anything but Yes ends here with nothing
    // started.
    if (current->state().mBackupRunning()
        && current->askUser(text("Backup is in progress. Click on 'Yes' if you wish to restart the ongoing backup, "
                                 "click 'No' otherwise."),
                            {text("Yes"), text("No")})
               != AlertAnswer::kFirstButton)
        return;
    // A notice with one button: its answer is not looked at, and the request goes out once it is
    // closed.
    current->askUser(text("Your online backup set will be scanned and the files in the backup set will be updated for "
                          "backup."),
                     {text("OK")});
    emit verifyNowRequested();
}

// --- Archive cleanup ---

void SettingsViewController::cleanupNowAction()
{
    // Saved before the request is emitted, so that a cleanup reading the stored preferences finds
    // the values now on screen.
    saveArchiveCleanupPreferences();
    // saveSettings treats a value of false as an unsaved edit, so this settles that part of the
    // state.
    setIsArchiveCleanupNowDone(true);
    // A range of 0 to 0 makes a progress bar show plain activity without a percentage. The bar is
    // shown before the signal is emitted, so a listener that ends the cleanup at once still hides
    // it last.
    mPreparingFileListIndicator->setRange(0, 0);
    mPreparingFileListIndicator->show();
    mPrepareSyncListLabel->show();
    emit cleanupCalledRequested();
}

// On the pane's own thread the bar is hidden by the time this returns. From another thread the
// work is queued, so isCleanupProgressShown may still answer true for a moment.
void SettingsViewController::stopCleanupProgressInd()
{
    // The backup tab may end the cleanup from any thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A real range ends the busy animation that cleanupNowAction started.
            mPreparingFileListIndicator->setRange(0, 1);
            mPreparingFileListIndicator->hide();
            mPrepareSyncListLabel->hide();
        },
        onOwnThread(this) ? Qt::DirectConnection : Qt::QueuedConnection);
}

bool SettingsViewController::isCleanupProgressShown() const
{
    // Asks whether the bar was hidden, not whether it can be seen: isVisible would be false during
    // a running cleanup as soon as another tab is in front.
    return !mPreparingFileListIndicator->isHidden();
}

void SettingsViewController::cleanupTooltipBtnAction()
{
    // The one before goes, shown or not.
    delete gCleanupPopover.data();
    auto *popover = new APopoverViewController(this);
    const QPointer<SettingsViewController> pane(this);
    // The opener holds a guarded pointer to the pane and returns false, opening nothing, when the
    // pane is gone or has no session.
    popover->setOpener([pane](const QUrl &page) {
        if (!pane || !pane->session())
            return false;
        pane->session()->openPage(page);
        return true;
    });
    gCleanupPopover = popover;
    popover->showRelativeTo(mCleanupToolTipButton);
}

void SettingsViewController::closePopoverMessage()
{
    // Runs at each scroll step, so it does nothing unless a bubble is showing. One that was closed
    // in another way is left for cleanupTooltipBtnAction to delete.
    if (gCleanupPopover && gCleanupPopover->isShown()) {
        gCleanupPopover->closePopover();
        delete gCleanupPopover.data();
    }
}

bool SettingsViewController::isCleanupPopoverShown()
{
    return gCleanupPopover && gCleanupPopover->isShown();
}

void SettingsViewController::setupArchiveCleaupWarningText()
{
    // Black text, the closing words in the link colour.
    QString warning = mCleanupWarningText;
    // The last occurrence is taken, since the link words close the text. The pieces before, in and
    // after it are escaped separately, so that a "<" in the warning shows as a character while the
    // span remains markup.
    const qsizetype at = warning.lastIndexOf(kKnowMore);
    QString html;
    if (at < 0) {
        html = warning.toHtmlEscaped();
    } else {
        html = warning.left(at).toHtmlEscaped()
               + QStringLiteral("<span style=\"color: rgb(39, 108, 186)\">%1</span>").arg(kKnowMore.toHtmlEscaped())
               + warning.mid(at + kKnowMore.size()).toHtmlEscaped();
    }
    // The escaped text is put in by a single arg call, so a percent sign within the warning is
    // left as it is.
    mCleanupWarningTextLabel->setText(
        QStringLiteral("<span style=\"color: black; font-family: Helvetica; font-weight: 300; font-size: 13px\">%1</span>")
            .arg(html));
}

// Finds where a run of characters appears in the label, in the label's coordinates, by laying the
// same text out again. Positions count the shown characters, not the markup. A range that wraps
// gives one rectangle round all its pieces, and a range outside the text gives an empty one.
QRectF SettingsViewController::boundingRectForCharacterRange(int from, int length, const QLabel *label)
{
    // The label's own layout: its text in a container of its size, no margin.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    if (label->textFormat() == Qt::PlainText)
        document.setPlainText(label->text());
    else
        document.setHtml(label->text());
    // Uses the same width as the label's contents, so that the lines break at the same places; at
    // another width the rectangle could land on the wrong line.
    const QRect contents = label->contentsRect();
    document.setTextWidth(contents.width());
    // Laid out now: a document lays its blocks out only when asked.
    document.size();
    QRectF bounds;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            // Line positions count from the start of their block, while the range counts from the
            // start of the document, so the block's position is added here and taken off again for
            // cursorToX.
            const int lineStart = block.position() + line.textStart();
            const int start = std::max(from, lineStart);
            // Cuts the range to this line. For characters 10 to 18 (from 10, length 9), a line
            // holding 0 to 14 gives 10 to 15 and the next gives 15 to 19, the end not included.
            const int end = std::min(from + length, lineStart + line.textLength());
            if (start >= end)
                continue;
            const qreal left = line.cursorToX(start - block.position());
            const qreal right = line.cursorToX(end - block.position());
            // A line's place is relative to its block's layout, so it is moved by the layout's
            // position. Joining with the empty starting rectangle gives the first piece unchanged.
            bounds |= QRectF(left, line.y(), right - left, line.height()).translated(layout->position());
        }
    }
    return bounds.translated(contents.topLeft());
}

// Takes a point in the coordinates of the warning label and acts only when it falls on the link
// words. The position found in mCleanupWarningText serves as the position in the label, since the
// label shows that same text.
void SettingsViewController::handleKnowMoreAction(const QPoint &position)
{
    const qsizetype at = mCleanupWarningText.indexOf(kKnowMore);
    if (at < 0)
        return;
    if (boundingRectForCharacterRange(int(at), int(kKnowMore.size()), mCleanupWarningTextLabel).contains(position))
        knowMoreButtonAction();
}

void SettingsViewController::knowMoreButtonAction()
{
    if (session())
        session()->openPage(webSitePage(QStringLiteral("/online-backup-mac-faq#syncnew")));
}

// --- Locks ---

void SettingsViewController::setCDPUI(bool enabled)
{
    // Covers the minutes field only; the check box and the frequency pop-up get their state in
    // lockDetails.
    mControls.mStartBackupTimerTextField->setEnabled(enabled);
}

// Turns the verification's pop-up, time, number box and button on or off together. The labels in
// front of them and the text field are in the table of lockDetails instead.
void SettingsViewController::setVetifyNowUI(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{mControls.verifySelectionPopup,
                                                            mControls.verifySelectionDatePicker, mNowButton,
                                                            mControls.verifySelectionStepper, mOrLabel})
        control->setEnabled(enabled);
}

void SettingsViewController::setLockButtonsImageForDarkMode(bool dark)
{
    for (QLabel *icon : std::as_const(mLockIcons))
        LockImage::set(icon, dark);
    LockImage::set(mControls.excludeLockIcon, dark);
    LockImage::set(mControls.bandwidthLockIcon, dark);
    // The bandwidth pane's own icon is set only once that pane has a view. The signal below
    // carries the same choice to whoever listens for it.
    if (mNetworkView && mNetworkView->isViewLoaded())
        LockImage::set(mNetworkView->bandwidthLockIcon(), dark);
    emit setLockButtonsImageForDarkModeRequested(dark);
}

void SettingsViewController::viewWillAppear()
{
    // Always the light look.
    setLockButtonsImageForDarkMode(false);
    refreshView();
}

void SettingsViewController::themeChanged()
{
    // Nothing to do before the view is loaded: viewDidLoad ends in viewWillAppear, which sets the
    // lock images then.
    if (!isViewLoaded())
        return;
    view()->setAutoFillBackground(true);
    if (mNetworkView)
        mNetworkView->setupAutoPauseSwitchStateImageOnUISwitch();
    viewWillAppear();
}

QLabel *SettingsViewController::lockIcon(const QString &name) const
{
    // Gives null for a name that is not in the map. lockDetails uses the result without a test, so
    // its names must match the keys.
    return mLockIcons.value(name);
}

// Reads the administrator's locks afresh and turns controls on or off to match. Without a locks
// file the pane's own controls are left as they are, so locks applied earlier last until resetUI;
// the bandwidth pane is asked to apply its lock either way.
void SettingsViewController::lockDetails()
{
    const AdminLocks locks = AdminLocks::read();
    if (locks.exists()) {
        SettingsControls &c = mControls;
        const bool deduplicated = HCUtility::isDedupServer();
        struct Lock {
            const char *key;
            const char *icon;
            QList<QWidget *> controls;
        };
        // Each row ties a key of the locks file to its icon and to the controls it governs.
        // Controls whose state depends on something more, such as the frequency pop-up and the
        // battery's percentage, are handled after the loop.
        const QList<Lock> table{
            {"chk_cdp", "cdpLock", {c.cdpCheckboxBtn}},
            {"chk_7dayalert", "daysAlertSchLock", {c.mScheduleBackupFailAlert, c.mBackupFailTextField,
                                                   c.mBackupStepperForZarn}},
            {"chk_wake", "wakeUpLock", {c.wakeupFromSleepCheckboxBtn}},
            {"chk_pwroff", "pwrOffLock", {c.powerOffAfterScheduledJobPrefBtn}},
            {"chk_update", "notifyUpdateLock", {c.mEnableSoftwareUpdateCheckBox}},
            {"fail_val", "notifyFailureLock", {c.mNotifyFailureStepper, c.mNotifyFailureTextField, mFailureLabel}},
            {"verify_bkset", "verifyNowLock", {mVerifyLabel, mAtLabel, c.verifySelectionTextField}},
            {"notify_missing", "notifySpecialFailureLock", {c.mNotifySpecialFailure, c.mNotifySpecialFailureStepper,
                                                             c.mNotifySpecialFailureTextField}},
            {"chk_multiupld", "multiChunkUploadLock", {c.uploadMultipleFileChunksBtn}},
            {"start_monitor", "monitorSystemStartLock", {c.launchMonitorOnStartup}},
            {"use_menuicons", "blackAndWhiteIconLock", {c.monochromeMenuIconButton}},
            {"show_hidden", "showHiddenLock", {c.showHiddenFilesButtonForZarn}},
        };
        for (const Lock &lock : table) {
            // Sets both directions: a key that is not locked turns its controls on and hides the
            // icon, so a lock that was lifted disappears at the next call.
            const bool locked = locks.isLocked(QLatin1String(lock.key));
            for (QWidget *control : lock.controls)
                control->setEnabled(!locked);
            lockIcon(QLatin1String(lock.icon))->setVisible(locked);
        }
        const bool cdpLocked = locks.isLocked(QStringLiteral("chk_cdp"));
        // Needs both conditions: the pop-up stays off when protection is unlocked but not checked,
        // which matches what cdpCheckboxSelected does on a click.
        c.cdpFrequencyPopUp->setEnabled(!cdpLocked && c.cdpCheckboxBtn->isChecked());
        lockIcon(QStringLiteral("cdpDedupLock"))->setVisible(cdpLocked && deduplicated);
        if (deduplicated)
            setCDPUI(!cdpLocked);
        setVetifyNowUI(!locks.isLocked(QStringLiteral("verify_bkset")));
        // The battery's own controls only where there is a battery.
        const bool batteryLocked = locks.isLocked(QStringLiteral("stop_schedule_backup"));
        c.batteryStatus->setEnabled(!batteryLocked);
        // Without a battery these controls are hidden, and a lock icon would stand alone in the
        // row.
        if (!mHideBatteryText) {
            lockIcon(QStringLiteral("batteryLowLock"))->setVisible(batteryLocked);
            c.batteryPercentageStepper->setEnabled(!batteryLocked);
            c.batteryPercentage->setEnabled(!batteryLocked);
        }
        refreshView();
    }
    if (mNetworkView)
        mNetworkView->lockbandWidth();
}

void SettingsViewController::updatePeriodicCleanupLock()
{
    SettingsControls &c = mControls;
    // Unlike lockDetails, this sets the controls without first asking whether a locks file exists.
    // The steppers need the lock open and the check box on.
    const bool locked = AdminLocks::read().isLocked(QStringLiteral("arch_cleanup"));
    c.automaticSyncButtonForZarn->setEnabled(!locked);
    const bool steppers = !locked && c.automaticSyncButtonForZarn->isChecked();
    c.numberOfDayStepper->setEnabled(steppers);
    c.percentageOfFilesStepper->setEnabled(steppers);
    lockIcon(QStringLiteral("periodicCleanupLock"))->setVisible(locked);
}

// Undoes lockDetails by turning its controls on and hiding the icons, so lockDetails has to run
// again for the locks to count. The two cleanup steppers are not in the list, because their state
// follows the cleanup check box.
void SettingsViewController::resetUI()
{
    SettingsControls &c = mControls;
    for (QWidget *control : std::initializer_list<QWidget *>{
             c.cdpCheckboxBtn, c.cdpFrequencyPopUp, c.mScheduleBackupFailAlert, c.mBackupFailTextField,
             c.mBackupStepperForZarn, c.wakeupFromSleepCheckboxBtn, c.powerOffAfterScheduledJobPrefBtn,
             c.mEnableSoftwareUpdateCheckBox, c.mNotifyFailureStepper, c.mNotifyFailureTextField, mFailureLabel,
             c.mNotifySpecialFailure, c.mNotifySpecialFailureStepper, c.mNotifySpecialFailureTextField,
             c.uploadMultipleFileChunksBtn, c.launchMonitorOnStartup, c.monochromeMenuIconButton,
             c.showHiddenFilesButtonForZarn, c.batteryStatus, c.batteryPercentageStepper, c.batteryPercentage,
             c.automaticSyncButtonForZarn, mVerifyLabel, mAtLabel, c.verifySelectionTextField})
        control->setEnabled(true);
    for (QLabel *icon : std::as_const(mLockIcons))
        icon->hide();
    c.excludeLockIcon->hide();
    setCDPUI(true);
    setVetifyNowUI(true);
}

// --- Save ---

void SettingsViewController::saveSettings(QAbstractButton *sender)
{
    // Saves the pane. The Save button passes itself as sender; a null sender, as from
    // enableNotification, saves without the saved box and without updating the computer name on a
    // deduplication server. The failures object lives to the end of the method, so it covers the
    // reload as well as the save.
    const GatheredFailures failures(this);
    // A save the user asked for is answered, even about a file told before.
    const QScopedValueRollback<bool> asked(mUserSaving, mUserSaving || sender != nullptr);
    SettingsControls &c = mControls;
    // An empty name is replaced by the machine's name before the save, so that the field holds a
    // name when the preferences are stored.
    if (c.mpcNameText->text().isEmpty())
        showQuietly(c.mpcNameText, HCUtility::machineName());
    removeCdpHelpPanel();
    mShouldUpdateACValue = true;
    // Has to be read before the two flags are reset below. It decides whether a failed save puts
    // the unsaved mark back.
    const bool edited = isDirtyWindow() || !isArchiveCleanupNowDone();
    setIsDirtyWindow(false);
    setIsArchiveCleanupNowDone(true);
    // The daemon hears of the save from savePreferences, once.
    const bool saved = savePreferences();
    // Edits the file did not take stay for another try; a save of nothing
    // edited (the sign-in's) leaves nothing to ask about at the close.
    if (!saved && edited)
        setIsDirtyWindow(true);
    if (sender && HCUtility::isDedupServer())
        updateMPCNameCLUCommand(true);
    // Takes the cursor out of the field being edited. The view is tested first, so that a save
    // does not load a pane that was not open.
    if (isViewLoaded() && view()->focusWidget())
        view()->focusWidget()->clearFocus();
    // A failed save gets no saved box and leaves the button usable for another try.
    if (saved && sender && sender->property("tag").toInt() == kSaveButtonTag) {
        c.SaveSettingsButton->setEnabled(false);
        // The signal says whether the box is hidden, so false shows it and dismissSaveChanges
        // sends true.
        emit saveChangesBoxHiddenRequested(false);
        // The session's delay may outlast the pane, so the callback checks a guarded pointer. The
        // plain timer used without a session has the pane as its context and stops with it.
        const QPointer<SettingsViewController> guarded(this);
        const auto dismiss = [guarded] {
            if (guarded)
                guarded->dismissSaveChanges();
        };
        if (session())
            session()->afterDelay(kSavedBoxMs, dismiss);
        else
            QTimer::singleShot(kSavedBoxMs, this, dismiss);
    }
    // Reloading comes after the save; done earlier, it would replace the user's edits with the old
    // stored values. The flag is cleared at the end, so one request leads to one reload.
    if (mShouldReloadSettingsUI) {
        loadPrefrences();
        emit reloadExcludeSetRequested();
        mShouldReloadSettingsUI = false;
    }
}

// The second half of a successful save, run after kSavedBoxMs: the button turned off in
// saveSettings works again and the box is hidden.
void SettingsViewController::dismissSaveChanges()
{
    mControls.SaveSettingsButton->setEnabled(true);
    emit saveChangesBoxHiddenRequested(true);
}

bool SettingsViewController::isCdpPanelVisible() const
{
    return mCdpPanel && mCdpPanel->isVisible();
}

void SettingsViewController::removeCdpHelpPanel()
{
    // Called at each save, so the panel may not exist or may already be hidden; both cases pass
    // without effect.
    if (mCdpPanel)
        mCdpPanel->hide();
}

void SettingsViewController::onlineHelp()
{
    // Pages open through the session, so without one the help button does nothing.
    if (session())
        session()->openPage(webSitePage(QStringLiteral("/help/Mac/settings")));
}
