#include "SetEditingTestSupport.h"

#include "AlertPanelClicker.h"
#include "HomeUnderHomes.h"
#include "NotificationListener.h"

#include "backup/FullDiskAccessWindow.h"
#include "ui/DragButton.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/ScheduleArchive.h"
#include "session/SessionValues.h"

#include <QLabel>
#include <QPushButton>
#include <QUuid>

#include <algorithm>

class FullDiskAccessTest : public SetEditingTest {
protected:
    void SetUp() override
    {
        SetEditingTest::SetUp();
        env.setKey("SystemVersion", "13.0.0");
        // Other test programs share the bus: a name of this test's own.
        notification = QStringLiteral("FDAOpenFromOrvane-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        env.setKey("FDAOpenFromOrvane", notification);
    }
    // Notifications of the window seen on the bus once a marker posted
    // after them has come back.
    int windowNotifications()
    {
        const QString marker = notification + QStringLiteral("-marker%1").arg(++markers);
        platform::DistributedNotificationCenter::post(marker);
        EXPECT_TRUE(waitForCondition([&] { return !bus.seenNamed(marker).isEmpty(); }));
        return int(bus.seenNamed(notification).size());
    }
    bool windowShown() { return editing->fullDiskAccessWindow()->isVisible(); }
    // The skip warning comes on the alert panel: once it is up, its message
    // and its buttons are noted and the button titled so is clicked.
    void clickOnLinkAlert(const QString &title)
    {
        clickAlertButtonWhenShown(title, [this](QWidget *panel) {
            QString message;
            for (QLabel *label : panel->findChildren<QLabel *>()) {
                if (label->textFormat() == Qt::RichText)
                    message = label->text();
            }
            // The buttons from the default one, rightmost, leftwards.
            QList<QPushButton *> shown;
            for (QPushButton *button : panel->findChildren<QPushButton *>()) {
                if (button->isVisible())
                    shown << button;
            }
            std::sort(shown.begin(), shown.end(), [panel](QPushButton *a, QPushButton *b) {
                return a->mapTo(panel, QPoint()).x() > b->mapTo(panel, QPoint()).x();
            });
            QStringList buttons;
            for (QPushButton *button : shown)
                buttons << button->text();
            linkAlerts << message << buttons.join('|');
        });
    }

    NotificationListener bus;
    QStringList linkAlerts;
    QString notification;
    int markers = 0;
};

// A presentation while the window is up does nothing: one check timer, one
// notification.
TEST_F(FullDiskAccessTest, PresentingTwiceStartsOneTimerAndPostsOneNotification)
{
    editing->presentFullDiskAccessWindow();
    editing->presentFullDiskAccessWindow();
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(requests.timerStarts, 1);
    EXPECT_EQ(windowNotifications(), 1);
    EXPECT_TRUE(editing->fullDiskAccessWindow()->descriptionTextField()->text().contains("could not be read"));
}

// Every close, close box included, keeps the window away (the timer and the
// notification still go) until the flag is cleared.
TEST_F(FullDiskAccessTest, AfterAnyCloseTheWindowStaysAwayUntilTheFlagIsCleared)
{
    const std::function<void()> closes[] = {
        [this] { editing->fullDiskAccessWindow()->close(); },
        [this] { editing->closeFullDiskAccessWindow(); },
    };
    int notifications = 0;
    for (const auto &close : closes) {
        editing->setForcefullyClosedFDAWindow(false);
        editing->presentFullDiskAccessWindow();
        ASSERT_TRUE(windowShown());
        const int stops = requests.timerStops;
        close();
        EXPECT_FALSE(windowShown());
        EXPECT_TRUE(editing->forcefullyClosedFDAWindow());
        EXPECT_GT(requests.timerStops, stops);

        const int starts = requests.timerStarts;
        editing->presentFullDiskAccessWindow();
        EXPECT_FALSE(windowShown());
        EXPECT_EQ(requests.timerStarts, starts + 1);
        notifications += 2;
        EXPECT_EQ(windowNotifications(), notifications);
    }
    editing->setForcefullyClosedFDAWindow(false);
    editing->presentFullDiskAccessWindow();
    EXPECT_TRUE(windowShown());
}

// The skip warning: "Grant Full Disk Access" brings the window back while
// the application still lacks access; "OK" leaves the declined file.
TEST_F(FullDiskAccessTest, SkipWarningGrantReopensAndOkLeavesTheDeclinedFile)
{
    const QString declined = applicationFile(ApplicationFile::PermissionDeniedFilePath);
    QDir().mkpath(QFileInfo(declined).absolutePath());
    // The main controller's own check: the application lacks the access
    // (the folder only such a program may list is missing).
    main.setIsFDAControlsSupported(true);
    env.setKey("FullDiskAccessProbeFolder", env.root() + "/no-access");

    editing->presentFullDiskAccessWindow();
    clickOnLinkAlert("Grant Full Disk Access");
    editing->skipFullDiskAccessBtnAction();
    ASSERT_EQ(linkAlerts.size(), 2);
    EXPECT_TRUE(linkAlerts[0].contains("Warning! Backup operations will not work without these permissions.</p>"));
    EXPECT_EQ(linkAlerts[1], "Grant Full Disk Access|OK");
    EXPECT_TRUE(windowShown());
    EXPECT_FALSE(editing->forcefullyClosedFDAWindow());
    EXPECT_FALSE(QFile::exists(declined));

    clickOnLinkAlert("OK");
    editing->skipFullDiskAccessBtnAction();
    EXPECT_FALSE(windowShown());
    EXPECT_TRUE(editing->forcefullyClosedFDAWindow());
    QFile file(declined);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().isEmpty());
}

// The window names the folder that could not be read, in a home under
// "/home", and its button opens that folder's place through the opener;
// there is no list to drag into and no page of another system to learn from.
TEST_F(FullDiskAccessTest, TheWindowNamesTheUnreadableFolderAndOpensItsPlace)
{
    HomeUnderHomes home;
    ASSERT_TRUE(home.isValid());
    const QString locked = home.path() + "/Private";
    ASSERT_TRUE(QDir().mkpath(locked));
    env.setKey("FullDiskAccessProbeFolder", locked);
    editing->presentFullDiskAccessWindow();
    FullDiskAccessWindow *window = editing->fullDiskAccessWindow();
    ASSERT_TRUE(windowShown());
    const QString text = window->descriptionTextField()->text();
    EXPECT_TRUE(text.contains("\"" + locked + "\" could not be read")) << text.toStdString();
    EXPECT_TRUE(text.contains("Permissions")) << text.toStdString();
    EXPECT_FALSE(window->openSecurityAndPrivacyBtn()->text().contains('&'));
    EXPECT_TRUE(window->openSecurityAndPrivacyBtn()->isVisible());
    EXPECT_FALSE(window->learnMoreFullDiskAccessBtn()->isVisible());
    EXPECT_FALSE(window->dragBtn()->isVisible());
    window->openSecurityAndPrivacyBtn()->click();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first(), QUrl::fromLocalFile(home.path()));
    // The skip warning leads nowhere else either.
    EXPECT_FALSE(BackupViewController::fullDiskAccessSkipWarning().contains("href"));
}

// Before 10.14 the window, its timer and its notification never come.
TEST_F(FullDiskAccessTest, OlderSystemsNeverShowTheWindow)
{
    env.setKey("SystemVersion", "10.13.6");
    editing->presentFullDiskAccessWindow();
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(requests.timerStarts, 0);
    EXPECT_EQ(windowNotifications(), 0);
}

// The warning controls of the tab area: "Initializing..." on the status
// line keeps them hidden; while the daemon enumerates nothing changes; a
// set table that still finds unreadable files keeps them.
TEST_F(FullDiskAccessTest, WarningControlsFollowTheStatusLineAndTheTables)
{
    editing->showFDAControls(true);
    EXPECT_EQ(requests.fdaControlsShown, QList<bool>{true});

    editing->setInitializingDBStatus();
    requests.fdaControlsShown.clear();
    editing->showFDAControls(true);
    EXPECT_EQ(requests.fdaControlsShown, QList<bool>{false});

    requests.fdaControlsShown.clear();
    editing->setIsBackupsetEnumerationInProgress(true);
    editing->showFDAControls(true);
    EXPECT_TRUE(requests.fdaControlsShown.isEmpty());

    table->setShowFDAControls(true);
    editing->showFDAControls(false);
    EXPECT_TRUE(requests.fdaControlsShown.isEmpty());
    table->setShowFDAControls(false);
    editing->showFDAControls(false);
    EXPECT_EQ(requests.fdaControlsShown, QList<bool>{false});

    requests.fdaControlsShown.clear();
    showOnlinePane(false);
    editing->showFDAControls(true);
    editing->resetFDAControls();
    EXPECT_TRUE(requests.fdaControlsShown.isEmpty());
}

namespace {

// The scheduler's archive: a restore of another account running first
// (operationType 1), then this user's job of the running kind, or another
// account's online job when no kind is given.
void writeScheduledJobs(bool scheduled, int operationType, const QVariantMap &running)
{
    const QString path = SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVariantList jobs;
    const auto runningJob = [](const QString &owner, const QString &account, int backupType) {
        OrvaneScheduleItem item;
        item.username = owner;
        item.orvaneUserName = account;
        item.backupType = backupType;
        item.scheduleType = backupType == 3 ? 1 : 0;
        item.status = 1;
        return item.toVariant();
    };
    if (scheduled && operationType != 0)
        jobs << runningJob(QStringLiteral("bob: x"), QStringLiteral("bob"), 3);
    if (scheduled && !running.isEmpty())
        jobs << runningJob(ScheduleArchive::ownerKey(User::sharedUser()->UserName(), HCUtility::currentConsoleUserName()),
                           User::sharedUser()->UserName(), running.value(QStringLiteral("backupType")).toInt());
    else if (scheduled)
        jobs << runningJob(QStringLiteral("bob: x"), QStringLiteral("bob"), 0);
    ASSERT_TRUE(ScheduleArchive::write(path, jobs));
}

struct AlertCase {
    const char *name;
    bool emptySet = false;
    bool onlineRuns = false;
    bool networkDriveRuns = false;
    bool scheduled = false;
    int operationType = 0;
    QVariantMap running = {};
    QString alert = {};
};

} // namespace

// The settings view's Cleanup Now: which jobs keep it from starting; every
// refusal tells the user and stops the settings view's spinner.
TEST_F(SetEditingTest, CleanupStartsOnlyWithoutAnEmptySetOrARunningBackup)
{
    const QString empty = "Unable to proceed as your backup set is empty";
    const QString underway = "Backup is underway. Try later.";
    const QVariantMap onlineItem{{"backupType", 0}};
    const QList<AlertCase> cases{
        {.name = "nothing runs"},
        {.name = "empty set", .emptySet = true, .alert = empty},
        {.name = "empty set while a backup runs", .emptySet = true, .onlineRuns = true, .alert = empty},
        {.name = "online backup runs", .onlineRuns = true, .alert = underway},
        {.name = "network-drive backup runs", .onlineRuns = true, .networkDriveRuns = true},
        {.name = "scheduled online backup", .scheduled = true, .running = onlineItem, .alert = underway},
        {.name = "scheduled job of another kind", .scheduled = true, .operationType = 1, .running = onlineItem},
        {.name = "scheduled local backup", .scheduled = true, .running = {{"backupType", 1}}},
        {.name = "scheduled job of another user", .scheduled = true},
    };
    for (const AlertCase &c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        spinnerStops = 0;
        // A cleanup started before is stopped as a sign-out stops it.
        editing->closeArchiveCleanupWindows();
        writeOnlineSet(c.emptySet ? QStringList() : QStringList{"/Users/alice"});
        editing->setMBackupRunning(c.onlineRuns);
        editing->setIsNetworkDriveBackup(c.networkDriveRuns);
        writeScheduledJobs(c.scheduled, c.operationType, c.running);
        editing->cleanupCalled();
        const bool refused = !c.alert.isEmpty();
        // Started: its search runs.
        EXPECT_EQ(editing->isArchiveCleanupSearchPending(), !refused);
        EXPECT_EQ(spinnerStops, refused ? 1 : 0);
        EXPECT_EQ(questionTexts(), refused ? QStringList{c.alert} : QStringList());
        if (refused) {
            EXPECT_EQ(questions.first().buttons, QStringList{"OK"});
        }
    }
}
