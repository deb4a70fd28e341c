// Typed daemon messages: each type reaches the views it names, other
// accounts and short messages are refused, and the web-management pushes
// change the account's files as they should.

#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "DaemonStandIn.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"
#include "account/DeviceFiles.h"
#include "account/OVDeviceController.h"
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backupset/BackupsetViewController.h"
#include "ui/ProgressViewController.h"
#include "backupset/ExcludeViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "session/DaemonText.h"
#include "session/OlderProgress.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"
#include "storage/utility/DeviceIdentifier.h"
#include "sync/SyncViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Every step the dispatcher takes toward the views and neighbours, in order,
// as "view.member[:argument]" (the scheduler's as its form operations name
// them), "alert:" and the question, "monitor".
QStringList gCalls;

// Appends to a file-wide list, so that lambdas without captures can record too. Whoever compares
// the list has to clear it first, as receive does.
void note(const QString &call)
{
    gCalls << call;
}

// The real scheduler; the editor's operations it is asked for are noted.
SchedulerController *recordingScheduler()
{
    auto *scheduler = new SchedulerController;
    // The scheduler is its own connection context, so the connection ends with it. Operations
    // other than these two are dropped without a note, which keeps the expected lists short.
    QObject::connect(scheduler, &SchedulerController::formOperation, scheduler, [](const QString &name) {
        if (name == QLatin1String("lockSchedulerDetails"))
            note("scheduler.lock");
        else if (name == QLatin1String("setSchedulerUIOnSelectionChange"))
            note("scheduler.ui");
    });
    return scheduler;
}

// The real main controller and views; its steps, questions (declined) and
// monitor starts recorded.
struct Controller {
    OVMainController main;
    // This view and the next are kept as pointers because tests reach into them after the
    // constructor has handed them to main.
    LoginViewController *login = new LoginViewController;
    RemoteViewController *remote = new RemoteViewController;
    QuestionClicks clicks{QuestionClicks::declining()};
    // Declared after main and therefore destroyed before it, which ends the stepTaken connection
    // before the controller is torn down.
    QObject context;
    Controller()
    {
        main.setMBackupViewController(new BackupViewController);
        main.setMLocalBackupViewController(new LocalBackupViewController);
        main.setMRemoteViewController(remote);
        main.setSchedulerController(recordingScheduler());
        main.setSettingsViewController(new SettingsViewController);
        main.setMExcludeViewController(new ExcludeViewController);
        main.setMLoginViewController(login);
        main.setSyncController(new SyncViewController);
        main.setMTabViewController(new OVTabViewController);
        main.setLoggedInprofileName(QStringLiteral("tester"));
        // Connected only once the views are in place, so steps main takes while being wired are
        // not recorded. Notes the scheduler makes during that time are dropped by the clear in
        // SetUp.
        QObject::connect(&main, &OVMainController::stepTaken, &context, [](const QString &step) { note(step); });
        // The text is noted before it is answered, so a question shows in the expected lists as
        // "alert:" followed by its exact message. The title and the buttons are not recorded.
        main.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            note("alert:" + message);
            return clicks.answer(message, buttons);
        };
        main.neighbours.startMonitor = [] {
            // Returning true reports a started monitor without any process being run.
            note("monitor");
            return true;
        };
    }
    // Lets a test write controller->x for main's members, while controller.login and
    // controller.remote reach the pointers kept here.
    OVMainController *operator->() { return &main; }
};

// A null operation or marker leaves its key out of the message, while an empty but non-null text
// would still be inserted. The default marker is null, and progress("alice", QString()) is thus a
// message without a job name.
QVariantMap progress(const QString &user, const QString &operation, const QString &marker = QString())
{
    QVariantMap m{{QStringLiteral("type"), QStringLiteral("Progress")},
                  {QStringLiteral("data"), QVariantMap{{QStringLiteral("done"), 1}}},
                  {QStringLiteral("State"), QStringLiteral("s1")},
                  {QStringLiteral("UserName"), user}};
    if (!operation.isNull())
        m.insert(QStringLiteral("operation"), operation);
    if (!marker.isNull())
        m.insert(QStringLiteral("destination"), marker);
    return m;
}

// The outer type is the same for all these pushes; what is pushed stands one level down in data,
// under "ChannelType" or "PropChannelType".
QVariantMap remoteManage(const QVariantMap &data)
{
    return {{QStringLiteral("type"), QStringLiteral("RemoteManage")}, {QStringLiteral("data"), data}};
}

// Signs in "alice" as an account without deduplication and hands messages straight to the
// controller, with no socket between. The shared user, the file manager's account name, the
// deduplication flag and gCalls outlive a single test, so SetUp sets each of them again and a new
// test must not rely on what an earlier one left.
class TypedMessagesTest : public ::testing::Test {
protected:
    // Runs after env and controller have been built, so the clear also drops whatever their
    // construction noted. The account is set both on the shared user and on the file manager that
    // appFile asks for paths.
    void SetUp() override
    {
        gCalls.clear();
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        HCUtility::setUserTypeWithDedupState(false);
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setUserName(QString());
    }

    // Delivers the message in a direct call, then runs the event loop until no alert is waiting,
    // so the list also holds questions asked after the handling. If the wait times out the test is
    // marked failed, but the steps so far are still returned. The result is a copy and survives
    // the clear of the next call.
    QStringList receive(const QVariantMap &object)
    {
        gCalls.clear();
        controller->didReceiveIPCMessage(DaemonMessage(object));
        // Alerts are shown once the message has been handled.
        EXPECT_TRUE(waitForCondition([this] { return controller->daemonAlertsWaiting() == 0; }));
        return gCalls;
    }

    static QString appFile(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }

    // The restore view's online devices as a deduplicated account's device
    // check reads them from the utility: "dev-a" and "dev-b", this computer
    // being "dev-b". Later utility runs print nothing.
    void listDevices(ZarnStandIn &zarn)
    {
        // The flag is still on when this helper returns; a test that needs the other state has to
        // set it itself.
        HCUtility::setUserTypeWithDedupState(true);
        // The id equals the uid in the "dev-b" line below and differs from MID-9 of "dev-a", which
        // is how "dev-b" becomes this computer.
        ASSERT_TRUE(platform::PropertyList::write(HCLocalizedString(QStringLiteral("RootMachineInfoPath")),
                                                  QVariantMap{{QStringLiteral("machineId"), QStringLiteral("MID-1")}}));
        ASSERT_TRUE(DeviceFiles().writeDeviceInfoToUserFile(
            {{"device_id", DeviceIdentifier::wrap("dev-b")}, {"server_root", "root-dev-b"}}));
        // %1 stands in two places, and the three-argument arg fills them all in one pass: "dev-a"
        // gives the id dev-a and the server root root-dev-a.
        const auto line = [](const char *id, const char *nick, const char *uid) {
            return QStringLiteral("<device device_id=\"%1\" nick_name=\"%2\" bucket_type=\"D\" server_root=\"root-%1\" "
                                  "uid=\"%3\" os=\"Linux\" ip=\"10.0.0.9\" bucket_ctime=\"1700000000\" />\n")
                .arg(QLatin1String(id), QLatin1String(nick), QLatin1String(uid))
                .toUtf8();
        };
        zarn.script({ZarnStandIn::Run::printing({line("dev-a", "Studio", "MID-9"), line("dev-b", "Desk", "MID-1")}),
                     ZarnStandIn::Run::printing({})});
        controller.remote->checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        // The check runs on after the call above returns, so the list is complete only after this
        // wait. A failed ASSERT leaves only this helper; the calling test would go on with an
        // incomplete list.
        ASSERT_TRUE(waitForCondition([this] { return !controller.remote->deviceController()->isCheckRunning(); }));
        // The positions matter to the callers: "dev-a" is index 0 and "dev-b" index 1, and the ids
        // are held in wrapped form.
        ASSERT_EQ(controller.remote->onlineDeviceList(),
                  (QVariantList{QVariantList{DeviceIdentifier::wrap("dev-a"), "Studio"},
                                QVariantList{DeviceIdentifier::wrap("dev-b"), "Desk"}}));
    }

    // Declared before controller, so it is built first and destroyed last, and the controller
    // lives wholly inside the test environment.
    TestEnvironment env;
    Controller controller;
};

// Sends all the messages through one controller, so the order of the cases counts: view state left
// by one case is still there for the next. Inserting or moving a case can change what a later one
// records.
TEST_F(TypedMessagesTest, EachTypeReachesItsViews)
{
    ZarnStandIn zarn(env);
    listDevices(zarn);
    // The message has to carry the wrapped id, since the device list holds wrapped ids. "dev-b" is
    // then found at index 1, while the unknown "dev-x" falls back to index 0.
    const QString devB = DeviceIdentifier::wrap("dev-b");
    const QString replaced = QStringLiteral("login.resetLoginWindowIfComputerIsAdopted:You have been logged out as "
                                            "this computer has been replaced by another computer.");
    struct Case {
        const char *name;
        QVariantMap message;
        bool dedup;
        QStringList expected;
    };
    // The lists are compared whole, so they check the order of the steps and that no further one
    // was taken; an empty list means the message caused no recorded step. Job names starting with
    // "Int" set the interactive state to 1 and "SchOnlineBackup" sets it to 0. The lock update for
    // "bck" takes three steps, and "AllTabs" takes the same three followed by four more.
    const QList<Case> cases{
        {"interactive backup on a network drive", progress("alice", "IntBackup", "IntNetworkDriveBackup"), false,
         {"backup.setProgressValueWithJobType:IntBackup", "backup.setMInteractiveOperation:1",
          "backup.setIsNetworkDriveBackup", "backup.didreceiveProgressMessage:s1"}},
        {"scheduled online backup launches the monitor", progress("alice", "SchOnlineBackup"), false,
         {"monitor", "backup.setProgressValueWithJobType:SchOnlineBackup", "backup.setMInteractiveOperation:0",
          "backup.didreceiveProgressMessage:s1"}},
        {"local backup", progress("alice", "IntLocalBackup"), false,
         {"local.setProgressValueWithJobType:IntLocalBackup", "local.setMInteractiveOperation:1",
          "local.didreceiveProgressMessage:s1"}},
        {"restore", progress("alice", "SchRestore"), false, {"remote.didreceiveProgressMessage:s1"}},
        {"unknown job", progress("alice", "Mystery"), false, {}},
        {"another account", progress("bob", "IntBackup"), false, {}},
        {"too short", progress("alice", QString()), false, {}},
        // After the scheduled restore above the view is not interactive: a
        // run it shows brings the scheduler's next run up, which locks it.
        {"version restore starts",
         {{"type", "versionRestore"}, {"data", 0}, {"State", "x"}, {"UserName", "alice"},
          {"operation", "versionWillStart"}, {"destination", "/restore/here"}},
         false, {"remote.willStartVersionRestore:/restore/here", "scheduler.lock"}},
        {"version restore finishes",
         {{"type", "versionRestore"}, {"data", 0}, {"State", "x"}, {"UserName", "alice"},
          {"operation", "versionDidFinish"}, {"destination", "/d"}, {"profile", "yes"}},
         false, {"remote.didFinishVersionRestore:/d,yes"}},
        {"adopted elsewhere, another account", {{"type", "logoutOnAdopt"}, {"data", QVariantMap{{"UserName", "bob"}}}},
         false, {}},
        {"adopted elsewhere", {{"type", "logoutOnAdopt"}, {"data", QVariantMap{{"UserName", "alice"}}}}, false,
         {"login.DisconnectAccount", replaced}},
        {"sync stops", {{"type", "StopSyncOnLogout"}, {"data", QVariantMap{{"UserName", "alice"}}}}, false,
         {"sync.setSyncStatus"}},
        {"archive fetch while no cleanup runs",
         {{"type", "archiveCleanup"}, {"data", QVariantMap{{"state", "FetchComplete"}}}}, false, {}},
        {"scheduler update", {{"type", "SchedulerViewUpdate"}}, false, {"scheduler.ui", "scheduler.lock"}},
        {"database recreated",
         {{"type", "ArchiveCleanupDBRecreationComplete"}, {"data", QVariantMap{{"isSuccessFull", true}}}}, false,
         {"alert:Archive cleanup DB Recreation complete."}},
        {"backup restarts", {{"type", "BackupWillRestart"}}, false, {"alert:Backup is about to restart.Try later."}},
        {"locks of the backup sets", remoteManage({{"ChannelType", "UpdateLockDetails"}, {"tabType", "bck"}}), false,
         {"checkFoBackupsetLock", "backup.checkFoOnlineBackupsetLock", "local.checkFoLocalBackupsetLock"}},
        {"every lock", remoteManage({{"ChannelType", "UpdateLockDetails"}, {"tabType", "AllTabs"}}), false,
         {"checkFoBackupsetLock", "backup.checkFoOnlineBackupsetLock", "local.checkFoLocalBackupsetLock",
          "scheduler.lock", "settings.lockDetails", "exclude.lockExcludeDetails",
          "settings.updatePeriodicCleanupLock"}},
        {"unknown lock", remoteManage({{"ChannelType", "UpdateLockDetails"}, {"tabType", "zzz"}}), false, {}},
        {"restore tree, unknown device",
         remoteManage({{"ChannelType", "RefreshRestoreTreeView"}, {"device_id", "dev-x"}}), true,
         {"remote.setOnlineSelectedIndex:0", "remote.refresh:"}},
        {"restore tree, known device",
         remoteManage({{"ChannelType", "RefreshRestoreTreeView"}, {"device_id", devB}}), true,
         {"remote.setOnlineSelectedIndex:1", "remote.refresh:"}},
        {"restore tree, not deduplicated",
         remoteManage({{"ChannelType", "RefreshRestoreTreeView"}, {"device_id", devB}}), false,
         {"remote.refresh:"}},
        {"online set pushed", remoteManage({{"ChannelType", "OnlineBackupSet"}}), false,
         {"backup.refreshFileSystemTree", "checkFoBackupsetLock", "backup.checkFoOnlineBackupsetLock",
          "local.checkFoLocalBackupsetLock"}},
        {"unknown type", {{"type", "Nonsense"}}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the job of the previous case. A progress message for a job that is already
        // current skips the preparing steps, and the expected lists here include them.
        controller->setCurrentProcess({});
        // Set for each case because the same message can act differently: the restore tree push
        // for "dev-b" selects index 1 and refreshes with the flag on, but only refreshes with it
        // off.
        HCUtility::setUserTypeWithDedupState(c.dedup);
        EXPECT_EQ(receive(c.message), c.expected);
    }
}

// Starts from one valid message and spoils it key by key, so a refusal can be put down to that
// key. A refused message must cause no step in the views and leave a trace naming the key and the
// reason.
TEST_F(TypedMessagesTest, ProgressIsReadByKeyAndRefusedWithoutItsKeys)
{
    // The refusals are read back from the trace, so its folder has to be there before the first
    // message is sent.
    ServiceTestFiles::prepareTraceFolder();
    // Both helpers take the message by value and return the altered copy, so backup stays valid
    // for the next case and the calls can be nested.
    const auto with = [](QVariantMap message, const char *key, const QVariant &value) {
        message.insert(QLatin1String(key), value);
        return message;
    };
    const auto without = [](QVariantMap message, const char *key) {
        message.remove(QLatin1String(key));
        return message;
    };
    const QVariantMap backup = progress("alice", "IntBackup");
    struct Case {
        const char *name;
        QVariantMap message;
        QStringList expected;
        QString traced;
    };
    // Keys are read by name and not by position: a "profile" holding "IntBackup" does not stand in
    // for a missing "operation". The network drive marker, however, is also accepted under
    // "newOperation".
    const QList<Case> cases{
        {"marker under a later key", with(backup, "newOperation", "IntNetworkDriveBackup"),
         {"backup.setProgressValueWithJobType:IntBackup", "backup.setMInteractiveOperation:1",
          "backup.setIsNetworkDriveBackup", "backup.didreceiveProgressMessage:s1"},
         {}},
        {"no job name: the profile is no job name", with(without(backup, "operation"), "profile", "IntBackup"), {},
         "\"operation\" is missing"},
        {"no state", without(backup, "State"), {}, "\"State\" is missing"},
        {"no data", without(backup, "data"), {}, "\"data\" is missing"},
        {"state not a text", with(backup, "State", 5), {}, "\"State\" is not a text"},
        {"account not a text", with(backup, "UserName", QVariantList{"alice"}), {}, "\"UserName\" is not a text"},
        {"marker not a text", with(backup, "destination", QVariantMap{{"a", 1}}), {},
         "\"destination\" is not a text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller->setCurrentProcess({});
        EXPECT_EQ(receive(c.message), c.expected);
        if (!c.traced.isEmpty()) {
            // The trace is searched as a whole and may still hold lines of earlier cases. The
            // check tells the cases apart because each expected reason is different, so a new case
            // needs a reason of its own.
            EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Refusing daemon message Progress: " + c.traced));
        }
    }
}

TEST_F(TypedMessagesTest, ProgressTextsAreCappedWhereTheMessageIsRead)
{
    // The name is 12 + 5,000,000 + 4 characters long, with a start and an end that can be told
    // from the filler, so the checks below can see that the cut fell in the middle.
    const QString name = QStringLiteral("/home/alice/") + QString(5'000'000, QLatin1Char('x')) + QStringLiteral(".txt");
    QVariantMap message = progress("alice", "IntBackup");
    message.insert("data", QVariantMap{{"progressData", QVariantMap{{"filename", name}, {"filesize", "1 KB"}}}});
    message.insert("State", QString(100'000, QLatin1Char('s')));
    // The view is handed the state cut, and the data as the reader gives it.
    const QString handed = QStringLiteral("backup.didreceiveProgressMessage:");
    // Keeps only the step that carries the state; the preparing steps of a new job come in the
    // same list.
    const QStringList handedOver = receive(message).filter(handed);
    ASSERT_EQ(handedOver.size(), 1);
    // The recorded step shows the state but not the data, so the same message is read a second
    // time here to look at the data. The last check ties the two together: the state the view was
    // given equals the state this reading gives.
    const std::optional<OlderProgress> read = OlderProgress::read(DaemonMessage(message));
    ASSERT_TRUE(read);
    const QVariantMap data = read->data.toMap().value("progressData").toMap();
    const QString shown = data.value("filename").toString();
    EXPECT_LE(shown.size(), DaemonText::kMaxLength);
    EXPECT_TRUE(shown.startsWith("/home/alice/"));
    EXPECT_TRUE(shown.endsWith(".txt"));
    EXPECT_EQ(data.value("filesize").toString(), "1 KB");
    EXPECT_LE(read->state.toString().size(), DaemonText::kMaxLength);
    EXPECT_EQ(handedOver.first(), handed + read->state.toString());
}

TEST(DaemonText, ProgressPanelShowsACutFileName)
{
    TestEnvironment env;
    OVMainController main;
    auto *view = new BackupViewController;
    auto *panel = new ProgressViewController;
    main.setMBackupViewController(view);
    // The view becomes the panel's parent, so Qt deletes the panel together with it.
    panel->setParent(view);
    view->setProgressViewController(panel);
    const QString name = QStringLiteral("/home/alice/") + QString(4'000'000, QLatin1Char('x')) + QStringLiteral(".txt");
    const QVariantMap progressData{{"filename", name}, {"filesize", "1 KB"}, {"tansferMode", "Uploading"}};
    // Calls the view directly, past the reader that caps message texts, so the name arrives at its
    // full length and the shortening seen below is the panel's own.
    view->didReceiveOperationProgress({{"progressType", OVMainController::ProgressData},
                                       {"operationData", QVariantMap{{"progressData", progressData}}}});
    const QString shown = panel->mFilePath()->text();
    // The 32 characters leave room for what the label adds round the name, such as the two spaces
    // and "(1 KB)" at its end.
    EXPECT_LE(shown.size(), DaemonText::kShownLength + 32);
    EXPECT_TRUE(shown.contains(QStringLiteral("/home/alice/")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".txt  (1 KB)")));
}

TEST(DaemonText, CutsInTheMiddleKeepingBothEnds)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x93\x81"); // one character, two UTF-16 units
    struct Case {
        const char *name;
        QString text;
        int maxLength;
        QString expected;
    };
    // One unit goes to the ellipsis and the rest is shared, the start taking the odd one. A limit
    // of 5 leaves 2 and 2: "ab", ellipsis, "gh". A limit of 6 leaves 3 and 2; where the last 2
    // units would begin inside a pair, only "h" is kept, and where the first 3 would end inside
    // one, only "ab" is, so the result has 5 units.
    const QList<Case> cases{
        {"short", "abc", 5, "abc"},
        {"exactly the length", "abcde", 5, "abcde"},
        {"longer", "abcdefgh", 5, QString::fromUtf8("ab\u2026gh")},
        {"no room", "abc", 0, ""},
        {"a pair at the end is not split", "a" + pair + "bcdefg" + pair + "h", 6,
         "a" + pair + QString::fromUtf8("\u2026h")},
        {"a pair at the start is not split", "ab" + pair + "cdefgh", 6, QString::fromUtf8("ab\u2026gh")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = DaemonText::elided(c.text, c.maxLength);
        EXPECT_EQ(cut, c.expected);
        // An upper bound and not an equality, because leaving out half a pair makes the result one
        // unit shorter than the limit. The size counts UTF-16 units, not characters.
        EXPECT_LE(cut.size(), std::max(c.maxLength, 0));
    }
}

TEST_F(TypedMessagesTest, SecondProgressOfAJobRoutesWithoutPreparingAgain)
{
    // The result is dropped on purpose: this call only makes "IntBackup" the current job.
    receive(progress("alice", "IntBackup", "IntNetworkDriveBackup"));
    // The job type and the interactive state are not set a second time, but the network drive
    // marker is passed on again along with the progress.
    EXPECT_EQ(receive(progress("alice", "IntBackup", "IntNetworkDriveBackup")),
              (QStringList{"backup.setIsNetworkDriveBackup", "backup.didreceiveProgressMessage:s1"}));
    EXPECT_EQ(controller->currentProcess(), QStringList{"IntBackup"});
}

TEST_F(TypedMessagesTest, AccountOrdersAreIgnoredWhileSignedOut)
{
    // Only the login view's state changes and "alice" stays the shared user, so the refusals below
    // come from being signed out and not from a foreign account.
    controller.login->setIsDisconnected(true);
    EXPECT_TRUE(receive(progress("alice", "IntBackup")).isEmpty());
    EXPECT_TRUE(receive({{"type", "logoutOnAdopt"}, {"data", QVariantMap{{"UserName", "alice"}}}}).isEmpty());
    EXPECT_TRUE(receive({{"type", "logoutOnMachineDelete"}, {"data", QVariantMap{{"UserName", "alice"}}}}).isEmpty());
    // Sync is stopped whatever the sign-in state.
    EXPECT_EQ(receive({{"type", "StopSyncOnLogout"}, {"data", QVariantMap{{"UserName", "alice"}}}}),
              QStringList{"sync.setSyncStatus"});
}

TEST_F(TypedMessagesTest, PushedLocalSetReplacesTheSetOnlyWhenTheTemporaryExists)
{
    const QString set = appFile(22);
    const QString temporary = appFile(23);
    QDir().mkpath(QFileInfo(set).absolutePath());
    const QVariantList mine{QStringLiteral("/home/alice/Documents")};
    const QVariantList pushed{QStringLiteral("/home/alice/Pictures")};

    // Without a temporary, a push under either key must leave the user's own set as it was, not
    // empty it.
    for (const char *channelKey : {"ChannelType", "PropChannelType"}) {
        SCOPED_TRACE(channelKey);
        ASSERT_TRUE(platform::PropertyList::write(set, mine));
        QFile::remove(temporary);
        receive(remoteManage({{channelKey, "LocalBackupSet"}}));
        EXPECT_EQ(platform::PropertyList::read(set).toList(), mine);
    }

    ASSERT_TRUE(platform::PropertyList::write(temporary, pushed));
    // Now the temporary's content takes the place of the set and the temporary is gone afterwards.
    // The same message sent again would find nothing to apply, as in the loop above.
    receive(remoteManage({{"ChannelType", "LocalBackupSet"}}));
    EXPECT_EQ(platform::PropertyList::read(set).toList(), pushed);
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST_F(TypedMessagesTest, APropagatedLocalSetIsShownAsItIsWrittenBack)
{
    LocalBackupViewController *local = controller->mLocalBackupViewController();
    local->localTreeViewController();
    const QString mine = env.root() + QStringLiteral("/Documents");
    const QString pushed = env.root() + QStringLiteral("/Pictures");
    // Both paths are real folders, so a missing folder cannot be the reason why one of them is
    // absent from the set at the end.
    QDir().mkpath(mine);
    QDir().mkpath(pushed);
    QDir().mkpath(QFileInfo(appFile(22)).absolutePath());
    QDir().mkpath(QFileInfo(appFile(86)).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(appFile(86), QVariantMap{{mine, "1 KB"}, {pushed, "2 KB"}}));
    ASSERT_TRUE(platform::PropertyList::write(appFile(22), QVariantList{mine}));
    ASSERT_TRUE(platform::PropertyList::write(appFile(23), QVariantList{pushed}));

    // Under "PropChannelType" the temporary is not taken over, unlike under "ChannelType": file 23
    // holds the other folder, yet the set in file 22 keeps its content.
    receive(remoteManage({{"PropChannelType", "LocalBackupSet"}}));
    EXPECT_EQ(platform::PropertyList::read(appFile(22)).toList(), QVariantList{mine});
    // The file and the view are checked separately, since the file could be right while the view
    // still shows what it held before.
    EXPECT_EQ(local->localBackupSetArray(), QStringList{mine});
}

// The tree's refresh writes the set it holds (here with a path of the
// network-drive set); the set's table shows the pushed set, written back
// before the table reads it.
TEST_F(TypedMessagesTest, APropagatedOnlineSetIsShownAsItIsWrittenBack)
{
    auto *table = new BackupsetViewController;
    controller->setMBackupsetViewController(table);
    // The table and the trees have to be in place before the push, because the order of the tree's
    // write, the write-back and the table's reading is what is tested.
    controller->mBackupViewController()->loadTreeControllers();
    const QString pushed = env.root() + QStringLiteral("/Documents");
    const QString drive = env.root() + QStringLiteral("/Drive");
    QDir().mkpath(pushed);
    QDir().mkpath(drive);
    QDir().mkpath(QFileInfo(appFile(20)).absolutePath());
    QDir().mkpath(QFileInfo(appFile(80)).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(appFile(80), QVariantMap{{"/home/alice/Old", "1 KB"}}));
    ASSERT_TRUE(platform::PropertyList::write(appFile(20), QVariantList{pushed}));
    // This path must turn up neither in file 20 nor in the table; it would if the tree's own write
    // were the last one or the table read too early.
    ASSERT_TRUE(platform::PropertyList::write(appFile(21), QVariantList{drive}));

    receive(remoteManage({{"PropChannelType", "OnlineBackupSet"}}));
    EXPECT_EQ(platform::PropertyList::read(appFile(20)).toList(), QVariantList{pushed});
    QStringList shown;
    for (const FileSystemNode &row : table->backupSet())
        shown << row.fullPath();
    EXPECT_EQ(shown, QStringList{pushed});
}

TEST_F(TypedMessagesTest, PushedSetsRefreshTheirSizeLists)
{
    controller->mBackupViewController()->loadTreeControllers();
    controller->mLocalBackupViewController()->localTreeViewController();
    struct Case {
        const char *channel;
        int set;
        int sizes;
    };
    // Pairs each channel with the file of its set and the file of that set's sizes: 20 with 80 and
    // 22 with 86.
    const Case cases[] = {{"OnlineBackupSet", 20, 80}, {"LocalBackupSet", 22, 86}};
    const QVariantList pushed{QStringLiteral("/home/alice/Documents"), QStringLiteral("/home/alice/Music")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        QDir().mkpath(QFileInfo(appFile(c.set)).absolutePath());
        QDir().mkpath(QFileInfo(appFile(c.sizes)).absolutePath());
        // "/home/alice/Old" is not in the pushed set, so its absence afterwards shows that the
        // size list was rebuilt and not only added to.
        ASSERT_TRUE(platform::PropertyList::write(appFile(c.sizes), QVariantMap{{"/home/alice/Old", "1 KB"}}));
        ASSERT_TRUE(platform::PropertyList::write(appFile(c.set), pushed));
        receive(remoteManage({{"PropChannelType", c.channel}}));
        EXPECT_EQ(platform::PropertyList::read(appFile(c.set)).toList(), pushed);
        // Only the paths are compared, not the sizes, because this test creates none of the
        // folders. The map lists its keys in sorted order, so the expected paths have to be sorted
        // as well.
        EXPECT_EQ(platform::PropertyList::readDictionary(appFile(c.sizes)).keys(),
                  (QStringList{"/home/alice/Documents", "/home/alice/Music"}));
    }
}

TEST_F(TypedMessagesTest, PushedSettingsKeepTheLanguageAndAskForTheComputerName)
{
    QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("fr")});
    const QString defaults = OVMainController::settingsDefaultsPath();
    QDir().mkpath(QFileInfo(defaults).absolutePath());
    // The pushed defaults hold "RetainLogs" but no language, so replacing the stored settings
    // wholesale would lose the "fr" set above.
    ASSERT_TRUE(platform::PropertyList::write(defaults, QVariantMap{{QStringLiteral("RetainLogs"), true}}));
    // The computer name is stored one level down, under the account's name, so the entry has to be
    // keyed "alice" to reach the settings pane.
    ASSERT_TRUE(platform::PropertyList::write(
        appFile(25), QVariantMap{{QStringLiteral("alice"), QVariantMap{{QStringLiteral("MultipleMacFolderName"), QStringLiteral("Desk")}}}}));

    const QStringList calls = receive(remoteManage({{"ChannelType", "Settings"}}));
    // The pane's load shows the stored name, so a push that leaves it as it
    // is asks the service for nothing.
    EXPECT_FALSE(calls.contains(QStringLiteral("settings.updateMPCName")));
    EXPECT_EQ(controller->settingsViewController()->mpcNameText()->text(), QStringLiteral("Desk"));
    QSettings settings;
    EXPECT_TRUE(settings.value(QStringLiteral("RetainLogs")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("fr")});

    // Writing the stored name into the field again is no change either, so the second push must
    // not ask for an update.
    controller->settingsViewController()->mpcNameText()->setText(QStringLiteral("Desk"));
    EXPECT_FALSE(
        receive(remoteManage({{"ChannelType", "Settings"}})).contains(QStringLiteral("settings.updateMPCName")));
}

TEST_F(TypedMessagesTest, ComputerDeletedTellsTheDaemonOnlyWhenItDidNotGiveTheOrder)
{
    DaemonStandIn daemon;
    ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
    controller->connectToDaemon();
    // Connecting sends a message of its own. It is waited for and dropped, so that the count
    // further down starts from zero.
    ASSERT_TRUE(daemon.waitForMessages(1));
    daemon.clearReceived();

    gCalls.clear();
    // Sent over the connection and not through receive, because what matters here is whether
    // anything goes back to the daemon.
    daemon.send({{"type", "logoutOnMachineDelete"}, {"data", QVariantMap{{"UserName", "alice"}}}});
    // This is the last step expected, so once it is there the whole list can be compared.
    ASSERT_TRUE(waitForCondition([] { return gCalls.contains(QStringLiteral("sync.setSyncStatus")); }));
    EXPECT_EQ(gCalls, (QStringList{"backup.detachFileSystemTree", "login.DisconnectAccount",
                                   "login.resetLoginWindowIfComputerIsAdopted:You have been logged out as this "
                                   "computer has been deleted",
                                   "backup.initializeFileSystemTree", "sync.setSyncStatus"}));

    // The same logout, this time started by the application itself. The received messages are not
    // cleared in between, so an answer to the daemon's own order would show here as a wrong first
    // message or a third one.
    controller->performLogoutOnComputerDelete();
    ASSERT_TRUE(daemon.waitForMessages(2));
    const QList<QVariantMap> sent = daemon.received();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).value("type").toString(), QStringLiteral("StopSync"));
    // The order to stop sync names the account and the profile, while the deletion below names the
    // account only.
    EXPECT_EQ(sent.at(0).value("data").toMap(),
              (QVariantMap{{"orvaneUserName", "alice"}, {"profileName", "tester"}}));
    EXPECT_EQ(sent.at(1).value("type").toString(), QStringLiteral("MachineDelete"));
    EXPECT_EQ(sent.at(1).value("data").toMap(), (QVariantMap{{"orvaneUserName", "alice"}}));
}

TEST_F(TypedMessagesTest, WrongPrivateKeyAlertDisablesTheViewsAndMarksTheNextSignIn)
{
    // The message has neither data nor an account name and is still acted on, unlike the logout
    // orders, which are matched against the signed-in account.
    EXPECT_EQ(receive({{"type", "IncorrectEncryptionKey"}}),
              QStringList{"alert:Unable to continue the operation as the private encryption key verification has failed."});
    EXPECT_TRUE(controller->isEncyptionVerificationFailed());
}

} // namespace
