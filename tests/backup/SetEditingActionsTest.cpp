#include "SetEditingTestSupport.h"
#include "EventLoopWait.h"
#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

#include "backup/BackupSetWindow.h"
#include "backup/ViewHostWindow.h"
#include "backupset/ExclusionLists.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "settings/NetworkViewController.h"
#include "ui/OVNamedColors.h"
#include "shell/TabLayout.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

class SetEditingActionsTest : public SetEditingTest {
protected:
    void SetUp() override
    {
        SetEditingTest::SetUp();
        actions = new BackupViewController;
        replaceTab(actions);
        // The tab's own set trees, as the main controller makes them: a
        // network-drive Save writes its file.
        actions->loadTreeControllers();
        localView = new LocalBackupViewController;
        main.setMLocalBackupViewController(localView);
        // The type cell the local backup view is told to select.
        QObject::connect(actions, &BackupViewController::selectLocalBackupStateCellRequested, actions,
                         [this](int tag) { selectedCells.append(tag); });
        exclusions = new ExcludeViewController;
        main.setMExcludeViewController(exclusions);
        // Its loads of the store: each reads the rows again.
        QObject::connect(exclusions, &ExcludeViewController::excludePreferenceLoaded, exclusions,
                         [this] { ++exclusionLoads; });
        bandwidth = new NetworkViewController;
        main.setMNetworkViewController(bandwidth);
        // The bandwidth pane's steps as the tab takes them: the pane with
        // its preferences loaded from the main controller, then its lock
        // asked for, and which window held its view then.
        const auto withPreferences = actions->neighbours().bandwidthViewWithPreferences;
        actions->neighbours().bandwidthViewWithPreferences = [this, withPreferences] {
            bandwidthCalls.append("loadPrefrences");
            return withPreferences();
        };
        QObject::connect(actions, &BackupViewController::lockbandWidthRequested, actions, [this] {
            bandwidthCalls.append("lockbandWidth");
            hostAtLock = bandwidth->view()->window();
        });
    }
    void TearDown() override
    {
        removeApplicationFile(ApplicationFile::MultiplePCStateFilePath);
        SetEditingTest::TearDown();
    }

    BackupViewController *actions = nullptr;
    LocalBackupViewController *localView = nullptr;
    QList<int> selectedCells;
    QStringList backButtonCalls;
    ExcludeViewController *exclusions = nullptr;
    int exclusionLoads = 0;
    NetworkViewController *bandwidth = nullptr;
    QStringList bandwidthCalls;
    QWidget *hostAtLock = nullptr;
};

// Local backup turns the local view, the tab item, the tab's own choice and
// the search placeholder to local; either choice ends a pending save-changes
// notice, shows the remembered destination and hides the progress area
// while a backup runs.
TEST_F(SetEditingActionsTest, BackupTypeChoice)
{
    const struct {
        const char *name;
        int tag;
        bool storageAccount;
        bool onlineRuns;
        bool localRuns;
        int item; // -1: the tab list keeps its item
        bool progressHidden;
    } cases[] = {
        {"local, storage account", 1, true, false, false, 7, false},
        {"local, legacy account", 1, false, false, false, 6, false},
        {"local during an online backup", 1, true, true, false, 7, true},
        {"online", 0, true, false, false, -1, false},
        {"online during a local backup", 0, true, false, true, -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setZarnUser(c.storageAccount);
        writeApplicationFile(ApplicationFile::MultiplePCStateFilePath,
                             QVariantMap{{"Alice", QVariantMap{{"LocalBackupPath", "Orvane Drive"}}}});
        OVTabViewController *tabs = main.tabViewController();
        tabs->showItem(0);
        tabs->mSearchField()->setPlaceholderText("Search your account");
        tabs->setSaveChangesBoxHidden(false);
        actions->selectBackupStateCell(0);
        selectedCells.clear();
        // The progress area hidden shows the computer's name again.
        actions->mOpLabel()->setHidden(true);
        auto *destination = qobject_cast<QLabel *>(localView->localBackupDestinationPath());
        ASSERT_NE(destination, nullptr);
        destination->clear();
        actions->setMBackupRunning(c.onlineRuns);
        localView->setMBackupRunning(c.localRuns);
        // A network-drive Save leaves its delayed notice pending once the
        // set is written.
        actions->saveNetworkDriveChanges();
        ASSERT_TRUE(waitForCondition([&] { return actions->isDismissSaveChangesPending(); }));

        actions->changeBackupType(c.tag);

        const bool local = c.tag == 1;
        EXPECT_EQ(selectedCells, local ? QList<int>{1} : QList<int>{});
        EXPECT_EQ(actions->backupStateColumn(), local ? 1 : 0);
        EXPECT_EQ(tabs->selectedTabItem(), c.item < 0 ? 0 : c.item);
        EXPECT_EQ(tabs->mSearchField()->placeholderText(), local ? "Search your local disk" : "Search your account");
        if (local) {
            EXPECT_EQ(tabs->mLocalizablePlaceHolder(), "Search your local disk");
        }
        EXPECT_TRUE(tabs->mSaveChangesNotifyBox()->isHidden());
        EXPECT_FALSE(actions->isDismissSaveChangesPending());
        EXPECT_EQ(destination->text(), "Orvane Drive");
        EXPECT_EQ(!actions->mOpLabel()->isHidden(), c.progressHidden);
        actions->setMBackupRunning(false);
        localView->setMBackupRunning(false);
    }
}

// The remembered destination is a volume's name that another member of the
// group may have written: a value that is not one name is not shown.
TEST_F(SetEditingActionsTest, BackupTypeChoiceShowsOnlyAVolumeName)
{
    auto *destination = qobject_cast<QLabel *>(localView->localBackupDestinationPath());
    ASSERT_NE(destination, nullptr);
    const QVariant refused[] = {"../Elsewhere", "/media/Drive/Backups", "..", "Drive\nB", 7};
    for (const QVariant &stored : refused) {
        SCOPED_TRACE(stored.toString().toStdString());
        writeApplicationFile(ApplicationFile::MultiplePCStateFilePath,
                             QVariantMap{{"Alice", QVariantMap{{"LocalBackupPath", stored}}}});
        destination->setText("Backup Drive");
        actions->changeBackupType(1);
        EXPECT_EQ(destination->text(), "Backup Drive");
    }
}

// The tab's side buttons reach the tab list, the scheduler and the sign-in
// view's error report.
TEST_F(SetEditingActionsTest, SideButtonsReachTheirViews)
{
    // A tab of its own, so that the tab list really switches.
    auto *plain = new BackupViewController;
    main.setMBackupViewController(plain);
    // What the tab asks of the scheduler's back button.
    QObject::connect(plain, &BackupViewController::showBackupButtonRequested, plain,
                     [this] { backButtonCalls.append("showBackupButton"); });
    QObject::connect(plain, &BackupViewController::hideBackButtonRequested, plain,
                     [this] { backButtonCalls.append("hideBackButton"); });
    plain->view();
    auto *login = new LoginViewController;
    // The monitor is not running: the report is asked of it through its
    // launch file.
    login->setMonitorRunningTest([] { return false; });
    main.setMLoginViewController(login);
    OVTabViewController *tabs = main.tabViewController();
    // The four-row list with no pages of its own.
    tabs->setControllersForWindow(QList<OVViewController *>(7, nullptr), nullptr);
    const struct {
        const char *name;
        QPushButton *button;
        int row;
        // The scheduler's back button as the button leaves it (the
        // scheduler row itself hides it first).
        const char *backButton;
    } cases[] = {
        {"Schedule", plain->schBtn(), 2, "showBackupButton"},
        {"Scheduler", plain->schedulerButton(), 2, "hideBackButton"},
        {"Settings", plain->backupSettingsButton(), TabLayout::settingsRow(tabs->layoutKind()), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tabs->selectRow(0);
        backButtonCalls.clear();
        c.button->click();
        EXPECT_EQ(tabs->selectedRow(), c.row);
        if (c.backButton) {
            ASSERT_FALSE(backButtonCalls.isEmpty());
            EXPECT_EQ(backButtonCalls.last(), QLatin1String(c.backButton));
        }
    }

    const QString launchFile = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LaunchPath")));
    QFile::remove(launchFile);
    plain->sendReportButton()->click();
    QFile file(launchFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "sendErrorReport");
}

// The exclusion window: nothing on a deduplicated account; otherwise the
// exclusion view, loaded afresh, in a window beside the others; while it is
// up a second open only brings it forward.
TEST_F(SetEditingActionsTest, ExclusionWindow)
{
    setDedupAccount(true);
    actions->openExcludeSettings();
    EXPECT_EQ(exclusionLoads, 0);
    EXPECT_FALSE(actions->excludeWindow()->isVisible());

    setDedupAccount(false);
    actions->openExcludeSettings();
    ViewHostWindow *window = actions->excludeWindow();
    EXPECT_EQ(exclusionLoads, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->contentView(), exclusions->view());

    actions->openExcludeSettings();
    EXPECT_EQ(exclusionLoads, 1);

    // Closed, the window gives nothing up: the next open loads again.
    window->close();
    actions->openExcludeSettings();
    EXPECT_EQ(exclusionLoads, 2);
    EXPECT_TRUE(window->isVisible());
    window->close();
}

// The bandwidth window: nothing on a deduplicated account; otherwise the
// pane reloads, becomes the window's content and then applies its lock, in
// a modal session whose end has the set table read its file again.
TEST_F(SetEditingActionsTest, BandwidthWindow)
{
    setDedupAccount(true);
    actions->openBandwidthTrottle();
    EXPECT_TRUE(bandwidthCalls.isEmpty());

    setDedupAccount(false);
    actions->openBandwidthTrottle();
    ViewHostWindow *window = actions->bandwidthWindow();
    EXPECT_EQ(bandwidthCalls, (QStringList{"loadPrefrences", "lockbandWidth"}));
    EXPECT_EQ(hostAtLock, window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);

    EXPECT_TRUE(tableReadsSetFile([&] { window->close(); }));
    EXPECT_FALSE(window->isVisible());
}

// The pane's view is only lent: when the tab goes, the bandwidth pane keeps
// its view, and the settings pane can show it again.
TEST_F(SetEditingActionsTest, WindowsGiveTheirViewsBack)
{
    setDedupAccount(false);
    actions->openBandwidthTrottle();
    actions->bandwidthWindow()->close();
    QPointer<QWidget> paneView = bandwidth->view();
    delete actions;
    tab = editing = actions = nullptr;
    ASSERT_FALSE(paneView.isNull());
    EXPECT_EQ(paneView->parentWidget(), nullptr);
    EXPECT_EQ(bandwidth->view(), paneView.data());
}

// Renders the exclusion window and the bandwidth window offscreen to PNGs a
// person can look at (kept in ORVANE_SCREENSHOT_DIR when it is set).
class SetEditingActionsScreenshot : public SetEditingActionsTest {};

TEST_F(SetEditingActionsScreenshot, RendersTheExclusionAndBandwidthWindows)
{
    const ScreenshotFolder folder;
    setDedupAccount(false);
    for (const char *path : {"/Users/alice/Library/Caches", "/Users/alice/Movies/Renders"})
        ASSERT_TRUE(ExclusionLists::writeFilePathToExcludePreferences("Alice", QString::fromLatin1(path), 1, false));
    const auto save = [&](ViewHostWindow *window, const QString &name) {
        ASSERT_TRUE(window->isVisible());
        window->resize(std::max(window->width(), 560), std::max(window->height(), 380));
        QApplication::processEvents();
        const QString path = folder.filePath(name);
        ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
        EXPECT_EQ(WindowFit::misdrawnRows(window).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
        window->close();
    };
    actions->viewWillAppear();
    actions->openExcludeSettings();
    save(actions->excludeWindow(), QStringLiteral("exclusion-window.png"));
    actions->openBandwidthTrottle();
    save(actions->bandwidthWindow(), QStringLiteral("bandwidth-window.png"));
}

// The countdown and the Full Disk Access warning take their text colours
// from the tab's colour table: fixed before 10.14, the bundle's named
// colours from then on; both set windows take the tab's background.
TEST_F(SetEditingActionsTest, WindowsAndTextsTakeTheTabColours)
{
    ASSERT_TRUE(platform::PropertyList::write(env.resourcesDir() + QStringLiteral("/NamedColors.plist"),
                                              QVariantMap{{"ColoredFont", "#654321"}, {"FontColor", "#123456"}}));
    OVNamedColors::reload();
    writeApplicationFile(ApplicationFile::ExpendCollapse, QVariantMap{{"IsMappedDriveSelectedForBackup", "NO"}});
    actions->mappedDriveAdded();
    const struct {
        const char *version;
        const char *countdown;
        const char *warning;
    } cases[] = {
        {"10.13.6", "color:rgba(59, 77, 89, 0.8)", "color:#000000"},
        {"13.0", "color:#654321", "color:#123456"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        env.setKey(QStringLiteral("SystemVersion"), QString::fromLatin1(c.version));
        actions->updateTimerDetails(QVariantMap{{"timerCount", 5}});
        EXPECT_TRUE(tabLabel()->text().contains(QLatin1String(c.countdown))) << tabLabel()->text().toStdString();
        EXPECT_TRUE(BackupViewController::fullDiskAccessSkipWarning().contains(QLatin1String(c.warning)));
    }
    env.removeKey(QStringLiteral("SystemVersion"));
    OVNamedColors::reload();

    actions->setCustomColor(QColor(1, 2, 3), QColor(), QColor());
    for (QWidget *window : {static_cast<QWidget *>(actions->backupsetWindow()),
                            static_cast<QWidget *>(actions->networksetWindow())})
        EXPECT_EQ(window->palette().color(QPalette::Window), QColor(1, 2, 3)) << window->windowTitle().toStdString();
}
