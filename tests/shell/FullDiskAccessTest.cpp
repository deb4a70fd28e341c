// Full disk access: the application's own access, the daemon asked over the
// link, the resends and their end, and the permission window by the answer.

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "backup/BackupViewController.h"
#include "foundation/config/User.h"
#include "shell/OVMainController.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The real main controller and backup view, the permission window's
// present and close recorded through the controller's neighbours.
struct PermissionWindowController {
    OVMainController main;
    // The pointer is kept beside the controller it is handed to, so that a test can set and read
    // the view's mark for a window the user closed.
    BackupViewController *backup = new BackupViewController;
    QStringList window;
    // The recording hooks do not change this: a "present" leaves it as it was. A test sets it by
    // hand to choose what the controller sees when it asks whether the window is open.
    bool windowVisible = false;
    PermissionWindowController()
    {
        main.setMBackupViewController(backup);
        // The three hooks capture this, so the object has to stay at its address for as long as
        // the controller may call them; a copy would record into the first object's list.
        main.neighbours.presentFullDiskAccessWindow = [this] { window << QStringLiteral("present"); };
        main.neighbours.closeFullDiskAccessWindow = [this] { window << QStringLiteral("close"); };
        main.neighbours.fullDiskAccessWindowVisible = [this] { return windowVisible; };
    }
    // With this a test writes controller->call() for the real main controller and
    // controller.window for the recording next to it.
    OVMainController *operator->() { return &main; }
};

class FullDiskAccessTest : public ::testing::Test {
protected:
    // The order matters: user, profile and backoff are set before the link is opened, the daemon
    // listens before the controller connects, and the wait for the client makes sure that what a
    // test sends has a receiver. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        controller->setLoggedInprofileName(QStringLiteral("tester"));
        controller->setIsFDAControlsSupported(true);
        controller->setReconnectBackoff(20, 80);
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        controller->connectToDaemon();
        ASSERT_TRUE(daemon.waitForClient());
        QDir().mkpath(probe);
    }
    // The shared user outlives the fixture, so the name is cleared to keep "alice" out of the next
    // test.
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    void setOwnAccess(bool access)
    {
        // Access is played by a path: the folder made in SetUp stands for access, and a path under
        // the root that the fixture does not create stands for none.
        env.setKey(QStringLiteral("FullDiskAccessProbeFolder"), access ? probe : env.root() + QStringLiteral("/missing"));
    }

    // The "FullDiskAccess" messages that arrived before a marker sent after them.
    QList<QVariantMap> accessMessagesSoFar()
    {
        // The link keeps the order of messages, so once the marker is there, whatever was sent
        // before it has arrived too. An empty list therefore means that nothing was sent, with no
        // fixed sleep needed. Clearing afterwards also drops the marker, so the next call has to
        // wait for its own.
        controller->sendDataTag({{"type", "Marker"}}, 0);
        EXPECT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("Marker").isEmpty(); }));
        const QList<QVariantMap> messages = daemon.receivedOfType(QStringLiteral("FullDiskAccess"));
        daemon.clearReceived();
        return messages;
    }

    static QVariantList answer(bool daemonHasAccess)
    {
        return {QStringLiteral("FullDiskAccessCheck"),
                QVariantMap{{QStringLiteral("IsDaemonFullDiskAccess"), daemonHasAccess}}};
    }

    // Declared first because the probe path below is built from its home folder, and so that it is
    // destroyed after the daemon and the controller that use its files.
    TestEnvironment env;
    DaemonStandIn daemon;
    PermissionWindowController controller;
    QString probe = env.home() + QStringLiteral("/protected");
};

} // namespace

TEST_F(FullDiskAccessTest, CheckAfterSignInAsksTheDaemonOnlyWhenTheApplicationHasAccess)
{
    setOwnAccess(true);
    controller->shouldCheckFullDiskAccess();
    const QList<QVariantMap> sent = accessMessagesSoFar();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("data").toMap(),
              (QVariantMap{{"profileName", "tester"}, {"orvaneUserName", "alice"}}));
    EXPECT_TRUE(controller.window.isEmpty());

    // The first count emptied the daemon's list, so the empty result here speaks for this second
    // check alone.
    setOwnAccess(false);
    controller->shouldCheckFullDiskAccess();
    EXPECT_TRUE(accessMessagesSoFar().isEmpty());
    EXPECT_EQ(controller.window, QStringList{"present"});

    // Before the controls exist nothing is checked.
    controller.window.clear();
    controller->setIsFDAControlsSupported(false);
    controller->shouldCheckFullDiskAccess();
    EXPECT_TRUE(controller.window.isEmpty());
}

TEST_F(FullDiskAccessTest, DaemonAnswerAgainstOwnAccess)
{
    struct Case {
        const char *name;
        bool own;
        bool daemonHasAccess;
        QStringList window;
        bool timerRuns;
        bool periodGoesOn;
    };
    // The window closes when both sides have access. A daemon without access brings the window up
    // whatever the application has, and a yes from the daemon alone leaves the window untouched
    // while the resends go on.
    const QList<Case> cases{
        {"both have access", true, true, {"close"}, false, false},
        {"only the daemon has it", false, true, {}, true, true},
        {"daemon lacks it, application has it", true, false, {"present"}, true, true},
        {"neither has it", false, false, {"present"}, true, true},
    };
    for (const Case &c : cases) {
        setOwnAccess(c.own);
        controller.window.clear();
        // Period and timer are set anew for each row, because the row where both have access ends
        // them. With an hour between resends no tick can fall into the check, so a stopped timer
        // is the work of the answer.
        controller->setMaxLimitForFDATimer(QDateTime::currentDateTimeUtc());
        controller->startFullDiskTimer(3600);
        controller->checkDaemonFullDiskAccess(answer(c.daemonHasAccess));
        EXPECT_EQ(controller.window, c.window) << c.name;
        EXPECT_EQ(controller->isFullDiskTimerRunning(), c.timerRuns) << c.name;
        // An ended period shows as an invalid date, so validity is what tells whether the waiting
        // goes on.
        EXPECT_EQ(controller->maxLimitForFDATimer().isValid(), c.periodGoesOn) << c.name;
        controller->stopFullDiskTimer();
    }
}

TEST_F(FullDiskAccessTest, ResendsEveryIntervalUntilThePeriodEnds)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QDateTime now = start;
    // The clock reads the local variable by reference, so assigning to now moves the controller's
    // time at once, without waiting.
    controller->setClock([&now] { return now; });
    controller->setMaxLimitForFDATimer(start);
    // Scaled by 0.01, the 5 s interval takes about 50 ms. The clock stands still at the start
    // meanwhile, so these resends fall within the period.
    controller->setDelayScale(0.01);
    controller->startFullDiskTimer(5);
    ASSERT_TRUE(waitForCondition([this] { return daemon.receivedOfType(QStringLiteral("FullDiskAccess")).size() >= 3; }));
    EXPECT_TRUE(controller->isFullDiskTimerRunning());

    // The first resend past the period ends it, sending nothing.
    now = start.addSecs(OVMainController::kFullDiskAccessPeriodSeconds + 1);
    ASSERT_TRUE(waitForCondition([this] { return !controller->isFullDiskTimerRunning(); }));
    EXPECT_FALSE(controller->maxLimitForFDATimer().isValid());

    // The boundary: at the end of the period one more goes out, a second later none.
    controller->setMaxLimitForFDATimer(start);
    now = start.addSecs(OVMainController::kFullDiskAccessPeriodSeconds);
    // Empties the list of what the timer sent earlier, so that the next count covers the direct
    // call alone.
    accessMessagesSoFar();
    controller->sendFullDiskAccess();
    EXPECT_EQ(accessMessagesSoFar().size(), 1);
    now = start.addSecs(OVMainController::kFullDiskAccessPeriodSeconds + 1);
    controller->sendFullDiskAccess();
    EXPECT_TRUE(accessMessagesSoFar().isEmpty());
}

TEST_F(FullDiskAccessTest, ShowRequestFromAnotherProgramReopensAClosedWindow)
{
    // A window the user closed is marked so; the request clears the mark only when it is shut.
    controller.backup->setForcefullyClosedFDAWindow(true);
    controller.windowVisible = false;
    controller->showFDA();
    EXPECT_FALSE(controller.backup->forcefullyClosedFDAWindow());
    EXPECT_EQ(controller.window, QStringList{"present"});

    controller.backup->setForcefullyClosedFDAWindow(true);
    controller.windowVisible = true;
    controller->showFDA();
    // With the window still open the mark stays, yet the window is presented again, which makes
    // the second entry.
    EXPECT_TRUE(controller.backup->forcefullyClosedFDAWindow());
    EXPECT_EQ(controller.window, (QStringList{"present", "present"}));
}

TEST(FullDiskAccessWindow, BackupViewsWindowOpensResendsAndClosesByTheAnswers)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("13.0.0"));
    // A path that does not exist leaves the application without access of its own. The hooks are
    // not replaced in this test, so it is the backup view's real window that opens and closes.
    env.setKey(QStringLiteral("FullDiskAccessProbeFolder"), env.root() + QStringLiteral("/missing"));
    User::sharedUser()->setUserName(QStringLiteral("alice"));
    DaemonStandIn daemon;
    ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
    OVMainController controller;
    auto *backup = new BackupViewController;
    controller.setMBackupViewController(backup);
    controller.setIsFDAControlsSupported(true);
    controller.setDelayScale(0.01);
    controller.connectToDaemon();
    ASSERT_TRUE(daemon.waitForClient());

    // Without its own access the window opens at once and the daemon is asked every interval.
    controller.setMaxLimitForFDATimer(QDateTime::currentDateTimeUtc());
    controller.shouldCheckFullDiskAccess();
    EXPECT_TRUE(controller.isFullDiskAccessWindowVisible());
    // Two messages are awaited, not one, because it takes a repeat to show that the resending
    // runs.
    ASSERT_TRUE(waitForCondition([&daemon] { return daemon.receivedOfType(QStringLiteral("FullDiskAccess")).size() >= 2; }));

    // The daemon's yes does not close it while the application lacks access.
    controller.checkDaemonFullDiskAccess({QStringLiteral("FullDiskAccessCheck"),
                                          QVariantMap{{QStringLiteral("IsDaemonFullDiskAccess"), true}}});
    EXPECT_TRUE(controller.isFullDiskAccessWindowVisible());
    EXPECT_TRUE(controller.isFullDiskTimerRunning());

    // Once both have it, the window closes and the resends end.
    QDir().mkpath(env.home() + QStringLiteral("/granted"));
    // Pointing the key at an existing folder gives the application access while the controller
    // runs; the same daemon answer that left the window open above now closes it.
    env.setKey(QStringLiteral("FullDiskAccessProbeFolder"), env.home() + QStringLiteral("/granted"));
    controller.checkDaemonFullDiskAccess({QStringLiteral("FullDiskAccessCheck"),
                                          QVariantMap{{QStringLiteral("IsDaemonFullDiskAccess"), true}}});
    EXPECT_FALSE(controller.isFullDiskAccessWindowVisible());
    EXPECT_FALSE(controller.isFullDiskTimerRunning());
    User::sharedUser()->setUserName(QString());
}
