// Questions about running scheduled jobs and their stop, with the scheduler
// in the real main controller beside the real views, linked to the daemon
// stand-in; this test program plays the monitor.

#include "SchedulerTestSupport.h"

#include "CommandStandIn.h"
#include "DaemonStandIn.h"
#include "NotificationListener.h"
#include "QuestionClicks.h"

#include "backup/BackupViewController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"
#include "platform/WifiNetwork.h"
#include "session/OVWifi.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QUuid>

namespace {

// A fresh UUID after the stem keeps the notices of one test from being taken for those of another
// that runs at the same time on the same bus.
QString unique(const char *stem)
{
    return QString::fromLatin1(stem) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class SchedulerControlTest : public ::testing::Test {
protected:
    // The order matters: sign-in and configuration come first, then the views and the replaced
    // neighbours are put into the controller, and only then does it connect, to a daemon that is
    // already running.
    void SetUp() override
    {
        // The console user's name, which the tests append to an account to form an owner key such
        // as "alice: " + console.
        console = signInAsAlice();
        QDir().mkpath(QFileInfo(SchedulerTest::archivePath()).absolutePath());
        // Signed in: the views' stops reach the daemon.
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        ASSERT_TRUE(platform::PropertyList::write(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath),
            QVariantMap{{QStringLiteral("UserName"), QStringLiteral("alice")}}));
        env.setKey(QStringLiteral("MonitorName"), QStringLiteral("no-such-monitor"));
        stopNotice = unique("schedule-progress-");
        // The scheduler takes the name of its stop notice from this key, so the listener can look
        // for exactly that name.
        env.setKey(QStringLiteral("ScheduleProgress"), stopNotice);

        controller.setMBackupViewController(backup);
        controller.setMLocalBackupViewController(local);
        controller.setMRemoteViewController(remote);
        controller.setMTabViewController(new OVTabViewController);
        controller.setSchedulerController(scheduler);
        controller.setLoggedInprofileName(console);
        // Counts the calls instead of starting a monitor process, and reports success so that the
        // stop goes on.
        controller.neighbours.startMonitor = [this] {
            ++monitorStarts;
            return true;
        };
        // Takes the place of the dialog, which would otherwise wait for a user.
        controller.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            return clicks.answer(message, buttons);
        };
        QObject::connect(scheduler, &SchedulerController::formOperation, &context,
                         [this](const QString &name) { formCalls << name; });
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        controller.setReconnectBackoff(20, 80);
        controller.connectToDaemon();
        ASSERT_TRUE(waitForCondition([this] { return controller.connected(); }));
        // The first ping has to arrive before the list is cleared. Otherwise it could come in
        // later, among the messages a test looks at.
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType(QStringLiteral("PingMessage")).isEmpty(); }));
        daemon.clearReceived();
    }
    void TearDown() override { signOutAlice(); }

    // The stops the daemon received, as "userName/actionType".
    QStringList stopsAtDaemon()
    {
        QStringList stops;
        // A message whose data has the user name "carol" and the action type 3 becomes "carol/3".
        // Both values are in the nested "data" map, not at the top of the message.
        for (const QVariantMap &message : daemon.receivedOfType(QStringLiteral("clientCoreOperation"))) {
            const QVariantMap data = message.value(QStringLiteral("data")).toMap();
            stops << QStringLiteral("%1/%2").arg(data.value(QStringLiteral("userName")).toString(),
                                                 data.value(QStringLiteral("actionType")).toString());
        }
        return stops;
    }
    // Waits for the stop notice and for what the daemon has by then.
    bool stopNoticed()
    {
        // Gives false when the wait runs out. A notice that was seen earlier also satisfies it, so
        // a test with several stops has to clear listener.seen before each of them.
        return waitForCondition([this] {
            return !listener.seenNamed(stopNotice).isEmpty();
        });
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    OVMainController controller;
    BackupViewController *backup = new BackupViewController;
    LocalBackupViewController *local = new LocalBackupViewController;
    RemoteViewController *remote = new RemoteViewController;
    SchedulerController *scheduler = new SchedulerController;
    NotificationListener listener;
    // Used for each question of the controller. A test puts the answers it wants into the script,
    // and the questions asked are kept in order.
    QuestionClicks clicks{QuestionClicks::declining()};
    QString console;
    QString stopNotice;
    int monitorStarts = 0;
    QStringList formCalls;
    // Receiver of the formOperation connection. As the last member it is destroyed first, which
    // ends the connection before formCalls, which its lambda writes to, is gone.
    QObject context;
};

// Puts the same questions to the scheduler and to the session state for a series of archives. Some
// look at any owner's job and others only at those of this account on this console, so a single
// archive can give different answers.
TEST_F(SchedulerControlTest, RunningJobQueries)
{
    const QString mine = "alice: " + console;
    struct Case {
        const char *name;
        // Without a value no archive file is written at all, which is different from an archive
        // without jobs.
        std::optional<QList<OrvaneScheduleItem>> archive;
        QString running;          // username of getRunningSchedule
        QString runningOfMine;    // of getRunningScheduleOfCurrentUser
        bool anyRuns;
        bool aliceBackupRunsAnywhere;
        bool aliceRunsHere;
        // 0 stands both for an online backup and for nothing running, so this answer alone does
        // not tell whether a job runs; anyRuns does.
        int backupType;
        bool restore;
        bool onlineOfMineRuns; // the session's question of the backup view
    };
    // In the second case bob's job comes first, so it supplies the running job and type 2, while
    // the questions about alice find her own. A restore counts as a running job of alice here but
    // not as a backup of hers on any console. A job of hers on another console is the reverse:
    // found when the console is disregarded, not found here. An odd type 7 is reported as 3, yet
    // is not taken for a restore.
    const Case cases[] = {
        {"no archive", std::nullopt, {}, {}, false, false, false, 0, false, false},
        {"another account's earlier, then mine",
         QList<OrvaneScheduleItem>{job("bob: " + console, 2, 1, "bob"), job(mine, 0, 1)}, "bob: " + console, mine, true,
         true, true, 2, false, true},
        {"my restore", QList<OrvaneScheduleItem>{job(mine, 3, 1)}, mine, mine, true, false, true, 3, true, false},
        {"mine on another console user", QList<OrvaneScheduleItem>{job("alice: other-user", 0, 1)},
         "alice: other-user", {}, true, true, false, 0, false, false},
        {"my online backup", QList<OrvaneScheduleItem>{job(mine, 1, 0), job(mine, 0, 1)}, mine, mine, true, true, true,
         0, false, true},
        {"an odd type runs", QList<OrvaneScheduleItem>{job("bob: x", 7, 1, "bob")}, "bob: x", {}, true, false, false, 3,
         false, false},
        {"nothing runs", QList<OrvaneScheduleItem>{job(mine, 0, 0), job(mine, 0, 2)}, {}, {}, false, false, false, 0,
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SchedulerTest::archivePath());
        if (c.archive)
            SchedulerTest::writeJobs(*c.archive);
        const auto running = scheduler->getRunningSchedule();
        // No running job is compared as an empty name, which matches the empty entries of the
        // table.
        EXPECT_EQ(running ? running->username : QString(), c.running);
        const auto mineRunning = scheduler->getRunningScheduleOfCurrentUser();
        EXPECT_EQ(mineRunning ? mineRunning->username : QString(), c.runningOfMine);
        EXPECT_EQ(scheduler->isScheduleBackupInProgress(), c.anyRuns);
        // The other views ask through the session state, so its answers have to agree with the
        // scheduler's own.
        EXPECT_EQ(controller.state().isScheduledBackupRunning(), c.anyRuns);
        EXPECT_EQ(scheduler->isScheduleBackupInProgressForUserIrrespectiveOfProfile(QStringLiteral("alice")),
                  c.aliceBackupRunsAnywhere);
        EXPECT_EQ(controller.state().isScheduleBackupInProgressForUserIrrespectiveOfProfile(QStringLiteral("alice")),
                  c.aliceBackupRunsAnywhere);
        EXPECT_EQ(scheduler->isScheduleBackupInProgressForUser(QStringLiteral("alice")), c.aliceRunsHere);
        EXPECT_EQ(controller.state().isScheduleBackupInProgressForUser(QStringLiteral("alice")), c.aliceRunsHere);
        EXPECT_EQ(scheduler->runningScheduleBackupType(), c.backupType);
        EXPECT_EQ(controller.state().runningScheduleBackupType(), c.backupType);
        // True only in the case where the running job is a restore.
        EXPECT_EQ(scheduler->scheduleOperationType(), c.restore);
        // Wants a running backup of this account on this console; a restore or a job on another
        // console does not count.
        EXPECT_EQ(controller.state().isScheduledOnlineBackupRunning(), c.onlineOfMineRuns);
    }
}

// Stops one job of each kind and checks the notice, the monitor start and the message at the
// daemon. The job is handed over directly and is not written to the archive first.
TEST_F(SchedulerControlTest, AStopGoesToTheViewOfTheJobsKindAndToTheMonitor)
{
    struct Case {
        const char *name;
        int backupType;
        bool sentByAView;
    };
    const Case cases[] = {
        {"online", 0, true},
        {"network drive: the online backup view", 2, true},
        {"local: the local backup view", 1, true},
        {"restore: the restore view", 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before left behind, a "carol/3" at the daemon or an older notice, would
        // satisfy the waits at once.
        daemon.clearReceived();
        listener.seen.clear();
        // The counter runs on through all the cases, so each one compares with its value at the
        // start.
        const int startsBefore = monitorStarts;
        // The job is carol's while alice is signed in, so the daemon must receive the job's own
        // user name and not that of the session.
        scheduler->stopScheduleOperation(job("carol: " + console, c.backupType, 1, "carol"));
        ASSERT_TRUE(stopNoticed());
        EXPECT_EQ(listener.seenNamed(stopNotice).first().info.value(QStringLiteral("State")).toString(),
                  QStringLiteral("stop"));
        EXPECT_EQ(monitorStarts, startsBefore + 1);
        if (c.sentByAView) {
            ASSERT_TRUE(waitForCondition([this] { return stopsAtDaemon().contains(QStringLiteral("carol/3")); }));
        } else {
            // Everything the backup view would have sent has arrived by now.
            controller.updateDetailsServer(QStringLiteral("marker"));
            ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType(QStringLiteral("RemoteManage")).isEmpty(); }));
            EXPECT_FALSE(stopsAtDaemon().contains(QStringLiteral("carol/3")));
        }
    }
}

// Of alice's three jobs, two are on this console. Both are removed, but only the first is running
// and needs a stop.
TEST_F(SchedulerControlTest, RemovingAnAccountsJobsStopsTheRunningOneAndSaves)
{
    const QString mine = "alice: " + console;
    SchedulerTest::writeJobs({job(mine, 0, 1), job(mine, 1, 0), job("bob: " + console, 0, 0, "bob"),
                              job("alice: other-user", 0, 0, QString())});
    controller.deleteScheduledJobsForUser(QStringLiteral("alice"));
    QStringList left;
    for (const OrvaneScheduleItem &one : SchedulerTest::archivedJobs())
        left << one.username;
    // The job of "alice: other-user" stays, because removal goes by the console user as well as
    // the account. The remaining jobs keep their order.
    EXPECT_EQ(left, (QStringList{"bob: " + console, "alice: other-user"}));
    ASSERT_TRUE(stopNoticed());
    EXPECT_TRUE(waitForCondition([this] { return stopsAtDaemon().contains(QStringLiteral("alice/3")); }));
    // One start for two removed jobs: the one that was not running caused none.
    EXPECT_EQ(monitorStarts, 1);
    EXPECT_TRUE(formCalls.contains(QStringLiteral("setSchedulerUI")));
}

// Goes through the question twice with the same running job. "No" leaves the change pending and
// the job alone, "Yes" stops the job and writes the state file.
TEST_F(SchedulerControlTest, StartImmediatelyWhileMyJobRunsAsksToStopIt)
{
    const QString state = SessionValues::applicationFile(ApplicationFile::SchedulerState);
    for (const char *answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        // Removed before each answer, so that a file found later was written in this round.
        QFile::remove(state);
        listener.seen.clear();
        formCalls.clear();
        SchedulerTest::writeJobs({job("alice: " + console, 0, 1)});
        clicks.script = {QString::fromLatin1(answer)};
        // The user turns the box on; the change itself acts.
        QuietChange::setChecked(scheduler->startImmediateJobButton(), false);
        // toggle() reverses the present state, so the box has to be off beforehand; only then does
        // this turn it on and bring up the question.
        scheduler->startImmediateJobButton()->toggle();
        // The list of questions grows over both rounds: one after "No", two after "Yes", which
        // means exactly one question each time.
        ASSERT_EQ(clicks.asked.size(), answer[0] == 'N' ? 1 : 2) << clicks.messages().join(" | ").toStdString();
        EXPECT_EQ(clicks.asked.last().message,
                  QStringLiteral("Scheduled job is in progress. Would you like to stop it and start an immediate backup?"));
        if (answer[0] == 'N') {
            EXPECT_FALSE(QFile::exists(state));
            EXPECT_TRUE(formCalls.contains(QStringLiteral("setSchedulerUI")));
            EXPECT_TRUE(scheduler->isDirtyWindow()) << "the change stays to be saved";
            continue;
        }
        QFile written(state);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The file holds the bare digit, without a line break.
        EXPECT_EQ(written.readAll(), QByteArray("3"));
        // After "Yes" nothing is left to save, and the box is off again because the request has
        // been dealt with.
        EXPECT_FALSE(scheduler->isDirtyWindow());
        EXPECT_FALSE(scheduler->startImmediateJobButton()->isChecked());
        ASSERT_TRUE(stopNoticed());
        EXPECT_TRUE(waitForCondition([this] { return stopsAtDaemon().contains(QStringLiteral("alice/3")); }));
    }
}

// A running job of bob neither raises the question nor blocks the request; the scheduler adds an
// immediate job, frequency 0, for alice on this console.
TEST_F(SchedulerControlTest, StartImmediatelyWhileAnotherOwnersJobRunsMakesTheImmediateJob)
{
    SchedulerTest::writeJobs({job("bob: " + console, 0, 1, "bob")});
    scheduler->startImmediateJobButton()->toggle();
    EXPECT_TRUE(clicks.asked.isEmpty()) << "no alert for another owner's job";
    bool made = false;
    for (const SchedulerController::ScheduleEntry &entry : scheduler->allConfiguredSchedules())
        made = made || (entry.item && entry.item->username == "alice: " + console && entry.item->frequency == 0);
    EXPECT_TRUE(made) << "the immediate job, to be saved";
}

// A successful save sends a RemoteManage message, by which the daemon learns whose scheduler
// changed.
TEST_F(SchedulerControlTest, ASaveTellsTheDaemonTheSchedulerChanged)
{
    ASSERT_TRUE(scheduler->saveSchedulerDetails());
    ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType(QStringLiteral("RemoteManage")).isEmpty(); }));
    const QVariantMap data = daemon.receivedOfType(QStringLiteral("RemoteManage")).first().value(QStringLiteral("data")).toMap();
    // The whole map is compared, so a missing key and an additional one both fail.
    EXPECT_EQ(data, (QVariantMap{{"Profile", console},
                                 {"UserName", "alice"},
                                 {"ChannelType", "Scheduler"},
                                 {"BackupType", "online"}}));
}

// The scheduler's stop of a scheduled local backup leaves its progress shown
// with the stopping text until the daemon reports the end.
TEST_F(SchedulerControlTest, AStoppedScheduledLocalBackupShowsItsStopUntilTheDaemonEndsIt)
{
    // Puts the view into the state of a running backup without starting one. The daemon never
    // reports an end in this test, so the stopping text has to remain.
    local->setMBackupRunning(true);
    local->showBackupProgress();
    scheduler->stopScheduleOperation(job("alice: " + console, 1, 1));
    ASSERT_TRUE(stopNoticed());
    EXPECT_EQ(local->mProcessStatusLabel()->text(), QStringLiteral("Stopping local backup operation..."));
    // isHidden() looks at the widget's own state, while isVisible() would also be false when the
    // window around it has not been shown.
    EXPECT_FALSE(local->LocalbackupViewPath()->isHidden());
}

// While a Wi-Fi share is mounted the destination pop-up stays locked, even
// when the scheduler's refresh would enable it.
TEST_F(SchedulerControlTest, TheSchedulersRefreshLeavesTheDestinationLockedWhileAShareIsMounted)
{
    // Imitates the Linux files that describe network interfaces: the "wireless" folder marks wlan0
    // as a Wi-Fi interface, and the route with the all-zero destination is the default route.
    QDir().mkpath(env.root() + "/net/wlan0/wireless");
    QFile route(env.root() + "/route");
    ASSERT_TRUE(route.open(QIODevice::WriteOnly));
    route.write("Iface\tDestination\tGateway \tFlags\nwlan0\t00000000\t0100000A\t0003\n");
    route.close();
    // The override is static and outlives this test's objects, so it is cleared again at the end.
    platform::WifiNetwork::setRootsOverride(env.root() + "/net", env.root() + "/route");
    CommandStandIn command(env.root() + "/command");
    env.setKeys({{"NmcliPath", CommandStandIn::program()},
                 {"ShareMountCommand", CommandStandIn::program() + " mount"},
                 {"ShareInfoCommand", CommandStandIn::program() + " info"}});
    // nmcli's terse output separates the fields with colons; here "yes" marks HomeNet as the
    // network in use.
    command.script("-t", "yes:HomeNet\n");
    const QString release = env.root() + "/release";
    // The mount command blocks until the release file exists, which holds the mount open long
    // enough to look at the pop-up. The share's folder is created as its result.
    command.scriptWait("mount", release);
    command.scriptMkdir("mount", env.mountRoot() + "/RouterShare");
    auto *wifi = new OVWifi;
    controller.setWifiController(wifi);
    // The first call sets off the lookup, and the name is there only after the command has
    // answered, so the calls below repeat until it is.
    wifi->getWifiName1();
    ASSERT_TRUE(waitForCondition([wifi] { return wifi->getWifiName1() == QStringLiteral("HomeNet"); }));
    local->monitorVolumes();
    QComboBox *popUp = local->volumesPopUpButton();
    ASSERT_GE(popUp->findText(QStringLiteral("HomeNet")), 0);

    // Choosing an entry in code does not emit activated(), which Qt keeps for a choice by the
    // user, so the test emits it.
    emit popUp->activated(popUp->findText(QStringLiteral("HomeNet")));
    // Once this file exists the mount command is running and waiting, so the checks below fall
    // within the mount.
    ASSERT_TRUE(waitForCondition([&] { return QFile::exists(release + ".started"); }));
    EXPECT_FALSE(popUp->isEnabled());
    // This refresh is the step that could enable the pop-up too early.
    scheduler->displayNextSchedule();
    EXPECT_FALSE(popUp->isEnabled());

    // Creating the file lets the mount finish; the temporary QFile closes itself at the end of the
    // statement.
    QFile(release).open(QIODevice::WriteOnly);
    // The local volume takes the name of the mounted folder, RouterShare, and not that of the
    // network. Only then is the pop-up free again.
    ASSERT_TRUE(waitForCondition([&] { return local->mLocalVolume() == QStringLiteral("RouterShare"); }));
    EXPECT_TRUE(popUp->isEnabled());
    platform::WifiNetwork::clearRootsOverride();
}
