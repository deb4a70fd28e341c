/*
 * Checks the main controller's traffic in core operations in both directions, with a test daemon
 * at one end of the link and recorded views at the other. Incoming progress is validated, routed
 * to a view by its type, kind and version type, and noted in the list of running operations;
 * outgoing operations are completed with user, profile and server type, then sent, kept until the
 * link is back, or reported to their view as not sent. Tests that use the link call link() first,
 * while others hand messages straight to the controller. To show that something was not sent, a
 * marker message follows it and the test waits for that one.
 */
#include "EventLoopWait.h"
#include "ShellTestSupport.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>


namespace {

// The profile name that sent operations must carry and that job entries must match before they are
// stopped.
QString processUser()
{
    return HCUtility::currentConsoleUserName();
}

// Gives the controller a logged-in user, without which it refuses to send core operations. The
// assertion in here leaves just this helper when it fails; the calling test goes on.
void writeLoginDetails()
{
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    const QString path =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
    // The folder has to exist before the list can be written into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"Username", "alice"}}));
}

// Builds an operation as a view hands it over, without user, profile or server type, since adding
// those is the controller's part. In these tests action 0 starts an operation and 3 stops it.
QVariantMap operation(int type, int kind, int action, int startType = 0)
{
    return {{"operationType", type}, {"operationDetailedType", kind}, {"actionType", action},
            {"operationStartType", startType},
            {"operationData", QVariantMap{{"localBackupDestination", "/Volumes/Drive"}}}};
}

} // namespace

// One row of the routing table. No single number decides the view: kind 6 with version type 0 goes
// to the restore view under type 2, but nowhere under type 0.
struct RouteCase {
    int type;
    int kind;
    int versionRestoreType;  // -1: no operationData
    const char *view;        // "backup", "local", "restore", "version" or "none"
};

// Runs each combination with three progress types, because the route must not depend on how far
// the operation has come.
TEST_F(LinkedControllerTest, ProgressGoesToTheViewOfItsKind)
{
    const QList<RouteCase> cases{
        {0, 0, -1, "backup"},  {0, 1, -1, "backup"},  {1, 8, -1, "local"},   {1, 9, -1, "none"},
        {2, 2, -1, "restore"}, {2, 3, -1, "restore"}, {2, 4, -1, "restore"}, {2, 5, -1, "restore"},
        {2, 6, 1, "version"},  {2, 6, 0, "restore"},  {3, 7, 1, "version"},  {3, 7, 0, "restore"},
        {3, 10, -1, "restore"}, {3, 11, -1, "restore"}, {0, 6, 0, "none"},  {0, 12, -1, "none"},
        {2, -1, -1, "none"},
    };
    link();
    for (const RouteCase &c : cases) {
        for (int progressType : {0, 1, 6}) {
            SCOPED_TRACE(QStringLiteral("type %1 kind %2 version %3 progress %4")
                             .arg(c.type).arg(c.kind).arg(c.versionRestoreType).arg(progressType).toStdString());
            // The recorded steps pile up across rounds, so they are cleared to let each
            // expectation count a single message.
            recorded.steps.clear();
            QVariantMap message = progress(c.type, c.kind, progressType);
            if (c.versionRestoreType >= 0)
                message.insert("operationData", QVariantMap{{"versionRestoreType", c.versionRestoreType}});
            // Straight through the link, as the daemon sends it.
            daemon.send(message);
            // Progress for another user's local backup must be dropped. If it got through, the
            // local view would count one message too many in every round.
            daemon.send(progress(1, 8, 99, "someone-else"));
            // The link keeps the order of messages, so once the marker has been recorded, the two
            // before it have been dealt with and a count of 0 can be relied on.
            daemon.send(QVariantMap{{"type", "Marker"}});
            const qsizetype typedBefore = recorded.typed.size();
            ASSERT_TRUE(waitForCondition([&] { return recorded.typed.size() > typedBefore; }));
            const QString view = QString::fromLatin1(c.view);
            EXPECT_EQ(recorded.progressTo("backup").size(), view == "backup" ? 1 : 0);
            EXPECT_EQ(recorded.progressTo("local").size(), view == "local" ? 1 : 0);
            // The restore view is recorded as "remote". It also takes version restores, but
            // through a second method, which is why two counts are kept for one view.
            EXPECT_EQ(recorded.progressTo("remote").size(), view == "restore" ? 1 : 0);
            EXPECT_EQ(recorded.progressTo("remote", "didReceiveOperationProgressForVersion").size(),
                      view == "version" ? 1 : 0);
            // The checks above allow at most one entry over all four lists, so joining them gives
            // that entry, or nothing when the route is "none".
            const QList<int> got = recorded.progressTo("backup") + recorded.progressTo("local")
                                   + recorded.progressTo("remote")
                                   + recorded.progressTo("remote", "didReceiveOperationProgressForVersion");
            if (!got.isEmpty()) {
                EXPECT_EQ(got.first(), progressType);
            }
        }
    }
}

// Preparing the view launches the monitor, sets the network drive flags and marks the run as
// another client's and not interactive. That happens on the first message of a run and must not be
// repeated.
TEST_F(LinkedControllerTest, FirstScheduledNetworkDriveProgressPreparesTheBackupViewOnce)
{
    // A progress kind the view leaves alone: what it shows is the preparation.
    QVariantMap first = progress(0, 1, 99);
    first.insert("operationStartType", 1);
    controller.didReceiveIPCMessageOperationForProgress(first);
    EXPECT_EQ(recorded.monitorLaunches, 1);
    EXPECT_TRUE(recorded.backup->isNetworkDriveBackup());
    EXPECT_TRUE(recorded.backup->isNetworkDriveBackupRunning());
    EXPECT_TRUE(recorded.backup->mOtherClient());
    EXPECT_FALSE(recorded.backup->mInteractiveOperation());
    EXPECT_EQ(controller.currentProcess(), QStringList{"OnlineBackupNetworkDriveOp"});

    // Changed by hand as a probe: preparing the view a second time would set it back to false, as
    // the first message did.
    recorded.backup->setMInteractiveOperation(true);
    controller.didReceiveIPCMessageOperationForProgress(progress(0, 1, 1));
    EXPECT_EQ(recorded.monitorLaunches, 1);
    EXPECT_TRUE(recorded.backup->mInteractiveOperation());
    // Both messages reach the view even though just the first one prepared it.
    EXPECT_EQ(recorded.progressTo("backup").size(), 2);
    // The running operation is listed once, however many progress messages it sends.
    EXPECT_EQ(controller.currentProcess(), QStringList{"OnlineBackupNetworkDriveOp"});
}

// Sends three first messages of different restores in a row, so each one also has to undo the
// flags the one before it left on the view.
TEST_F(LinkedControllerTest, FirstRestoreProgressPreparesTheRestoreView)
{
    // The restore-set panel shows the set file as it is when the restore starts.
    const QString setFile =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::RestoresetPath);
    ASSERT_FALSE(setFile.isEmpty());
    // Replaces the whole restore set with a single path, so the panel's content tells which
    // version of the file it read.
    const auto writeSet = [&](const QString &path) {
        QDir().mkpath(QFileInfo(setFile).path());
        return platform::PropertyList::write(setFile, QVariantMap{{path, true}}, platform::PlistFormat::Xml);
    };
    ASSERT_TRUE(writeSet(QStringLiteral("Docs/first.txt")));
    HCUtility::setUserTypeWithDedupState(true);
    QVariantMap trash = progress(2, 3, 0);
    // Start type 1 marks a scheduled run, which is why the view is told below that it is not
    // interactive.
    trash.insert("operationStartType", 1);
    controller.didReceiveIPCMessageOperationForProgress(trash);
    // The view is marked as showing another client's run before the message
    // is handed on; the view itself then takes the started run as shown.
    EXPECT_EQ(recorded.stepsToward("remote"),
              (QStringList{"remote.setIsTrashTreeViewRestoreRunning:1", "remote.setMOtherClient:1",
                           "remote.setMIsLocalDiskRestore:0", "remote.setIsOnlineRestoreRunning:1",
                           "remote.setIsInteractive:0", "remote.didReceiveOperationProgress:0"}));
    EXPECT_TRUE(recorded.remote->isTrashTreeViewRestoreRunning());
    EXPECT_TRUE(controller.tabViewController()->mIsTrashTreeViewRestoreProgress());
    EXPECT_TRUE(recorded.remote->isOnlineRestoreRunning());
    EXPECT_FALSE(recorded.remote->mIsLocalDiskRestore());
    EXPECT_FALSE(recorded.remote->isInteractive());
    EXPECT_EQ(recorded.restoreSet->restoreFiles(), QStringList{"Docs/first.txt"});
    // The dedup state is not part of the fixture's objects, so it is put back here for the steps
    // and tests that follow.
    HCUtility::setUserTypeWithDedupState(false);
    // The file changes between two restores. If the panel kept what it had read for the first, it
    // would still show first.txt after the second.
    ASSERT_TRUE(writeSet(QStringLiteral("Docs/second.txt")));

    recorded.steps.clear();
    // Type 3 with kind 10 is a restore from a local disk: that flag goes on, the trash flag goes
    // off, and the online flag is not touched.
    controller.didReceiveIPCMessageOperationForProgress(progress(3, 10, 0));
    EXPECT_EQ(recorded.stepsToward("remote"),
              (QStringList{"remote.setIsTrashTreeViewRestoreRunning:0", "remote.setMOtherClient:1",
                           "remote.setMIsLocalDiskRestore:1", "remote.didReceiveOperationProgress:0"}));
    EXPECT_TRUE(recorded.remote->mIsLocalDiskRestore());
    EXPECT_FALSE(recorded.remote->isTrashTreeViewRestoreRunning());
    EXPECT_EQ(recorded.restoreSet->restoreFiles(), QStringList{"Docs/second.txt"});

    // A first message whose progress the view leaves alone: the mark stays
    // for the progress data that follows.
    controller.didReceiveIPCMessageOperationForProgress(progress(2, 2, 99));
    EXPECT_TRUE(recorded.remote->mOtherClient());
    // The message before this one had set the local disk flag; the online restore has to clear it.
    EXPECT_FALSE(recorded.remote->mIsLocalDiskRestore());
}

// The list holds each running operation once, in order of first progress, and an entry leaves it
// through removeJob.
TEST_F(LinkedControllerTest, RunningOperationListFollowsStartsAndCompletions)
{
    controller.didReceiveIPCMessageOperationForProgress(progress(0, 0, 0));
    // A later progress message of the same run must not add a second entry.
    controller.didReceiveIPCMessageOperationForProgress(progress(0, 0, 1));
    controller.didReceiveIPCMessageOperationForProgress(progress(1, 8, 0));
    EXPECT_EQ(controller.currentProcess(), (QStringList{"OnlineBackupOp", "LocalBackupOp"}));
    controller.removeJob("OnlineBackupOp");
    EXPECT_EQ(controller.currentProcess(), QStringList{"LocalBackupOp"});
    // Removing an operation that is no longer listed has no effect on the others.
    controller.removeJob("OnlineBackupOp");
    EXPECT_EQ(controller.currentProcess(), QStringList{"LocalBackupOp"});
    // A new run of the same kind prepares its view again.
    controller.didReceiveIPCMessageOperationForProgress(progress(0, 0, 0));
    // The restarted backup goes to the end, behind the local backup that kept running.
    EXPECT_EQ(controller.currentProcess(), (QStringList{"LocalBackupOp", "OnlineBackupOp"}));
}

// Each message has one thing wrong: another user, no kind, a kind that is text, or no user. None
// may reach a view or enter the list of running operations.
TEST_F(LinkedControllerTest, ProgressThatCannotBeTrustedIsDropped)
{
    QVariantMap noKind = progress(0, 0);
    noKind.remove("operationDetailedType");
    QVariantMap textKind = progress(0, 0);
    textKind.insert("operationDetailedType", "backup");
    QVariantMap noUser = progress(0, 0);
    noUser.remove("userName");
    for (const QVariantMap &message : {progress(0, 0, 0, "bob"), noKind, textKind, noUser})
        controller.didReceiveIPCMessageOperationForProgress(message);
    // Set after the first four messages, so those are refused for their own faults. The last
    // message is well formed and is dropped just because the login view counts as disconnected.
    controller.mLoginViewController()->setIsDisconnected(true);
    controller.didReceiveIPCMessageOperationForProgress(progress(0, 0));
    EXPECT_TRUE(recorded.progressTo("backup").isEmpty());
    EXPECT_TRUE(controller.currentProcess().isEmpty());
}

// Without the storage service the server type is 3 whatever the dedup state; with it, dedup
// decides between 0 and 1.
struct ServerTypeCase {
    bool storageService;
    bool dedup;
    int serverType;
};

// Compares the message that reaches the daemon with what was handed in. Start type and server type
// are set by the controller, while the operation data passes through unchanged.
TEST_F(LinkedControllerTest, CoreOperationIsCompletedByTheMainController)
{
    writeLoginDetails();
    link();
    for (const ServerTypeCase &c : {ServerTypeCase{true, false, 0}, ServerTypeCase{true, true, 1},
                                    ServerTypeCase{false, false, 3}, ServerTypeCase{false, true, 3}}) {
        SCOPED_TRACE(c.serverType);
        User::sharedUser()->setZarnUser(c.storageService);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        // Views may hand over a scheduled start type; operations sent from here are interactive.
        EXPECT_TRUE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(1, 8, 0, 1)));
        ASSERT_TRUE(daemon.waitForMessages(1));
        // Earlier rounds left their messages in the list as well, so the last one belongs to this
        // round.
        const QVariantMap sent = daemon.received().last();
        EXPECT_EQ(sent.value("type").toString(), "clientCoreOperation");
        const QVariantMap data = sent.value("data").toMap();
        EXPECT_EQ(data.value("operationType").toInt(), 1);
        EXPECT_EQ(data.value("operationDetailedType").toInt(), 8);
        EXPECT_EQ(data.value("actionType").toInt(), 0);
        // The operation was handed over with start type 1 and must arrive with 0.
        EXPECT_EQ(data.value("operationStartType").toInt(), 0);
        EXPECT_EQ(data.value("serverType").toInt(), c.serverType);
        EXPECT_EQ(data.value("profileName").toString(), processUser());
        EXPECT_EQ(data.value("userName").toString(), "alice");
        EXPECT_EQ(data.value("operationData").toMap().value("localBackupDestination").toString(), "/Volumes/Drive");
    }
    HCUtility::setUserTypeWithDedupState(false);
}

// The user name is set but the login file is missing, so nothing can be sent. The false return is
// not the only sign: each operation's own view is told as well.
TEST_F(LinkedControllerTest, CoreOperationWithoutLoginDetailsIsNotSentAndItsViewIsTold)
{
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    link();
    // Puts the view in the state of a backup under way, so that its return to idle can be seen
    // below.
    recorded.backup->setMBackupRunning(true);
    EXPECT_FALSE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(0, 0, 0)));
    EXPECT_FALSE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(2, 4, 0)));
    EXPECT_FALSE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(1, 8, 0)));
    EXPECT_EQ(recorded.count("backup.didFailToSendCoreOperation"), 1);
    EXPECT_EQ(recorded.count("remote.didFailToSendCoreOperation"), 1);
    EXPECT_EQ(recorded.count("local.didFailToSendCoreOperation"), 1);
    // The backup view went back to idle once, saying the backup did not start.
    EXPECT_FALSE(recorded.backup->mBackupRunning());
    // Three operations failed, but the alert about a backup that did not start may appear once,
    // for the online backup.
    EXPECT_EQ(recorded.alerts.filter("The backup could not be started.").size(), 1);
    // Had an operation been sent after all, it would reach the daemon ahead of this marker.
    controller.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_TRUE(daemon.receivedOfType("clientCoreOperation").isEmpty());
}

// Of the entries below, the first and the last of alice's list are stopped. The others differ in
// one respect each: a scheduled start, another profile, or a network drive backup. Nothing is sent
// for the entry under bob.
TEST_F(LinkedControllerTest, InteractiveJobsOfThisProfileAreStopped)
{
    const QString user = processUser();
    const QVariantMap jobs{
        {"alice", QVariantList{
                      QVariantMap{{"profileName", user}, {"operationType", 0}, {"operationDetailedType", 0}, {"operationStartType", 0}},
                      QVariantMap{{"profileName", user}, {"operationType", 2}, {"operationDetailedType", 2}, {"operationStartType", 1}},
                      QVariantMap{{"profileName", "someone-else"}, {"operationType", 2}, {"operationDetailedType", 2}, {"operationStartType", 0}},
                      QVariantMap{{"profileName", user}, {"operationType", 0}, {"operationDetailedType", 1}, {"operationStartType", 0}},
                      QVariantMap{{"profileName", user}, {"operationType", 1}, {"operationDetailedType", 8}, {"operationStartType", 0}},
                  }},
        {"bob", QVariantList{QVariantMap{{"profileName", user}, {"operationType", 3}, {"operationDetailedType", 10}, {"operationStartType", 0}}}},
    };
    // The running jobs are read from this file when the stop is asked for, so it has to be written
    // before that.
    ASSERT_TRUE(platform::PropertyList::write(env.keys().value("CurrentJobs").toString(), jobs));
    link();
    recorded.backup->setMBackupRunning(true);
    recorded.local->setMBackupRunning(true);
    // The file has no entry for carol, yet two stops go out: the argument does not choose the
    // jobs, it is just the name written into the stop messages.
    controller.stopOngoingOperationsforUser("carol");
    ASSERT_TRUE(daemon.waitForMessages(2));
    // Waiting for two stops would not reveal a third; the marker sent after them does.
    controller.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    const QList<QVariantMap> stops = daemon.receivedOfType("BackupRestore");
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops.at(0).value("data").toMap().value("JobType").toString(), "IntBackup");
    // The stops follow the order of the entries in the file.
    EXPECT_EQ(stops.at(1).value("data").toMap().value("JobType").toString(), "IntLocalBackup");
    const QVariantMap data = stops.at(1).value("data").toMap();
    EXPECT_EQ(data.value("Profile").toString(), user);
    EXPECT_EQ(data.value("UserName").toString(), "carol");
    EXPECT_EQ(data.value("State").toString(), "Stop");
    EXPECT_TRUE(data.value("mpcName").toString().startsWith('/'));
    // Both views leave the running state on the stop itself, without waiting for an answer from
    // the daemon.
    EXPECT_FALSE(recorded.backup->mBackupRunning());
    EXPECT_FALSE(recorded.local->mBackupRunning());
}

// A missing jobs file counts as no running jobs, so the call ends quietly and just the marker
// arrives.
TEST_F(LinkedControllerTest, WithoutRunningJobsFileNothingIsStopped)
{
    link();
    controller.stopOngoingOperationsforUser("alice");
    controller.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_TRUE(daemon.receivedOfType("BackupRestore").isEmpty());
}

// An operation handed over while the link is down is kept and delivered later, behind the ping
// that opens the new connection.
TEST_F(LinkedControllerTest, CoreOperationSentWhileTheDaemonIsDownReachesItAfterThePing)
{
    writeLoginDetails();
    link();
    daemon.stop();
    // Waits until the controller has noticed the loss. Sent earlier, the operation could go into a
    // socket that still looks open instead of being kept.
    ASSERT_TRUE(waitForCondition([this] { return controller.daemonRestarted(); }));
    recorded.backup->setMBackupRunning(true);
    // True means accepted, not delivered: the daemon is still down at this point.
    EXPECT_TRUE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(0, 0, 0)));
    ASSERT_TRUE(daemon.restart());
    ASSERT_TRUE(daemon.waitForMessages(2));
    EXPECT_EQ(daemon.received().at(0).value("type").toString(), "PingMessage");
    EXPECT_EQ(daemon.received().at(1).value("type").toString(), "clientCoreOperation");
    EXPECT_EQ(recorded.count("backup.didFailToSendCoreOperation"), 0);
    // The view stays in its running state while the operation waits, since nothing has failed.
    EXPECT_TRUE(recorded.backup->mBackupRunning());
}

// Once an operation has been reported as not sent, a daemon that comes back later must not receive
// it, or a backup would start behind the back of a view that shows idle.
TEST_F(LinkedControllerTest, CoreOperationNotDeliveredInTimeIsReportedToItsViewAndNeverSent)
{
    // Shortens the time an operation may wait, so that giving up happens within the test; it is
    // set before the operations are handed over.
    env.setKey("DaemonCoreOperationTimeout", "0.2");
    writeLoginDetails();
    link();
    daemon.stop();
    ASSERT_TRUE(waitForCondition([this] { return controller.daemonRestarted(); }));
    recorded.backup->setMBackupRunning(true);
    recorded.local->setMBackupRunning(true);
    // Accepted: it waits for the link.
    EXPECT_TRUE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(0, 0, 0)));
    EXPECT_TRUE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(1, 8, 3)));
    // The local operation was handed over last, so its report comes after the one for the backup,
    // and both are in by now.
    ASSERT_TRUE(waitForCondition([this] { return recorded.count("local.didFailToSendCoreOperation") == 1; }));
    // Each view is told of its own operation, in the order they were given up.
    EXPECT_EQ(recorded.steps.filter("didFailToSendCoreOperation"),
              (QStringList{"backup.didFailToSendCoreOperation", "local.didFailToSendCoreOperation"}));
    ASSERT_EQ(recorded.notSent.size(), 2);
    EXPECT_EQ(recorded.notSent.at(0).value("operationDetailedType").toInt(), 0);
    // Action 3 is the stop of the local backup. A stop that did not go out changes nothing about
    // the backup, so that view must still show it as running.
    EXPECT_EQ(recorded.notSent.at(1).value("actionType").toInt(), 3);
    // Back to idle, saying why; a local backup whose stop was not sent goes on.
    EXPECT_FALSE(recorded.backup->mBackupRunning());
    EXPECT_TRUE(recorded.local->mBackupRunning());
    EXPECT_TRUE(recorded.backup->statusMessage().contains("did not respond"));
    // What has been given up also leaves the queue; otherwise the reconnect below would deliver
    // it.
    EXPECT_EQ(controller.daemonMessagesWaiting(), 0);

    // The daemon comes back: what was reported as not sent stays unsent.
    ASSERT_TRUE(daemon.restart());
    // The first message after the restart is the ping. The marker then shows that no operation
    // follows it.
    ASSERT_TRUE(daemon.waitForMessages(1));
    controller.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_TRUE(daemon.receivedOfType("clientCoreOperation").isEmpty());
    EXPECT_EQ(daemon.receivedOfType("PingMessage").size(), 1);
}

// The fields are kept as JSON text so that forms such as 1e300, 0.5 and "0" reach the parser
// exactly as a daemon could send them.
struct UnusableNumberCase {
    const char *name;
    const char *fields;  // JSON members after "type" and "userName"
};

// Numbers have to be whole and in range: 0 to 3 for type and start type, 0 or 1 for the version
// type. Simply converting them would hide the fault: 0.5 cut to 0 would pass as an online backup,
// and true would turn into kind 1.
TEST_F(LinkedControllerTest, ProgressWithNumbersThatAreNotWholeOrOutOfRangeIsRefused)
{
    const QList<UnusableNumberCase> cases{
        {"huge kind", R"("operationType":0,"operationDetailedType":1e300,"operationStartType":0)"},
        {"fractional kind", R"("operationType":0,"operationDetailedType":0.5,"operationStartType":0)"},
        {"kind as text", R"("operationType":0,"operationDetailedType":"0","operationStartType":0)"},
        {"kind as true", R"("operationType":0,"operationDetailedType":true,"operationStartType":0)"},
        {"huge type", R"("operationType":1e300,"operationDetailedType":0,"operationStartType":0)"},
        {"type above 3", R"("operationType":4,"operationDetailedType":0,"operationStartType":0)"},
        {"negative type", R"("operationType":-1,"operationDetailedType":8,"operationStartType":0)"},
        {"huge start type", R"("operationType":0,"operationDetailedType":1,"operationStartType":1e300)"},
        {"start type above 3", R"("operationType":0,"operationDetailedType":1,"operationStartType":4)"},
        {"start type as text", R"("operationType":0,"operationDetailedType":1,"operationStartType":"1")"},
        {"huge version type", R"("operationType":2,"operationDetailedType":6,"operationStartType":0,)"
                              R"("operationData":{"versionRestoreType":1e300})"},
        {"version type 2", R"("operationType":2,"operationDetailedType":6,"operationStartType":0,)"
                           R"("operationData":{"versionRestoreType":2})"},
        {"fractional version type", R"("operationType":3,"operationDetailedType":7,"operationStartType":0,)"
                                    R"("operationData":{"versionRestoreType":0.5})"},
    };
    link();
    for (const UnusableNumberCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The surrounding members are valid, so a refusal can be put down to the fields of the
        // case alone.
        daemon.sendRaw(DaemonStandIn::frame(
            QByteArray(R"({"type":"operationProgress","userName":"alice","progressType":0,)") + c.fields + "}"));
    }
    // A whole number written with a fraction is still that number.
    daemon.sendRaw(DaemonStandIn::frame(QByteArray(
        R"({"type":"operationProgress","userName":"alice","progressType":0,)"
        R"("operationType":1.0,"operationDetailedType":8.0,"operationStartType":0})")));
    // This message was sent last and doubles as the marker: when it arrives, the refused ones
    // before it have been handled.
    ASSERT_TRUE(waitForCondition([this] { return recorded.progressTo("local").size() == 1; }));
    EXPECT_TRUE(recorded.progressTo("backup").isEmpty());
    EXPECT_TRUE(recorded.progressTo("remote").isEmpty());
    EXPECT_TRUE(recorded.progressTo("remote", "didReceiveOperationProgressForVersion").isEmpty());
    // Some refused cases carry the network drive kind with an unusable start type; they must not
    // launch the monitor either.
    EXPECT_EQ(recorded.monitorLaunches, 0);
    EXPECT_EQ(controller.currentProcess(), QStringList{"LocalBackupOp"});
}

// In this mode an operation gets a fresh connection. Messages still waiting on the old one have to
// move along, neither lost nor sent twice.
TEST_F(LinkedControllerTest, ThinClientSendsEachCoreOperationOnANewConnectionWithNothingLost)
{
    writeLoginDetails();
    link();
    // Switched on after link(), so there is already a connection for the first operation to
    // replace.
    controller.setIsThinClient(true);
    // Waiting behind the core operation when its new socket replaces the old one.
    controller.sendDataTag({{"type", "BackupSetChanged"}, {"data", QVariantMap{}}}, 0);
    EXPECT_TRUE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(0, 0, 0)));
    EXPECT_TRUE(controller.sendDataToDaemonForCoreOperationWithDetails(operation(0, 0, 3)));
    // Waits for the operations by type, because the pings of the new connections would make a
    // plain message count unclear.
    ASSERT_TRUE(waitForCondition([this] { return daemon.receivedOfType("clientCoreOperation").size() == 2; }));
    const QList<QVariantMap> operations = daemon.receivedOfType("clientCoreOperation");
    EXPECT_EQ(operations.at(0).value("data").toMap().value("actionType").toInt(), 0);
    EXPECT_EQ(operations.at(1).value("data").toMap().value("actionType").toInt(), 3);
    // Exactly one: zero would mean it was lost with the old socket, two that it was sent on both.
    EXPECT_EQ(daemon.receivedOfType("BackupSetChanged").size(), 1);
    EXPECT_GE(daemon.connectionCount(), 2);
    // The last connection carried them all, after its ping: the message the
    // replaced socket had not handed on came along.
    QStringList lastConnection;
    // Each connection opens with a ping, so emptying the list at every ping leaves just what came
    // over the last one. For ping, ping, BackupSetChanged and two operations, the list ends with
    // the final three.
    for (const QVariantMap &message : daemon.received()) {
        if (message.value("type") == "PingMessage")
            lastConnection.clear();
        else
            lastConnection.append(message.value("type").toString());
    }
    EXPECT_EQ(lastConnection, (QStringList{"BackupSetChanged", "clientCoreOperation", "clientCoreOperation"}));
    EXPECT_EQ(recorded.count("backup.didFailToSendCoreOperation"), 0);
}
