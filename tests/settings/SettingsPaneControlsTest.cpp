// The settings pane as the user works it: locks, dirty marking, steppers,
// the verification days field, the archive-cleanup section, the sub-tabs
// and sections, and the Save button against the daemon stand-in.

#include "SettingsPaneTestSupport.h"
#include "../foundation_widgets/ScreenshotFolder.h"
#include "../foundation_widgets/ShownWords.h"
#include "WindowFit.h"

#include "backupset/ExcludeViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/PowerSources.h"
#include "foundation/config/SettingsFile.h"
#include "ui/APopoverViewController.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QThread>

namespace {

class SettingsPaneControlsTest : public SettingsPaneTest {
protected:
    // Points the power lookup at an empty temporary folder, so that a battery in the machine
    // running the tests cannot change a result.
    void SetUp() override
    {
        SettingsPaneTest::SetUp();
        PowerSources::setRoot(power.path());
    }
    // The root is static state, so the system's own folder is put back for tests that follow. The
    // temporary folder is a member and still exists at this point.
    void TearDown() override
    {
        PowerSources::setRoot(QStringLiteral("/sys/class/power_supply"));
        SettingsPaneTest::TearDown();
    }
    // One power source of the computer: its type and scope.
    void powerSource(const QString &name, const QByteArray &type, const QByteArray &scope = QByteArray())
    {
        // Laid out as Linux does under /sys/class/power_supply: a folder for each source, with
        // small text files ending in a newline.
        writeBytes(power.filePath(name + "/type"), type + "\n");
        // Without a scope no file is written, which is a different case from a file that says
        // Device.
        if (!scope.isEmpty())
            writeBytes(power.filePath(name + "/scope"), scope + "\n");
    }
    static QString locksPath() { return applicationFile(ApplicationFile::lockDetailsPath); }
    // A fresh pane whose view is set up, as the main window makes it.
    std::unique_ptr<SettingsViewController> freshPane()
    {
        auto made = std::make_unique<SettingsViewController>();
        made->setSession(&session);
        // Asking for the view builds it, so callers can reach controls and lock icons at once.
        made->view();
        return made;
    }

    // The pane's view shown at a size, on the tab.
    void showTab(int tab, const QSize &size = QSize(720, 640))
    {
        QWidget *view = pane->view();
        view->resize(size);
        view->show();
        // 2 is the archive-cleanup tab; any other number shows General.
        if (tab == 2)
            pane->archiveCleanupSetting();
        else
            pane->generalSetting();
        // Lets the pending layout and show events run, so that positions and scroll ranges read
        // afterwards are real.
        QApplication::processEvents();
    }
    static void clickAt(QWidget *widget, const QPoint &at)
    {
        // sendEvent delivers before it returns, so a page opened by the click can be checked on
        // the next line.
        const QPointF local(at);
        const QPointF global = widget->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        // The buttons still held are none on release, while the press reports the left one as
        // held.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    // Goes through all widgets, hidden ones included, by object name. A closed bubble therefore
    // counts until it is deleted, which is why callers wait for the number.
    int bubbles() const
    {
        int found = 0;
        for (QWidget *top : QApplication::allWidgets())
            found += top->objectName() == QLatin1String("APopoverViewController") ? 1 : 0;
        return found;
    }

    QTemporaryDir power;
};

} // namespace

TEST_F(SettingsPaneControlsTest, LocksOfTheGeneralSection)
{
    pane->view();
    // One key is false and two are true, so the same call is seen leaving a control usable and
    // locking others. A lock disables its control and shows its icon.
    write(locksPath(), {{"chk_wake", false}, {"show_hidden", true}, {"fail_val", true}});
    pane->lockDetails();
    SettingsControls &c = pane->controls();
    EXPECT_TRUE(c.wakeupFromSleepCheckboxBtn->isEnabled());
    EXPECT_TRUE(pane->lockIcon("wakeUpLock")->isHidden());
    EXPECT_FALSE(c.showHiddenFilesButtonForZarn->isEnabled());
    EXPECT_FALSE(pane->lockIcon("showHiddenLock")->isHidden());
    EXPECT_FALSE(c.mNotifyFailureStepper->isEnabled());
    EXPECT_FALSE(pane->lockIcon("notifyFailureLock")->isHidden());

    // Without the file the controls stay as they are; only resetUI unlocks.
    QFile::remove(locksPath());
    // A missing file is not read as "nothing locked": the controls locked by the last read stay
    // locked until resetUI.
    pane->lockDetails();
    EXPECT_FALSE(c.showHiddenFilesButtonForZarn->isEnabled());
    pane->resetUI();
    EXPECT_TRUE(c.showHiddenFilesButtonForZarn->isEnabled());
    EXPECT_TRUE(pane->lockIcon("showHiddenLock")->isHidden());
}

TEST_F(SettingsPaneControlsTest, TheBatteryLockNeedsABattery)
{
    struct Case {
        const char *name;
        // A function rather than a value, because the sources must be written inside the loop,
        // after the folder has been emptied.
        std::function<void()> sources;
        bool battery;
    };
    const Case cases[] = {
        {"a battery", [this] { powerSource("BAT0", "Battery"); }, true},
        {"a UPS", [this] { powerSource("ups0", "UPS"); }, true},
        {"a mains adapter and a mouse's battery",
         [this] {
             powerSource("AC", "Mains");
             // Scope Device marks a battery that feeds a peripheral, not the computer, so it must
             // not count. The mains adapter beside it does not count either.
             powerSource("hidpp_battery_0", "Battery", "Device");
         },
         false},
        {"no source at all", [] {}, false},
    };
    // The lock is on for all the cases, so any difference between them comes from the power
    // sources.
    write(locksPath(), {{"stop_schedule_backup", true}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the BAT0 of the first case would still be there in the last one, which
        // expects no source.
        QDir(power.path()).removeRecursively();
        QDir().mkpath(power.path());
        c.sources();
        // A new pane for each case keeps the hidden and disabled states of the previous one out of
        // the checks.
        const auto made = freshPane();
        made->lockDetails();
        SettingsControls &controls = made->controls();
        EXPECT_EQ(made->hideBatteryText(), !c.battery);
        EXPECT_EQ(controls.batteryStatus->isHidden(), !c.battery);
        // Disabled in all the cases: with a battery because of the lock, and without one the
        // control is hidden as well. The stepper differs, as it stays enabled when there is no
        // battery to lock for.
        EXPECT_FALSE(controls.batteryStatus->isEnabled());
        EXPECT_EQ(made->lockIcon("batteryLowLock")->isHidden(), !c.battery);
        EXPECT_EQ(controls.batteryPercentageStepper->isEnabled(), !c.battery);
    }
}

TEST_F(SettingsPaneControlsTest, ThePeriodicCleanupLock)
{
    SettingsControls &c = pane->controls();
    // Locked comes first, so the second round shows that the same pane gives up a lock it had
    // applied.
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        write(locksPath(), {{"arch_cleanup", locked}});
        pane->setSwitchButtonState(false, c.automaticSyncButtonForZarn);
        pane->updatePeriodicCleanupLock();
        EXPECT_EQ(c.automaticSyncButtonForZarn->isEnabled(), !locked);
        // False in both rounds, because the switch was just put off and the stepper depends on it
        // as well as on the lock.
        EXPECT_FALSE(c.numberOfDayStepper->isEnabled());
        EXPECT_EQ(pane->lockIcon("periodicCleanupLock")->isHidden(), !locked);
        if (!locked) {
            // Clicked only when unlocked; the switch goes from off to on, and the stepper and the
            // label have to follow.
            c.automaticSyncButtonForZarn->click();
            EXPECT_TRUE(c.numberOfDayStepper->isEnabled()) << "the steppers follow the switch";
            EXPECT_EQ(pane->periodicCleanupOnOffLabel()->text(), "ON");
        }
    }
}

TEST_F(SettingsPaneControlsTest, ChangesMarkThePaneDirtyAndSteppersKeepTheirLimits)
{
    // A deduplicated account's load runs the verification menu's step, which
    // arms the marking for the next change.
    HCUtility::setUserTypeWithDedupState(true);
    pane->view();
    pane->loadPrefrences();
    EXPECT_FALSE(pane->isDirtyWindow()) << "a load is clean, its verification run included";
    SettingsControls &c = pane->controls();
    c.wakeupFromSleepCheckboxBtn->click();
    EXPECT_TRUE(pane->isDirtyWindow());

    // Cleared again so that the mark checked next can only come from the stepper.
    pane->setIsDirtyWindow(false);
    // One past the limit: 11 is held at 10, and the text field shows the limited value with its
    // percent sign.
    c.mNotifyFailureStepper->setValue(11);
    EXPECT_EQ(pane->mNumberOfNotifyFailure(), 10);
    EXPECT_EQ(c.mNotifyFailureTextField->text(), "10%");
    EXPECT_TRUE(pane->isDirtyWindow());

    // A later change of the verification menu marks the pane.
    pane->setIsDirtyWindow(false);
    // The same step ran once during the load without marking the pane; from then on a run counts
    // as the user's change.
    pane->verifySelectionChanged();
    EXPECT_TRUE(pane->isDirtyWindow());
}

TEST_F(SettingsPaneControlsTest, TheVerificationDaysField)
{
    HCUtility::setUserTypeWithDedupState(true);
    pane->loadPrefrences();
    struct Case {
        const char *typed;
        const char *left;
    };
    // Letters are dropped, so "a1b2" leaves 12. 45 is cut to the upper limit of 30, and an empty
    // field falls back to 2. "05" also ends at 2 and not at 5, so a leading zero is not simply
    // stripped.
    for (const Case &c : {Case{"a1b2", "12"}, Case{"05", "2"}, Case{"45", "30"}, Case{"", "2"}}) {
        SCOPED_TRACE(c.typed);
        pane->controls().verifySelectionTextField->setText(QString::fromLatin1(c.typed));
        pane->verificationDaysTextChanged();
        EXPECT_EQ(pane->controls().verifySelectionTextField->text(), QString::fromLatin1(c.left));
    }
}

TEST_F(SettingsPaneControlsTest, TheSaveButtonAndTheSaveWithoutASender)
{
    QList<bool> box;
    QObject context;
    // Keeps the signal's arguments in order: false shows the box and true hides it again.
    QObject::connect(pane, &SettingsViewController::saveChangesBoxHiddenRequested, &context,
                     [&box](bool hidden) { box << hidden; });
    QPushButton *save = pane->controls().SaveSettingsButton;
    pane->setIsDirtyWindow(true);
    // Set to false beforehand, so the true found after the click must have been put there by the
    // save.
    pane->setIsArchiveCleanupNowDone(false);
    save->click();
    EXPECT_FALSE(pane->isDirtyWindow());
    EXPECT_TRUE(pane->isArchiveCleanupNowDone());
    // The button is off and the box is up right after the click. Both are undone later from the
    // event loop, so the end has to be waited for.
    EXPECT_FALSE(save->isEnabled());
    ASSERT_EQ(box.size(), 1);
    EXPECT_EQ(box.first(), false);
    ASSERT_TRUE(waitForCondition([save] { return save->isEnabled(); }));
    EXPECT_EQ(box.last(), true);
    EXPECT_TRUE(typesOf(sentToDaemon()).contains("RemoteManage:Settings"));

    box.clear();
    // Drops what the first save sent, so the message found below belongs to the second.
    daemon.clearReceived();
    pane->setIsDirtyWindow(true);
    // Called directly rather than through the button: the settings still reach the daemon, but the
    // button stays enabled and no box is shown.
    pane->saveSettings();
    EXPECT_FALSE(pane->isDirtyWindow());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(box.isEmpty());
    EXPECT_TRUE(typesOf(sentToDaemon()).contains("RemoteManage:Settings"));
    EXPECT_FALSE(pane->isMPCNameUpdateInProgress()) << "no nickname push without a sender";
}

TEST_F(SettingsPaneControlsTest, CleanupNowRunsUntilTheBackupTabEndsIt)
{
    pane->view();
    int cleanups = 0;
    QObject context;
    QObject::connect(pane, &SettingsViewController::cleanupCalledRequested, &context, [&cleanups] { ++cleanups; });
    pane->setIsArchiveCleanupNowDone(false);
    pane->mCleanupNowButtonControl()->click();
    EXPECT_EQ(cleanups, 1);
    EXPECT_TRUE(pane->isArchiveCleanupNowDone());
    EXPECT_TRUE(pane->isCleanupProgressShown());
    // The backup tab may end it from its worker.
    QThread *worker = QThread::create([this] { pane->stopCleanupProgressInd(); });
    worker->start();
    // The main thread is blocked here, so a stop that waited for it would run into the time limit.
    // The wait is also needed before the delete, because a QThread must not be destroyed while it
    // runs.
    ASSERT_TRUE(worker->wait(kEventWaitMs));
    delete worker;
    // The indicator goes away once the main thread handles events again, so it is polled for and
    // not checked at once.
    EXPECT_TRUE(waitForCondition([this] { return !pane->isCleanupProgressShown(); }));
}

TEST_F(SettingsPaneControlsTest, TabButtonFrames)
{
    const auto frames = SettingsViewController::tabButtonFrames(800);
    // Pairs of left edge and width for a width of 800. The first tab is a quarter, 200, and starts
    // at 1; the others are 201 wide and each begins where the one before it ends: 200 + 201 = 401,
    // 401 + 201 = 602. The second overlaps the first by one.
    const QList<std::pair<double, double>> expected{{1, 200}, {200, 201}, {401, 201}, {602, 201}};
    EXPECT_EQ(frames, expected);
}

TEST_F(SettingsPaneControlsTest, SubTabsAndTheBorrowedExclusionView)
{
    auto exclusion = std::make_unique<QWidget>();
    QWidget window;
    bool windowShows = false;
    pane->setExcludeViewSource([&exclusion] { return exclusion.get(); });
    // Captured by reference, so changing the flag below changes the answer the pane gets.
    pane->setExclusionWindowVisibleQuery([&windowShows] { return windowShows; });
    pane->exclusionsSetting();
    EXPECT_EQ(pane->tabbedButton(), 1);
    EXPECT_TRUE(pane->view()->isAncestorOf(exclusion.get()));
    EXPECT_TRUE(pane->mpcContainerBox()->isHidden()) << "the nickname row is General's";

    // The backup tab's window borrows it, then gives it up.
    exclusion->setParent(&window);
    windowShows = true;
    pane->exclusionsSetting();
    EXPECT_EQ(exclusion->parentWidget(), &window);
    windowShows = false;
    pane->exclusionsSetting();
    EXPECT_TRUE(pane->view()->isAncestorOf(exclusion.get()));
    exclusion.release(); // the pane's view owns it now

    pane->showGeneralView();
    // 0 is General and 1 is Exclusions, and the stacked pages follow with index 0.
    EXPECT_EQ(pane->tabbedButton(), 0);
    EXPECT_EQ(pane->settingContainerBox()->currentIndex(), 0);
    EXPECT_FALSE(pane->mpcContainerBox()->isHidden());
}

TEST_F(SettingsPaneControlsTest, SectionsReturnToTheirDefaultAtSignOut)
{
    pane->view();
    EXPECT_TRUE(pane->isSectionExpanded(0));
    EXPECT_FALSE(pane->isSectionExpanded(1));
    pane->toggleSection(1);
    EXPECT_TRUE(pane->isSectionExpanded(1));
    // With the flag still set this changes nothing, so a section the user opened stays open.
    pane->updateExpandedHeaders();
    EXPECT_TRUE(pane->isSectionExpanded(1)) << "only after the flag was cleared";
    // Clearing the flag arms a single reset: the next update returns the sections to their
    // default, the first open and the second closed, and sets the flag again.
    pane->setShouldExpandTab(false);
    pane->updateExpandedHeaders();
    EXPECT_FALSE(pane->isSectionExpanded(1));
    EXPECT_TRUE(pane->shouldExpandTab());
}

TEST_F(SettingsPaneControlsTest, HelpPageAndProtectionPanel)
{
    pane->onlineHelp();
    ASSERT_EQ(session.openedPages.size(), 1);
    // On the service's web site, as every help page.
    EXPECT_EQ(session.openedPages.first(), QUrl("https://www.orvane.com/help/Mac/settings"));

    pane->view();
    // One click both opens the help panel and enables the frequency choice; removing the panel
    // afterwards closes just the panel.
    pane->controls().cdpCheckboxBtn->click();
    EXPECT_TRUE(pane->isCdpPanelVisible());
    EXPECT_TRUE(pane->controls().cdpFrequencyPopUp->isEnabled());
    pane->removeCdpHelpPanel();
    EXPECT_FALSE(pane->isCdpPanelVisible());
}

// The pane's four sub-tabs offscreen, for a person to look at (kept in
// ORVANE_SCREENSHOT_DIR when it is set).
TEST_F(SettingsPaneControlsTest, RendersTheSubTabs)
{
    // Each picture is also checked by ShownWords and WindowFit, so the test can fail without
    // anyone looking at the files.
    const ScreenshotFolder folder;
    powerSource("BAT0", "Battery");
    NetworkViewController bandwidth;
    bandwidth.setSession(&session);
    // The exclusion view the application borrows into the part.
    ExcludeViewController exclusions;
    exclusions.setSession(&session);
    exclusions.loadExcludeSet();
    pane->setNetworkViewController(&bandwidth);
    pane->setExcludeViewSource([&exclusions] { return exclusions.view(); });
    const auto save = [&](const QString &name) {
        QWidget *view = pane->view();
        view->resize(720, 640);
        view->show();
        QApplication::processEvents();
        const QString file = folder.filePath(name);
        // A failed assertion leaves the lambda, not the test, so the remaining pictures are still
        // attempted.
        ASSERT_TRUE(view->grab().save(file, "PNG")) << file.toStdString();
        const QStringList faults = ShownWords::faults(view);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
        // The rows are joined and compared with an empty string, so that a failure prints which
        // rows are wrong.
        EXPECT_EQ(WindowFit::misdrawnRows(view).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    };
    pane->loadPrefrences();
    pane->generalSetting();
    save("settings-general-storage.png");
    HCUtility::setUserTypeWithDedupState(true);
    // The load is repeated after each change of account type, because the pane takes up the new
    // type there.
    pane->loadPrefrences();
    save("settings-general-deduplicated.png");
    HCUtility::setUserTypeWithDedupState(false);
    User::sharedUser()->setZarnUser(false);
    pane->loadPrefrences();
    save("settings-general-legacy.png");
    // The storage account is restored before the other sub-tabs are drawn; the user object is
    // shared.
    User::sharedUser()->setZarnUser(true);
    pane->exclusionsSetting();
    save("settings-exclusions.png");
    pane->archiveCleanupSetting();
    save("settings-archive-cleanup.png");
    pane->bandwidthThrottleSetting();
    save("settings-bandwidth.png");
    pane->view()->hide();
    // The bandwidth controller is a local and the pane outlives it, so the pane must let go of it
    // before the test returns.
    pane->setNetworkViewController(nullptr);
}

TEST_F(SettingsPaneControlsTest, VerifyNowAsksWhileABackupRuns)
{
    int scans = 0;
    QObject context;
    QObject::connect(pane, &SettingsViewController::verifyNowRequested, &context, [&scans] { ++scans; });
    const QString restart = "Backup is in progress. Click on 'Yes' if you wish to restart the ongoing backup, click "
                            "'No' otherwise.";
    const QString notice = "Your online backup set will be scanned and the files in the backup set will be updated "
                           "for backup.";
    // The script holds answers to the restart question alone. The notice comes without a scripted
    // click, with or without a backup, and the scan is requested after it.
    struct Case {
        const char *name;
        bool running;
        QStringList clicks;
        QStringList asked;
        int scans;
    };
    const Case cases[] = {
        {"no backup", false, {}, {notice}, 1},
        {"a backup, Yes", true, {"Yes"}, {restart, notice}, 1},
        {"a backup, No", true, {"No"}, {restart}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter, the messages and the script are set anew for each case, so the expected
        // numbers are not running totals.
        scans = 0;
        session.clicks.asked.clear();
        session.clicks.script = c.clicks;
        session.state().setBackupRunningQuery([&c] { return c.running; });
        pane->nowAction();
        EXPECT_EQ(session.clicks.messages(), c.asked);
        EXPECT_EQ(scans, c.scans);
    }
}

TEST_F(SettingsPaneControlsTest, TheCleanupBubbleIsOneAtATimeAndScrollingClosesIt)
{
    showTab(2);
    pane->cleanupToolTipButton()->click();
    // Asked of the class and not of a pane, since the bubble is shared by all panes.
    EXPECT_TRUE(SettingsViewController::isCleanupPopoverShown());

    // Another pane's bubble takes the place of the first.
    const auto other = freshPane();
    other->view()->show();
    other->archiveCleanupSetting();
    other->cleanupToolTipButton()->click();
    EXPECT_TRUE(SettingsViewController::isCleanupPopoverShown());
    // The shown state is true both before and after the second click, so the count is what proves
    // that the first bubble went away.
    EXPECT_TRUE(waitForCondition([this] { return bubbles() == 1; })) << bubbles();

    // Scrolling the pane closes it; a second close finds nothing.
    showTab(0, QSize(720, 240));
    QScrollBar *bar = pane->scrollView()->verticalScrollBar();
    // At 240 high the sections must overflow. With no scroll range, setValue would change nothing
    // and the close would not be tested.
    ASSERT_GT(bar->maximum(), 0) << "the sections do not fill the pane";
    // The action is called directly because General is showing, not the tab that holds the button.
    pane->cleanupTooltipBtnAction();
    ASSERT_TRUE(SettingsViewController::isCleanupPopoverShown());
    bar->setValue(bar->maximum());
    EXPECT_FALSE(SettingsViewController::isCleanupPopoverShown());
    EXPECT_TRUE(waitForCondition([this] { return bubbles() == 0; }));
    pane->closePopoverMessage();
    EXPECT_FALSE(SettingsViewController::isCleanupPopoverShown());
    other->view()->hide();
}

TEST_F(SettingsPaneControlsTest, OnlyAClickOnTheWordsKnowMoreOpensTheFaqPage)
{
    showTab(2);
    QLabel *warning = pane->cleanupWarningTextLabel();
    // The label's text is HTML, while the character range counts shown characters, so the position
    // is looked up in the plain text.
    const QString text = QTextDocumentFragment::fromHtml(warning->text()).toPlainText();
    const qsizetype at = text.indexOf("Know More");
    ASSERT_GT(at, 0);
    // 9 is the length of "Know More", its space included. The rectangle is widened to whole
    // pixels.
    const QRect words =
        SettingsViewController::boundingRectForCharacterRange(int(at), 9, warning).toAlignedRect();
    ASSERT_FALSE(words.isEmpty());

    // The rectangle is where the link colour is drawn, and only there.
    const QImage image = warning->grab().toImage();
    int blueInside = 0;
    int blueOutside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Blue must be strong and well above red: white has 255 in both, a difference of 0,
            // and so do greys, so neither counts as link colour.
            if (colour.blue() > 120 && colour.blue() - colour.red() > 60)
                ++(words.adjusted(-1, -1, 1, 1).contains(x, y) ? blueInside : blueOutside);
        }
    }
    EXPECT_GT(blueInside, 0);
    EXPECT_EQ(blueOutside, 0);

    clickAt(warning, QPoint(2, 2));
    // On the same line but four pixels left of the words, so a handler that tested the height
    // alone would open the page here.
    clickAt(warning, QPoint(words.left() - 4, words.center().y()));
    EXPECT_TRUE(session.openedPages.isEmpty());
    clickAt(warning, words.center());
    ASSERT_EQ(session.openedPages.size(), 1);
    EXPECT_EQ(session.openedPages.first(), QUrl("https://www.orvane.com/online-backup-mac-faq#syncnew"));
}

TEST_F(SettingsPaneControlsTest, LockIconsTakeTheLightLookAgainOnEveryAppearance)
{
    NetworkViewController bandwidth;
    bandwidth.setSession(&session);
    // Builds the bandwidth pane's controls first, since its lock icon and switch are used below.
    bandwidth.view();
    pane->setNetworkViewController(&bandwidth);
    pane->view();
    QList<bool> exclusionView;
    QObject context;
    QObject::connect(pane, &SettingsViewController::setLockButtonsImageForDarkModeRequested, &context,
                     [&exclusionView](bool dark) { exclusionView << dark; });
    QList<QLabel *> icons{pane->controls().excludeLockIcon, pane->controls().bandwidthLockIcon,
                          bandwidth.bandwidthLockIcon()};
    for (const char *name : {"cdpLock", "cdpDedupLock", "daysAlertSchLock", "wakeUpLock", "pwrOffLock",
                             "notifyUpdateLock", "notifyFailureLock", "notifySpecialFailureLock",
                             "notifyDeduplicationLock", "verifyNowLock", "multiChunkUploadLock",
                             "monitorSystemStartLock", "blackAndWhiteIconLock", "showHiddenLock", "batteryLowLock",
                             "periodicCleanupLock"})
        icons << pane->lockIcon(name);
    pane->setLockButtonsImageForDarkMode(true);
    // imageNames drops duplicates, so a list of one name means that all the icons carry it.
    EXPECT_EQ(imageNames(icons), QStringList{"lock_icon_white"});
    // Emptied so that the image found below must have been set by themeChanged.
    bandwidth.mEnableAutopauseCheckbox()->setProperty("image", QVariant());
    pane->themeChanged();
    EXPECT_EQ(imageNames(icons), QStringList{"lock_new"});
    // One signal for each call, true for the dark look and then false, so the exclusion view is
    // told along with the pane's own icons.
    EXPECT_EQ(exclusionView, (QList<bool>{true, false}));
    // The bandwidth pane's switch and box take the look with the pane.
    EXPECT_EQ(bandwidth.mEnableAutopauseCheckbox()->property("image").toString(), QStringLiteral("Switch_button_off"));
    EXPECT_TRUE(bandwidth.view()->styleSheet().contains(QStringLiteral("rgb(234, 240, 244)")));
    // The bandwidth controller ends with this test, so the pane must not keep it.
    pane->setNetworkViewController(nullptr);
}

TEST_F(SettingsPaneControlsTest, ADeduplicationChangeDuringABackupAsksToRestartIt)
{
    const QString restart = "Deduplication settings is changed during ongoing backup operation. Do you like to "
                            "restart backup with existing change?";
    struct Case {
        const char *name;
        bool running;
        QStringList clicks;
        QStringList asked;
        bool saved;
        bool reloaded;
    };
    const Case cases[] = {
        {"no backup", false, {}, {}, false, false},
        {"a backup, Yes", true, {"Yes"}, {restart}, true, false},
        {"a backup, No", true, {"No"}, {restart}, false, true},
    };
    SettingsControls &c = pane->controls();
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        // Puts the stored value back to false, as the Yes case leaves true in the file.
        write(settingsPath(), {{"alice", QVariantMap{{SettingsKeys::kSleepWakeupMode, false}}}});
        pane->loadPrefrences();
        ASSERT_FALSE(c.wakeupFromSleepCheckboxBtn->isChecked());
        // An edit not saved yet.
        c.wakeupFromSleepCheckboxBtn->setChecked(true);
        // Ticking the box may have marked the pane already; cleared so that the mark below comes
        // from the deduplication click.
        pane->setIsDirtyWindow(false);
        daemon.clearReceived();
        session.clicks.asked.clear();
        session.clicks.script = one.clicks;
        session.state().setBackupRunningQuery([&one] { return one.running; });
        c.enableDeduplication->click();
        EXPECT_EQ(session.clicks.messages(), one.asked);
        // The unsaved tick serves as a tracer. After Yes it reaches the file and the daemon; after
        // No the reload takes it off the box; without a backup it stays on the box, unsaved.
        EXPECT_EQ(aliceSettings().value(SettingsKeys::kSleepWakeupMode).toBool(), one.saved);
        EXPECT_EQ(typesOf(sentToDaemon()).contains("RemoteManage:Settings"), one.saved);
        EXPECT_EQ(c.wakeupFromSleepCheckboxBtn->isChecked(), !one.reloaded);
        // Dirty unless saved: after No the pane stays marked even though the tick has been
        // reloaded away.
        EXPECT_EQ(pane->isDirtyWindow(), !one.saved);
    }
}
