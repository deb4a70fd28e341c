// Closing the main window with answers given to its questions, and the
// termination's last message to the daemon.

#include "ClosingFixture.h"
#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "StopRecordingViews.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "WindowSystemClose.h"
#include "account/LoginViewController.h"
#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"
#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/SettingsFile.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One entry of the account's job list. The profile defaults to the console user, since a job of
// another profile raises no question. In the tests below, type 0 is stopped as an online backup,
// type 1 as a local one, and types 2 and 3 count as restores.
QVariantMap job(int type, int kind, int start, const QString &profile = HCUtility::currentConsoleUserName())
{
    return {{"profileName", profile}, {"operationType", type}, {"operationDetailedType", kind},
            {"operationStartType", start}};
}

const QString kBackupQuestion =
    "Backup operation is in progress. Would you like to close the application and continue the job in background?";
const QString kRestoreQuestion =
    "Restore operation is in progress. Would you like to close the application and continue the job in background?";
// Asked once in place of the two questions above when a backup and a restore run together; a local
// backup counts as the backup too.
const QString kBothQuestion = "Backup/Restore operation is in progress. Would you like to close the application "
                              "and continue the job in background?";
const QString kReindexQuestion = "This action will stop the re-indexing operation which is currently in progress. "
                                 "Would you like to proceed?";
const QString kSaveQuestion = "Do you want to save the changes?";

// Signs "alice" in before each test and gives the tests a way to set her running jobs. Each test
// then builds its own Closing, whose recorded questions, steps and quits are what gets checked.
class ClosingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same name is the key in the jobs file and in the paths and settings that Closing
        // looks up, so it cannot be changed here alone.
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        User::sharedUser()->setZarnUser(true);
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        // The backup view's stop waits for the daemon link instead of failing.
        const QString signInDetails =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
        QDir().mkpath(QFileInfo(signInDetails).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(signInDetails, QVariantMap{{"Username", "alice"}}));
    }
    // The shared user outlives the fixture, so the name is cleared to keep later tests from
    // starting signed in.
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    // Replaces the whole file, so the jobs of an earlier case do not linger; an empty list stands
    // for an account with nothing running.
    void writeJobs(const QVariantList &jobs)
    {
        const QString path = env.keys().value(QStringLiteral("CurrentJobs")).toString();
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"alice", jobs}}));
    }

    TestEnvironment env;
};

} // namespace

TEST_F(ClosingTest, JobQuestionsAndWhatEachAnswerStops)
{
    struct Case {
        const char *name;
        QVariantList jobs;
        QStringList clicks;
        QStringList questions;
        // Also gives the expected number of quits: one when the window closes, none when it stays.
        bool closes;
        int backupStops, restoreStops, localStops;
    };
    const QString other = "someone-else";
    // Yes closes and leaves the jobs running, No closes and stops them, Cancel stays open and
    // stops nothing. In the second row, jobs of types 2 and 1 raise one joint question, and No
    // then stops one restore and one local backup. Start type 1 raises no question; start type 2
    // raises one for a restore but not for a backup, so in that row the backup is not stopped
    // either.
    const QList<Case> cases{
        {"nothing running", {}, {}, {}, true, 0, 0, 0},
        {"restore and local backup, No", {job(2, 2, 0), job(1, 8, 0)}, {"No"}, {kBothQuestion}, true, 0, 1, 1},
        {"restore alone, Yes", {job(3, 10, 0)}, {"Yes"}, {kRestoreQuestion}, true, 0, 0, 0},
        {"online and network-drive backups, No", {job(0, 0, 0), job(0, 1, 0)}, {"No"}, {kBackupQuestion}, true, 1, 0, 0},
        {"backup, Cancel", {job(0, 0, 0)}, {"Cancel"}, {kBackupQuestion}, false, 0, 0, 0},
        {"scheduled backup", {job(0, 0, 1), job(2, 2, 1), job(1, 8, 1)}, {}, {}, true, 0, 0, 0},
        {"start type 2 backup", {job(0, 0, 2)}, {}, {}, true, 0, 0, 0},
        {"start type 2 restore", {job(0, 0, 2), job(2, 2, 2)}, {"No"}, {kRestoreQuestion}, true, 0, 1, 0},
        {"another profile", {job(0, 0, 0, other), job(2, 2, 0, other)}, {}, {}, true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case: the counts start at zero, and its constructor removes the
        // notification details, so the check at the end of the loop sees only what this close
        // wrote.
        Closing closing;
    OVMainController &controller = closing.main;
        writeJobs(c.jobs);
        closing.clicks.script = c.clicks;
        EXPECT_EQ(controller.windowShouldClose(), c.closes);
        EXPECT_EQ(closing.questions, c.questions);
        EXPECT_EQ(closing.terminations, c.closes ? 1 : 0);
        EXPECT_EQ(closing.backupStops(), c.backupStops);
        EXPECT_EQ(closing.remoteStops.stops, c.restoreStops);
        EXPECT_EQ(closing.localStops(), c.localStops);
        // Expected for Cancel as well: the details are written even when the window stays open.
        EXPECT_TRUE(closing.notificationDetailsWritten());
    }

    // A signed-out account's jobs are not the user's concern any more.
    writeJobs({job(0, 0, 0)});
    // With this file in place the same job that raises the backup question in the table raises
    // none. It comes last because the file would silence the questions of every case after it.
    ASSERT_TRUE(platform::AtomicFile::write(SessionValues::keyPath("DisconnectFilePath", "alice"), "1"));
    Closing signedOut;
    EXPECT_TRUE(signedOut.main.windowShouldClose());
    EXPECT_TRUE(signedOut.questions.isEmpty());
}

TEST_F(ClosingTest, UnsavedSettingsReindexingAndTheTrustedDeviceWindow)
{
    {
        SCOPED_TRACE("unsaved settings, Yes, then asked no more");
        Closing closing;
    OVMainController &controller = closing.main;
        closing.settings->setIsArchiveCleanupNowDone(false);
        // Here the scheduler is marked as changed, in the next block the settings. One Yes saves
        // both: the settings file receives the cleared wake-up box, and the scheduler saves once.
        closing.scheduler->setIsDirtyWindow(true);
        closing.clicks.script = {"Yes"};
        EXPECT_TRUE(controller.windowShouldClose());
        EXPECT_EQ(closing.questions, QStringList{kSaveQuestion});
        EXPECT_TRUE(closing.settingsSaved());
        EXPECT_EQ(closing.schedulerSaves, 1);
        closing.questions.clear();
        // A second close on the same controller must find nothing unsaved, or the user would be
        // asked again about changes already saved.
        controller.windowShouldClose();
        EXPECT_TRUE(closing.questions.isEmpty());
    }
    {
        SCOPED_TRACE("unsaved settings, No");
        Closing closing;
    OVMainController &controller = closing.main;
        closing.settings->setIsDirtyWindow(true);
        closing.clicks.script = {"No"};
        EXPECT_TRUE(controller.windowShouldClose());
        EXPECT_FALSE(closing.settingsSaved());
        EXPECT_EQ(closing.schedulerSaves, 0);
        // No drops the changes as well as the question: the mark is cleared although nothing
        // reached the file.
        EXPECT_FALSE(closing.settings->isDirtyWindow());
    }
    // Here No keeps the window open, unlike the No to a job question, which closes it. Only Yes
    // stops the re-indexing and quits.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "re-indexing, Yes" : "re-indexing, No");
        Closing closing;
    OVMainController &controller = closing.main;
        controller.setMIsReIndexInProgress(true);
        closing.clicks.script = {yes ? "Yes" : "No"};
        EXPECT_EQ(controller.windowShouldClose(), yes);
        EXPECT_EQ(closing.questions, QStringList{kReindexQuestion});
        EXPECT_EQ(closing.remoteStops.reindexStops, yes ? 1 : 0);
        EXPECT_EQ(closing.terminations, yes ? 1 : 0);
    }
    {
        SCOPED_TRACE("trusted-device window open");
        Closing closing;
    OVMainController &controller = closing.main;
        writeJobs({job(2, 2, 0)});
        // The open window alone holds the close back: the scripted Yes would otherwise let it
        // through, as it does for the restore in the jobs test. The notification details are
        // written all the same.
        closing.remote->trustedDeviceCheck()->twoStepVerificationWindow()->show();
        closing.clicks.script = {"Yes"};
        EXPECT_FALSE(controller.windowShouldClose());
        EXPECT_EQ(closing.terminations, 0);
        EXPECT_TRUE(closing.notificationDetailsWritten());
    }
}

TEST_F(ClosingTest, TheLastAccountIsRemembered)
{
    Closing closing;
    OVMainController &controller = closing.main;
    closing.signIn->setMLastLoggedInUser("alice@example.com");
    ASSERT_TRUE(controller.windowShouldClose());
    // The file holds the bare name, with no property list around it and no line end, so its bytes
    // are compared as they are.
    QFile file(SessionValues::keyPath("LastAccountName"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "alice@example.com");
}

TEST_F(ClosingTest, TerminationWaitsUntilTheStopMessagesAreWritten)
{
    DaemonStandIn daemon;
    ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
    Closing closing;
    OVMainController &controller = closing.main;
    controller.setLoggedInprofileName("tester");
    controller.connectToDaemon();
    ASSERT_TRUE(waitForCondition([&controller] { return controller.connected(); }));
    // Stop requests just before the end travel with it.
    for (int i = 0; i < 50; ++i)
        controller.sendDataTag({{"type", "BackupRestore"}, {"data", QVariantMap{{"n", i}}}}, 0);

    controller.applicationWillTerminate();
    // Checked with no wait in between: the queue must be empty when the call returns, since a real
    // process would have no further chance to write.
    EXPECT_EQ(controller.daemonMessagesWaiting(), 0);
    // This message leaves after the fifty over the same link, so once it has arrived they must all
    // be there, and their count needs no wait of its own.
    ASSERT_TRUE(waitForCondition([&daemon] { return !daemon.receivedOfType("StopSizeCalculation").isEmpty(); }));
    EXPECT_EQ(daemon.receivedOfType("BackupRestore").size(), 50);
    EXPECT_EQ(daemon.receivedOfType("StopSizeCalculation").first().value("data").toMap(),
              (QVariantMap{{"profileName", "tester"}, {"orvaneUserName", "alice"}, {"userType", 0}}));

    // Without a link the end is not held up.
    controller.createDaemonSocket();
    controller.sendDataTag({{"type", "Late"}}, 0);
    EXPECT_FALSE(controller.flushDaemonMessages(kEventWaitMs));
}

// The views the main controller owns, and the tree loads they run on pool
// threads, read the session (the controller) until they end: they go while
// the controller is whole, not after its own parts.
TEST_F(ClosingTest, TheViewsGoWhileTheMainControllerIsWhole)
{
    // Made on the heap apart from Closing, so that the test itself decides when the controller
    // goes.
    auto *main = new OVMainController;
    auto *backup = new BackupViewController;
    main->setMBackupViewController(backup);
    // Starts the loads just before the deletion, so that the controller may go while they are
    // still running.
    backup->loadTreeControllers();
    auto *local = new LocalBackupViewController;
    main->setMLocalBackupViewController(local);
    QStringList ends;
    QObject *mainObject = main;
    for (QObject *view : {static_cast<QObject *>(backup), static_cast<QObject *>(local)}) {
        QObject::connect(view, &QObject::destroyed, [&ends, mainObject] {
            // The cast asks for the object's type at that moment. Once destruction has come down
            // to the QObject base, which deletes remaining children, the cast gives null and the
            // view is noted as "gone".
            ends << (qobject_cast<OVMainController *>(mainObject) ? QStringLiteral("whole") : QStringLiteral("gone"));
        });
    }
    delete main;
    // Two entries also prove that both views were deleted along with the controller.
    EXPECT_EQ(ends.join(QLatin1Char(' ')).toStdString(), "whole whole");
}

// The title bar's close pressed while the sign-in waits for an address
// lookup that a server drips out byte by byte: the window takes the close at
// once, the wait ends, and the sign-in leaves nothing behind (no failure
// shown or counted, no further try, no other request).
TEST_F(ClosingTest, WindowClosedWhileTheSignInWaitsEndsTheWaitAndLeavesNothing)
{
    WebServiceStandIn server;
    ASSERT_TRUE(server.start());
    server.pointServiceKeysAt(env);
    const QString lookup = QStringLiteral("/cgi-bin/v1/user-list.cgi");
    const int dripMs = 100;
    const QByteArray body(80, 'x');
    // At 100 ms for each of 80 bytes, the full reply takes about 8 seconds. The test allows half
    // of that, 4 seconds, so a close that waited for the reply cannot pass.
    server.setReply(lookup, WebServiceStandIn::Reply::dripping(dripMs, body));
    Closing closing;
    // Declared after closing, so it is destroyed first and never outlives its delegate.
    OVMainWindow window;
    window.setDelegate(&closing.main);
    window.show();
    LoginViewController *signIn = closing.signIn;
    signIn->mUserNameTextField()->setText(QStringLiteral("ann@example.com"));
    signIn->mSecureTextField()->setText(QStringLiteral("pw"));

    // Once the lookup has reached the service, the close button is pressed.
    bool closePressed = false;
    QTimer watch;
    // The close comes from a timer because the click may not return until the sign-in's wait is
    // over; the timer still fires in the loop that runs meanwhile. The flag keeps it to one press,
    // however often the timer fires.
    watch.callOnTimeout([&] {
        if (closePressed || server.requestsFor(lookup).isEmpty())
            return;
        closePressed = true;
        requestCloseAsTheWindowManagerDoes(window.windowHandle());
    });
    watch.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    signIn->mLoginButton()->click();
    ASSERT_TRUE(waitForCondition([&] { return closing.terminations > 0; }));

    EXPECT_TRUE(closePressed);
    EXPECT_LT(elapsed.elapsed(), dripMs * body.size() / 2) << "the wait ran on to the end of the reply";
    EXPECT_EQ(closing.terminations, 1);
    EXPECT_TRUE(signIn->mErrorLabel()->text().isEmpty()) << signIn->mErrorLabel()->text().toStdString();
    // A wait cut short by the close must not count as a wrong password.
    EXPECT_EQ(signIn->mPasswordMismatchCount(), 0u);
    // One request means no further try at the lookup; the next check shows that the sign-in did
    // not go on to its following step.
    EXPECT_EQ(server.requestsFor(lookup).size(), 1);
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/cgi-bin/v1/user-details.cgi")).isEmpty());
}

// A notice still waiting when the run ends (the failure of a save the
// sign-in made of its own accord, say) is traced and never shown, whichever
// way the run ends; once the application ends, nothing more is asked.
TEST_F(ClosingTest, EveryEndingTracesTheNoticesStillWaitingAndAsksNothingMore)
{
    const QString notice = QStringLiteral("Unable to save the settings: the settings file cannot be read.");
    const struct {
        const char *name;
        std::function<void(Closing &)> end;
        // False for the sign-out, after which the application goes on and may ask again; the last
        // check of the loop is then left out.
        bool applicationEnds;
    } endings[] = {
        {"the window's close, or Quit", [](Closing &c) { EXPECT_TRUE(c.main.windowShouldClose()); }, true},
        {"the session's end", [](Closing &c) { c.main.endWithSession(); }, true},
        {"a sign-out", [](Closing &c) { c.main.onDisconnect(); }, false},
    };
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.name);
        Closing closing;
        // Leaves the notice waiting, as the event loop has not run before the ending comes.
        closing.main.showAlertAfterDaemonMessage(notice, {QStringLiteral("OK")});
        ending.end(closing);
        // What the event loop still held has run.
        bool ran = false;
        // Queued behind what is already pending. Without this turn of the loop, a notice shown
        // late would go unnoticed by the checks below.
        QTimer::singleShot(0, [&ran] { ran = true; });
        ASSERT_TRUE(waitForCondition([&] { return ran; }));
        EXPECT_EQ(closing.questions, QStringList{});
        EXPECT_EQ(closing.main.daemonAlertsWaiting(), 0);
        if (!ending.applicationEnds)
            continue;
        closing.main.askUser(QStringLiteral("Would you like to proceed?"), {QStringLiteral("Yes"), QStringLiteral("No")});
        EXPECT_EQ(closing.questions, QStringList{});
    }
}
