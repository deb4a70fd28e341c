// The account's objects and views at sign-in: what the main controller asks
// of each view, in order, by account kind and by first sign-in or sign-in
// after a sign-out; the account settings it writes on the way.

#include "EventLoopWait.h"
#include "MountTableFixture.h"
#include "QuestionClicks.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"
#include "session/ScheduleArchive.h"
#include "session/SessionValues.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/operations/ZarnDeleteController.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Every step recorded, in order, as "owner.member" or "owner.member:argument":
// the controller's steps toward the views (the restore view's among them), its
// questions and the forms the scheduler is asked to show.
QStringList calls;

// The real scheduler; the form it is asked to show is noted: after the
// default job's save, and after every sign-in.
SchedulerController *loggingScheduler()
{
    auto *scheduler = new SchedulerController;
    // The scheduler is also the context object, so the connection ends with it. Other form names
    // are let through unrecorded.
    QObject::connect(scheduler, &SchedulerController::formOperation, scheduler, [](const QString &name) {
        if (name == QLatin1String("setSchedulerUI"))
            calls << QStringLiteral("scheduler.setSchedulerUI");
    });
    return scheduler;
}

// The scheduled jobs of "alice" the archive holds.
int jobsOfAlice()
{
    int count = 0;
    // A read that yields no list counts as an empty one, so the result is then 0 rather than a
    // failure.
    const auto elements = ScheduleArchive::read(SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile));
    for (const QVariant &element : elements.value_or(QVariantList())) {
        if (ScheduleArchive::isJob(element)
            && ScheduleArchive::accountPart(
                   element.value<platform::ArchivedObject>().fields.value(QStringLiteral("username")).toString())
                   == QLatin1String("alice"))
            ++count;
    }
    return count;
}

// Storage and Dedup both sign in with "IsZarn" true and differ only in the dedup state that
// signIn() sets; Legacy sends "IsZarn" false.
enum class Account { Storage, Dedup, Legacy };

// The sign-in values as the controller receives them, with both passwords already encrypted.
QVariantMap userDetails()
{
    return {{QStringLiteral("OrvaneUsername"), QStringLiteral("alice")},
            {QStringLiteral("OrvanePassword"), TextExtensions::encryptedString(QStringLiteral("pw"))},
            {QStringLiteral("EPassword"), TextExtensions::encryptedString(QStringLiteral("epw"))},
            {QStringLiteral("HalcoveUserName"), QStringLiteral("alice")},
            {QStringLiteral("serverName"), QStringLiteral("store.example")}};
}

// The sub-account value is the text "true" or "false", not a bool, while "IsZarn" is a bool.
QVariantMap accountDetails(Account account, const QString &planType = QString(), const QString &sub = QStringLiteral("false"))
{
    return {{QStringLiteral("IsZarn"), account != Account::Legacy},
            {QStringLiteral("AccountPlan"), QStringLiteral("Personal")},
            {QStringLiteral("AccountPlanType"), planType},
            {QStringLiteral("SubAccount"), sub}};
}

// Whether the calls hold the expected ones in this order (others between).
::testing::AssertionResult inOrder(const QStringList &expected)
{
    // Each search starts just after the previous match, so a step listed twice must have been
    // recorded twice. With calls "a x b", expecting "a b" matches at 0 and 2; with "b a" the
    // search for "b" starts at 2 and fails.
    qsizetype at = 0;
    for (const QString &call : expected) {
        const qsizetype found = calls.indexOf(call, at);
        if (found < 0)
            return ::testing::AssertionFailure() << "missing or out of order: " << call.toStdString() << "\nin: "
                                                 << calls.join(QLatin1Char(' ')).toStdString();
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

const QString kMachineDetailsPath = QStringLiteral("/cgi-bin/update_user_device_info.cgi");

// The real main controller and views; the machine details go to the
// web-service stand-in, questions are answered by the title clicked.
class AccountSetUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorded steps and the shared user outlast a single test, so both are reset before
        // the controller is wired.
        calls.clear();
        User::sharedUser()->setUserName(QString());
        User::sharedUser()->setZarnUser(false);
        HCUtility::setUserTypeWithDedupState(false);
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        server.setReply(kMachineDetailsPath, WebServiceStandIn::Reply::ok("done"));
        // The views have to be in place before a sign-in, since its sequence calls into them.
        controller.setMBackupViewController(backup);
        controller.setMLocalBackupViewController(local);
        controller.setMRemoteViewController(remote);
        controller.setSchedulerController(scheduler);
        controller.setSettingsViewController(settings);
        controller.setMBackupsetViewController(backupSet);
        controller.setMTabViewController(tabs);
        controller.setMLoginViewController(signInView);
        // The trees the sequence reaches through the views.
        backup->loadTreeControllers();
        local->localTreeViewController();
        // Both timings are set before a sign-in can run. Delayed steps still arrive through the
        // event loop, which is why tests poll for them instead of checking at once.
        controller.setReconnectBackoff(20, 80);
        controller.setDelayScale(0);
        controller.setLoggedInprofileName(QStringLiteral("tester"));
        // Connected after the views are set and their trees loaded, so steps emitted during that
        // wiring stay out of the record.
        QObject::connect(&controller, &OVMainController::stepTaken, &receiver,
                         [](const QString &step) { calls << step; });
        // The question is recorded before it is answered, so its place among the other steps can
        // be checked. Only the message is kept, not the title or the buttons.
        controller.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            calls << QStringLiteral("askUser:") + message;
            return clicks.answer(message, buttons);
        };
    }
    void TearDown() override
    {
        // The dedup state and the user are global, so a test that signed in must not pass them on.
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setUserName(QString());
    }

    // Runs a whole sign-in and returns once its encodings are done and its machine-details
    // requests have arrived. Steps put off by a delay may still be outstanding, and tests wait for
    // those themselves.
    void signIn(Account account, const QVariantMap &accountValues)
    {
        // Set for every kind, not just Dedup, so a deduplicated case leaves nothing behind for the
        // next one. It has to precede the login call, which works by the account kind.
        HCUtility::setUserTypeWithDedupState(account == Account::Dedup);
        controller.setPvtKeyValidatedcalledOnce(true);
        ServiceTestFiles::prepareTraceFolder();
        // Both baselines are taken after the trace folder is prepared and before the login, so
        // only what this sign-in adds is counted.
        const qsizetype updatesBefore = machineDetailsUpdates();
        const qsizetype requestsBefore = server.requestsFor(kMachineDetailsPath).size();
        controller.loginSuccessfulWithDetails(userDetails(), accountValues);
        // A storage account's sequence waits for the utility's encodings.
        EXPECT_TRUE(waitForCondition([this] { return !controller.isWaitingForSignInEncodings(); }));
        // The machine details go out on a worker of their own: the sign-in
        // ends once they have arrived.
        const qsizetype sent = machineDetailsUpdates() - updatesBefore;
        // Waits for as many new requests as the trace shows updates. With 2 requests before and 1
        // new trace entry it waits for the third; with no new entry it ends at once.
        EXPECT_TRUE(waitForCondition([this, requestsBefore, sent] {
            return server.requestsFor(kMachineDetailsPath).size() >= requestsBefore + sent;
        }));
    }
    // The sign-ins the main controller has finished (its post-sign-in steps run).
    static qsizetype signInsFinished()
    {
        // Counts the text in the trace, so the figure covers every sign-in the trace still holds,
        // not just the last one.
        return ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("On Successful login called"));
    }
    static qsizetype machineDetailsUpdates()
    {
        return ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("updating User Machine Details"));
    }
    void signIn(Account account) { signIn(account, accountDetails(account)); }
    // The account "alice" in a fresh root, with or without the online set
    // file an earlier sign-in here leaves.
    static bool prepareAccount(bool onlineSetExists)
    {
        // The file manager gets the account name before the set file is written, because no
        // sign-in has named the account yet.
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        if (!onlineSetExists)
            return true;
        const QString onlineSet = SessionValues::applicationFile(ApplicationFile::BackupsetPath);
        QDir().mkpath(QFileInfo(onlineSet).absolutePath());
        // An empty list is enough, because the cases differ only in whether the file exists. The
        // result tells the caller whether the write succeeded, which is why callers assert it.
        return platform::PropertyList::write(onlineSet, QVariantList{});
    }
    // A sign-in the view takes for this account's first one here.
    void firstSignInHere()
    {
        // Call this before signIn(): it puts the sign-in view in the first-time state that the
        // sequence then acts on.
        signInView->view();
        signInView->firstTimeLogin();
    }

    // The order of these members matters: the environment is built before the server and the
    // controller and destroyed after them.
    TestEnvironment env;
    WebServiceStandIn server;
    OVMainController controller;
    QObject receiver;
    // Questions are declined unless a test sets other answers, so a sequence that asks one does
    // not stall.
    QuestionClicks clicks{QuestionClicks::declining()};
    // These are raw pointers that SetUp hands to the controller; the fixture itself deletes none
    // of them.
    BackupViewController *backup = new BackupViewController;
    LocalBackupViewController *local = new LocalBackupViewController;
    RemoteViewController *remote = new RemoteViewController;
    SchedulerController *scheduler = loggingScheduler();
    SettingsViewController *settings = new SettingsViewController;
    BackupsetViewController *backupSet = new BackupsetViewController;
    OVTabViewController *tabs = new OVTabViewController;
    LoginViewController *signInView = new LoginViewController;
};

// One controller goes through all the cases in turn. The second case is not its first sign-in, yet
// it still expects the first-time steps: what decides is the view's disconnected flag, not the
// controller's age.
TEST_F(AccountSetUpTest, ObjectsAreMadeAtTheFirstSignInAndRenewedAfterASignOut)
{
    struct Case {
        const char *name;
        Account account;
        bool afterSignOut;
        const char *deleteClass;
        QStringList expected;
        // Steps that must not occur. A step in neither list is left unchecked, because the order
        // check allows others between the expected ones.
        QStringList absent;
    };
    const QList<Case> cases{
        {"storage, first", Account::Storage, false, "ZarnDeleteController",
         {"backup.loadPrefrences", "local.initializers", "remote.initializers", "startQuotaAtSignIn",
          "backup.initializers"},
         {"remote.restoreInitialise"}},
        {"legacy, first", Account::Legacy, false, "RSyncDeleteController",
         {"backup.loadPrefrences", "remote.initializers", "startQuotaAtSignIn", "backup.initializers"},
         {"remote.restoreInitialise"}},
        {"storage, after a sign-out", Account::Storage, true, "ZarnDeleteController",
         {"backup.backupInitialise", "backup.loadPrefrences", "remote.restoreInitialise", "remote.refresh:",
          "startQuotaAtSignIn", "remote.resetOnlieRestoreUI"},
         {"remote.initializers", "backup.initializers"}},
        {"deduplicated, after a sign-out", Account::Dedup, true, "ZarnDeleteController",
         {"remote.restoreInitialise", "remote.refresh:changeUser", "startQuotaAtSignIn"},
         {"remote.initializers"}},
    };
    platform::DistributedNotificationCenter *center = platform::DistributedNotificationCenter::defaultCenter();
    // Declared before the receiver, so the connection that writes to it through a reference is
    // gone before the list is.
    QStringList posted;
    QObject receiver;
    QObject::connect(center, &platform::DistributedNotificationCenter::notificationPosted, &receiver,
                     [&posted](const QString &name, const QVariantMap &) { posted << name; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        posted.clear();
        // Selects the branch under test: true renews the existing objects, false sets them up. The
        // sign-in must clear it again, as checked below, or the next one would count as following
        // a sign-out.
        signInView->setIsDisconnected(c.afterSignOut);
        signIn(c.account);
        EXPECT_TRUE(inOrder(c.expected));
        for (const QString &call : c.absent)
            EXPECT_FALSE(calls.contains(call)) << call.toStdString();
        ASSERT_NE(controller.deleteController(), nullptr);
        // The class name tells which delete controller was made: the legacy kind gets its own,
        // while storage and deduplicated accounts share one.
        EXPECT_STREQ(controller.deleteController()->metaObject()->className(), c.deleteClass);
        EXPECT_FALSE(signInView->isDisconnected());
        const QString enable = HCLocalizedString(QStringLiteral("EnablePreferencesNotification"));
        // The notification may arrive after signIn() has returned, so it is waited for rather than
        // checked at once.
        EXPECT_TRUE(waitForCondition([&posted, &enable] { return posted.contains(enable); }));
    }
}

TEST_F(AccountSetUpTest, SequenceAsksTheViewsInOrder)
{
    // Makes this the account's first sign-in here, on which the order below and the default job
    // depend.
    firstSignInHere();
    signIn(Account::Storage, accountDetails(Account::Storage, QStringLiteral("Unlimited")));
    // The scheduler form is listed twice and so must be shown twice: once after the default job's
    // save and once after the sign-in. The device info is likewise written first for "alice" and
    // later with an empty name.
    EXPECT_TRUE(inOrder({"onlineTree.setMPlanType:Unlimited", "onlineTree.monitorVolumes", "localTree.monitorVolumes",
                         "tabs.refreshTableViewPostLogin",
                         "remote.initializers", "local.changeBackupType:0", "remote.writeInRootDeviceInfoForUser:alice",
                         "performSyncLogin", "scheduler.setSchedulerUI", "remote.guideShown:0",
                         "remote.writeInRootDeviceInfoForUser:", "scheduler.setSchedulerUI",
                         "local.startBackupSetTimer", "settings.resetSettingsTabZarnUser",
                         "tabs.setUpButtons", "tabs.setButtonFrameAccordingToUserTypeForAccoutType:Unlimited,1",
                         "shouldCheckFullDiskAccess"}));
    // The guides go off after their delay; the backup sets reload after theirs.
    EXPECT_TRUE(waitForCondition([] { return calls.contains(QStringLiteral("backupSet.reloadBackupsetView")); }));
    // This step belongs to the legacy sign-in, whose own test expects it, so a storage account
    // must not take it.
    EXPECT_FALSE(calls.contains(QStringLiteral("launchStunnel")));
    // The sync sign-in started; its failed request has cleared its mark.
    EXPECT_TRUE(controller.isPerformSyncLogingCalledOnce());
    EXPECT_EQ(jobsOfAlice(), 1) << "the default job";
    EXPECT_TRUE(scheduler->isDisplayTimerRunning());
    // The real restore view's listings do not finish the sign-in again.
    EXPECT_EQ(signInsFinished(), 1);
}

TEST_F(AccountSetUpTest, UserKindOfTheTabArea)
{
    struct Case {
        const char *name;
        QString planType;
        QString subAccount;
        QString kind;
        // The default lets the storage rows leave this out; only the legacy row names its kind.
        Account account = Account::Storage;
    };
    // The header is laid out for a signed-in user whatever the account kind:
    // a legacy account is no signed-out header.
    const QList<Case> cases{{"sub-account", QStringLiteral("Unlimited"), QStringLiteral("true"), QStringLiteral("SubAccount")},
                            {"unlimited", QStringLiteral("Unlimited"), QStringLiteral("false"), QStringLiteral("Unlimited")},
                            {"mobile only", QStringLiteral("MobileOnly"), QStringLiteral("false"), QStringLiteral("MobileOnly")},
                            {"other plan", QStringLiteral("Family"), QStringLiteral("false"), QString()},
                            {"legacy account", QStringLiteral("Family"), QStringLiteral("false"), QString(), Account::Legacy}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        signIn(c.account, accountDetails(c.account, c.planType, c.subAccount));
        const QStringList layouts =
            calls.filter(QStringLiteral("tabs.setButtonFrameAccordingToUserTypeForAccoutType:"));
        // Needed because the loop below would check nothing, and so pass, on an empty list.
        ASSERT_FALSE(layouts.isEmpty());
        // Every layout of the sign-in must agree, not just the last. The sub-account row has the
        // Unlimited plan too but must give ":SubAccount,1", so the sub-account mark wins over the
        // plan; the Family plan gives an empty kind, ":,1".
        for (const QString &layout : layouts)
            EXPECT_EQ(layout, QStringLiteral("tabs.setButtonFrameAccordingToUserTypeForAccoutType:%1,1").arg(c.kind));
        EXPECT_EQ(tabs->mLoginButton()->toolTip(), QStringLiteral("alice"));
    }
}

// On a first sign-in a mobile-only plan gets no default job but still has its set checked. A
// deduplicated account that already has a set file gets the job but keeps its own selection.
TEST_F(AccountSetUpTest, FirstSignInChecksTheOnlineSetByPlanAndAccount)
{
    struct Case {
        const char *name;
        Account account;
        QString planType;
        bool onlineSetExists; // a deduplicated account signed in here before
        bool schedule;
        bool checks;
    };
    const QList<Case> cases{{"storage", Account::Storage, QStringLiteral("Unlimited"), false, true, true},
                            {"mobile only", Account::Storage, QStringLiteral("MobileOnly"), false, false, true},
                            {"deduplicated, new here", Account::Dedup, QString(), false, true, true},
                            {"deduplicated, known here", Account::Dedup, QString(), true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        server.pointServiceKeysAt(caseEnv);
        ASSERT_TRUE(prepareAccount(c.onlineSetExists));
        firstSignInHere();
        // Cleared after the first-time preparation, so only steps of the sign-in itself are
        // judged.
        calls.clear();
        signIn(c.account, accountDetails(c.account, c.planType));
        EXPECT_EQ(jobsOfAlice(), c.schedule ? 1 : 0);
        // The argument 1 marks the first sign-in here. The form with 0 belongs to a known account,
        // so it must be absent in every case.
        EXPECT_EQ(calls.contains(QStringLiteral("onlineTree.setDefaultBackupSetCheckStateToOne:1")), c.checks);
        EXPECT_FALSE(calls.contains(QStringLiteral("onlineTree.setDefaultBackupSetCheckStateToOne:0")));
        // The reload is delayed, and it is expected only where the default set was checked.
        if (c.checks) {
            EXPECT_TRUE(waitForCondition([] { return calls.contains(QStringLiteral("backupSet.reloadBackupsetView")); }));
        }
    }
}

// The counterpart of the first sign-in test: firstSignInHere() is not called, so the selection is
// made with the argument 0, and only when the set file is gone. An existing file holds the user's
// choice and is left alone.
TEST_F(AccountSetUpTest, KnownAccountWithoutOnlineSetFileGetsTheDefaultSelection)
{
    struct Case {
        const char *name;
        bool onlineSetExists;
        bool selects;
    };
    for (const Case &c : {Case{"set file gone", false, true}, Case{"set file kept", true, false}}) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        server.pointServiceKeysAt(caseEnv);
        ASSERT_TRUE(prepareAccount(c.onlineSetExists));
        calls.clear();
        signIn(Account::Storage);
        EXPECT_EQ(calls.contains(QStringLiteral("onlineTree.setDefaultBackupSetCheckStateToOne:0")), c.selects);
        EXPECT_FALSE(calls.contains(QStringLiteral("onlineTree.setDefaultBackupSetCheckStateToOne:1")));
        // The default selection is for the online tree; the local tree must not get it, even when
        // the online file is missing.
        EXPECT_FALSE(calls.contains(QStringLiteral("localTree.setDefaultBackupSetCheckStateToOne:0")));
    }
}

TEST_F(AccountSetUpTest, LegacySignInTurnsSslOnAndChecksTheLanguage)
{
    const QString preferences = SessionValues::keyPath(QStringLiteral("ApplicationPreferenceFile"));
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    // The file starts with two accounts, so the checks below can show that only the entry of
    // "alice" changes and that her other values survive.
    ASSERT_TRUE(platform::PropertyList::write(
        preferences, QVariantMap{{QStringLiteral("alice"), QVariantMap{{QStringLiteral("Bandwidth"), 3}}},
                                 {QStringLiteral("bob"), QVariantMap{{QStringLiteral("Bandwidth"), 5}}}}));
    // French comes first, which makes the language check act: the sequence must switch to English
    // and announce a relaunch.
    QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("fr"), QStringLiteral("en")});

    signIn(Account::Legacy);
    const QVariantMap written = platform::PropertyList::readDictionary(preferences);
    EXPECT_TRUE(written.value(QStringLiteral("alice")).toMap().value(QStringLiteral("RsyncSettingsRetrieved")).toBool());
    EXPECT_EQ(written.value(QStringLiteral("alice")).toMap().value(QStringLiteral("Bandwidth")).toInt(), 3);
    // The mark goes into the signed-in account's entry only.
    EXPECT_FALSE(written.value(QStringLiteral("bob")).toMap().contains(QStringLiteral("RsyncSettingsRetrieved")));
    EXPECT_TRUE(controller.shouldEnableSSL());
    // The notice has nothing to choose: it waits until the sequence is done.
    const QString notice =
        QStringLiteral("askUser:Relaunching the application as localization is not supported for this account.");
    // Waited for before the order is checked, since the notice is shown after signIn() may already
    // have returned.
    EXPECT_TRUE(waitForCondition([&notice] { return calls.contains(notice); }));
    EXPECT_TRUE(inOrder({"settings.ChangeLocalizedLanguageTo:English", "settings.resetSettingsTabRsyncUser",
                         "launchStunnel", notice}));
    // QSettings keeps its values beyond this controller, so English is put back for whatever reads
    // them next.
    QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")});
}

TEST_F(AccountSetUpTest, ReloadedSettingsLockOnlyStorageAccounts)
{
    struct Case {
        const char *name;
        bool zarn;
    };
    // The shared user's flag is set directly, because reloading the preferences needs no sign-in.
    for (const Case &c : {Case{"storage", true}, Case{"legacy", false}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        User::sharedUser()->setZarnUser(c.zarn);
        controller.reloadPreferences();
        QStringList expected{"settings.resetUI", "settings.showGeneralView", "settings.loadPrefrences",
                             "settings.mpcNamefromFile"};
        if (c.zarn)
            expected << QStringLiteral("settings.lockDetails");
        expected << QStringLiteral("settings.saveSettings");
        // Compares the full filtered list, so an extra, missing or misplaced settings step fails:
        // six steps for a storage account and five for a legacy one, which has no lock step. Steps
        // of other owners are filtered out.
        EXPECT_EQ(calls.filter(QStringLiteral("settings.")), expected);
    }
}

// SSL counts as on unless the file says otherwise: a missing "SKeyL" reads as enabled, and only an
// explicit false turns it off.
TEST_F(AccountSetUpTest, SslFlagOfLegacyAccounts)
{
    const QString path = SessionValues::applicationFile(ApplicationFile::DeamonPreferencePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    struct Case {
        const char *name;
        QVariant flag; // invalid: no "SKeyL"
        bool enabled;
    };
    const QList<Case> cases{{"absent", QVariant(), true}, {"off", false, false}, {"on", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unrelated key keeps the file a valid dictionary in the absent case and later shows
        // that enabling SSL preserves other entries.
        QVariantMap preferences{{QStringLiteral("Other"), 1}};
        if (c.flag.isValid())
            preferences.insert(QStringLiteral("SKeyL"), c.flag);
        ASSERT_TRUE(platform::PropertyList::write(path, preferences));
        EXPECT_EQ(controller.shouldEnableSSL(), c.enabled);
    }
    // Works on the file the last case left, so the result has to hold both "Other" and a true
    // "SKeyL".
    controller.enableSSLForRsync();
    EXPECT_EQ(platform::PropertyList::readDictionary(path),
              (QVariantMap{{QStringLiteral("Other"), 1}, {QStringLiteral("SKeyL"), true}}));

    // The daemon's own file, unreadable: left for the daemon, never replaced.
    ASSERT_TRUE(platform::AtomicFile::write(path, "<plist><dict><key>Other"));
    // The property list breaks off in the middle, so its entries cannot be merged; writing a new
    // dictionary would lose them. The check below therefore compares the raw bytes.
    controller.enableSSLForRsync();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<plist><dict><key>Other");
}

TEST_F(AccountSetUpTest, VerificationSettingsEntryIsAddedOnceKeepingOtherAccounts)
{
    // No sign-in runs in this test, so the name the entry is filed under is set by hand.
    User::sharedUser()->setUserName(QStringLiteral("alice"));
    const QString path = SessionValues::applicationFile(ApplicationFile::EnumerationVerifySelectionSettings);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QVariantMap bob{{QStringLiteral("VerifySelection"), QStringLiteral("0")}};
    ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{QStringLiteral("bob"), bob}}));

    controller.writeEnumerationVerifySelectionSettingsPlist();
    QVariantMap written = platform::PropertyList::readDictionary(path);
    // Another account's entry must come through unchanged, because all accounts share this one
    // file.
    EXPECT_EQ(written.value(QStringLiteral("bob")).toMap(), bob);
    const QVariantMap alice = written.value(QStringLiteral("alice")).toMap();
    EXPECT_EQ(alice.value(QStringLiteral("VerifySelection")).toString(), QStringLiteral("1"));
    EXPECT_EQ(alice.value(QStringLiteral("EnumerationFrequency")).toString(), QStringLiteral("Days"));
    // Only the validity of the time is checked, not its value.
    EXPECT_TRUE(alice.value(QStringLiteral("EnumerationTime")).toDateTime().isValid());

    // A second call keeps the first entry.
    written.insert(QStringLiteral("alice"), QVariantMap{{QStringLiteral("VerifySelection"), QStringLiteral("0")}});
    // The stored "0" differs from the "1" a new entry gets, so a second call that overwrote the
    // entry would show. The shortened map would also reveal keys being filled in.
    ASSERT_TRUE(platform::PropertyList::write(path, written));
    controller.writeEnumerationVerifySelectionSettingsPlist();
    EXPECT_EQ(platform::PropertyList::readDictionary(path), written);
}

TEST_F(AccountSetUpTest, VolumeMountedAfterSignInFlagsTheSetThatHoldsIt)
{
    // A mount table of the test's own replaces the machine's, so the disks present are exactly
    // those added here.
    MountTableFixture table(env.root() + QStringLiteral("/mounts"));
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    table.install();
    // Signs in while only the root disk is listed, so the disk added later counts as a new mount.
    signIn(Account::Storage);
    const QString disk = env.mountRoot() + QStringLiteral("/Disk");
    const QString flag = SessionValues::applicationFile(ApplicationFile::BackupsetSizeFlagPath);
    QDir().mkpath(QFileInfo(flag).absolutePath());
    // The set names a folder on the disk rather than the disk itself, so the match has to work by
    // path: the set's entry lies below the mount point. It is written before the disk appears,
    // because the mount is what triggers the look at the set.
    ASSERT_TRUE(platform::PropertyList::write(SessionValues::applicationFile(ApplicationFile::BackupsetPath),
                                              QVariantList{disk + QStringLiteral("/Photos")}));

    table.addDisk(disk, QStringLiteral("exfat"), MountTableFixture::Bus::Usb, true);
    table.install();
    // The flag file appears only some time after the table changes, so the test waits for it; its
    // content must be the account name.
    ASSERT_TRUE(waitForCondition([&flag] { return QFileInfo::exists(flag); }));
    QFile written(flag);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("alice"));
}

TEST_F(AccountSetUpTest, ThinClientTellsTheSessionAndQuits)
{
    // Has to be set before the sign-in, whose ending it changes.
    controller.setIsThinClient(true);
    platform::DistributedNotificationCenter *center = platform::DistributedNotificationCenter::defaultCenter();
    QStringList names;
    QObject receiver;
    QObject::connect(center, &platform::DistributedNotificationCenter::notificationPosted, &receiver,
                     [&names](const QString &name, const QVariantMap &info) {
                         // Counts the notification only if it carries a message, so one sent
                         // without its text would leave the list empty and fail the test.
                         if (name == QLatin1String("LoginSuccessForThinClient")
                             && !info.value(QStringLiteral("message")).toString().isEmpty())
                             names << name;
                     });
    int quits = 0;
    QObject::connect(&controller, &OVMainController::applicationShouldQuit, &receiver, [&quits] { ++quits; });
    signIn(Account::Storage);
    // Waits for the quit signal first and then for the notification, so the test does not depend
    // on which of the two arrives first.
    ASSERT_TRUE(waitForCondition([&quits] { return quits == 1; }));
    EXPECT_TRUE(waitForCondition([&names] { return !names.isEmpty(); }));
}

TEST_F(AccountSetUpTest, FailedSignInShowsTheFloatingWindowAgain)
{
    // Called directly, without a sign-in. The whole record is compared, so showing the floating
    // window must be the only step taken.
    controller.loginFailed();
    EXPECT_EQ(calls, QStringList{QStringLiteral("login.displayFloatingWindow")});
}

} // namespace

// The backup tab of a new sign-in shows the online pane, even when the local
// pane was the one chosen before.
TEST_F(AccountSetUpTest, ASignInStartsOnTheOnlineBackupPane)
{
    // The fixture has no container of its own, so this test builds one and gives it both panes
    // before handing it to the controller.
    auto *container = new DedupBackupContainerViewController;
    container->setBackupViewController(backup);
    OVMainController::handLocalBackupView(container, local);
    controller.setMDedupBackupContainerViewController(container);
    // Despite its name this call sets the pane: false chooses the local one, as the next check
    // confirms. Without that starting point the test would pass even if a sign-in changed nothing.
    container->isOnlineTab(false);
    ASSERT_EQ(container->localBackupRadioButtonImageName(), QStringLiteral("radio_btn_slctd"));

    signIn(Account::Storage);

    // Both images are checked, because choosing one pane must also unmark the other; the tag 0
    // stands for the online pane.
    EXPECT_EQ(container->onlineBackupRadioButtonImageName(), QStringLiteral("radio_btn_slctd"));
    EXPECT_EQ(container->localBackupRadioButtonImageName(), QStringLiteral("folder_icon"));
    EXPECT_EQ(container->selectedTag(), 0);
}
