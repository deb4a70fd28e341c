// The sign-in hand-over and the post-login sequence against the daemon
// stand-in: the messages it receives, in order, and the files written.

#include "EncodingWait.h"
#include "EventLoopWait.h"
#include "LogindStandIn.h"
#include "DaemonStandIn.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/widgets/OVAlertCenterWindow.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/PropertyList.h"
#include "platform/SessionWatcher.h"
#include "shell/OVMainController.h"
#include "session/SessionValues.h"
#include "settings/SettingsViewController.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/ZarnStringEncodeJob.h"
#include "storage/sqlcipher/OrvaneDBManager.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kMachineDetailsPath = QStringLiteral("/cgi-bin/update_user_device_info.cgi");

// A sign-in view as the sign-in leaves it: automatic or typed, and the
// account's first sign-in here or not.
LoginViewController *signInView(bool automatic, bool firstHere)
{
    // Has no parent; the callers hand it straight to a controller through setMLoginViewController.
    auto *view = new LoginViewController;
    view->view();
    view->setIsAutoLogin(automatic);
    if (firstHere)
        view->firstTimeLogin();
    return view;
}

// The machine-details updates sent so far: the trace line each one starts with.
int machineDetailsUpdates()
{
    // A running total, so the caller takes the difference around a sign-in instead of the number
    // itself.
    return int(ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("updating User Machine Details")));
}

// Legacy is the kind whose account details say IsZarn false. Storage and Dedup have identical
// details and differ solely in the state set through HCUtility::setUserTypeWithDedupState. In the
// AutoLogin and NormalLogin announcements they appear as 0, 1 and 2, in this order.
enum class Account { Storage, Dedup, Legacy };

// The two passwords are stored encrypted, as the hand-over expects them; User later shows them
// decrypted, as "pw" and "epw".
QVariantMap userDetails(Account account)
{
    QVariantMap details{{QStringLiteral("OrvaneUsername"), QStringLiteral("alice")},
                        {QStringLiteral("OrvanePassword"), TextExtensions::encryptedString(QStringLiteral("pw"))},
                        {QStringLiteral("EPassword"), TextExtensions::encryptedString(QStringLiteral("epw"))},
                        {QStringLiteral("serverName"), QStringLiteral("store.example")}};
    // The typed name differs from OrvaneUsername, so that a test can tell which of the two ended
    // up in User.
    if (account == Account::Legacy)
        details.insert(QStringLiteral("HalcoveUserName"), QStringLiteral("alice-typed"));
    return details;
}

// IsZarn is a real boolean, while SubAccount is the text "false"; the sign-in writes that text
// unchanged into the account type file.
QVariantMap accountDetails(Account account)
{
    return {{QStringLiteral("IsZarn"), account != Account::Legacy},
            {QStringLiteral("AccountPlan"), QStringLiteral("Personal")},
            {QStringLiteral("SubAccount"), QStringLiteral("false")}};
}

// "type" and the detail that tells messages of one type apart.
QString summary(const QVariantMap &message)
{
    const QVariantMap data = message.value(QStringLiteral("data")).toMap();
    // The first key found wins, so the order matters. A message of type AutoLogin whose data holds
    // both Time "Second" and a userType becomes "AutoLogin:Second", because Time is tried before
    // userType. A message with none of these keys is summed up by its type alone.
    for (const char *key : {"ChannelType", "ChangeType", "Time", "userType"}) {
        if (data.contains(QLatin1String(key)))
            return message.value(QStringLiteral("type")).toString() + QLatin1Char(':')
                   + data.value(QLatin1String(key)).toString();
    }
    return message.value(QStringLiteral("type")).toString();
}

// What the daemon received up to the last settings channel, pings left out.
QStringList announcementsUntilChannels(DaemonStandIn &daemon)
{
    // The archivecleanup channel closes the sequence, so its arrival as the latest message means
    // that nothing of the sequence is still to come.
    const bool done = waitForCondition([&daemon] {
        const QList<QVariantMap> all = daemon.received();
        return !all.isEmpty() && summary(all.last()) == QLatin1String("RemoteManage:archivecleanup");
    });
    QStringList seen;
    for (const QVariantMap &message : daemon.received()) {
        // Pings come at times of their own, so they have no fixed place in an expected order.
        if (message.value(QStringLiteral("type")) != QLatin1String("PingMessage"))
            seen << summary(message);
    }
    // A timeout fails here with the messages that did arrive, and the list is still returned for
    // the caller's own comparison.
    EXPECT_TRUE(done) << seen.join(QLatin1Char(' ')).toStdString();
    return seen;
}

// Gives a test one controller wired to a private environment, a web service and a daemon. The
// daemon is not started here, since tests such as SetUserDataFillsUserByAccountKind do without
// one.
class PostLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // User and the deduplication state are shared by the whole process and outlive a test, so
        // both are put into a known state before the controller is used.
        User::sharedUser()->setUserName(QString());
        User::sharedUser()->setZarnUser(false);
        HCUtility::setUserTypeWithDedupState(false);
        ServiceTestFiles::prepareTraceFolder();
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        // Without a prepared reply the machine-details update of a sign-in would have no answer to
        // work with.
        server.setReply(kMachineDetailsPath, WebServiceStandIn::Reply::ok("done"));
        controller.setMLoginViewController(view);
        controller.setReconnectBackoff(20, 80);
        // Shortens the controller's delays to a thousandth, so that a pause of 5 seconds costs 5
        // milliseconds.
        controller.setDelayScale(0.001);
        controller.setLoggedInprofileName(QStringLiteral("tester"));
        // Counts the requests to quit instead of ending the test program.
        controller.neighbours.quit = [this] { ++terminations; };
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setUserName(QString());
    }

    // Hands over an account of the given kind and returns once the encodings are finished. The
    // announcements may still be on their way then, so a test that looks at messages or files
    // calls sequenceUntilChannels() next.
    void signIn(Account account)
    {
        // Has to precede the hand-over, because neither details map says that an account is
        // deduplicated.
        HCUtility::setUserTypeWithDedupState(account == Account::Dedup);
        controller.loginSuccessfulWithDetails(userDetails(account), accountDetails(account));
        // A storage account's sequence waits for the utility's encodings.
        EXPECT_TRUE(waitForCondition([this] { return !controller.isWaitingForSignInEncodings(); }));
    }

    // The daemon gets the path of the port file from the environment's keys, the place where the
    // controller looks for the port to connect to.
    bool startDaemon()
    {
        return daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString());
    }

    QStringList sequenceUntilChannels() { return announcementsUntilChannels(daemon); }

    // The path a key gives for "alice", the user that userDetails() signs in.
    static QString userPath(const char *key) { return SessionValues::keyPath(QLatin1String(key), QStringLiteral("alice")); }

    // Members are destroyed in reverse order, so the controller goes before the daemon, the web
    // service and the environment it works with.
    TestEnvironment env;
    WebServiceStandIn server;
    DaemonStandIn daemon;
    OVMainController controller;
    // SetUp hands it to the controller; the pointer is kept so that a test can still set flags on
    // the view, as EmptyDetailsFromTheAccountListChangeNothing does.
    LoginViewController *view = new LoginViewController;
    int terminations = 0;
};

// The common tail of the expected sequences. Its last entry is the message
// announcementsUntilChannels() waits for, so the two have to change together.
const QStringList kChannels{QStringLiteral("RemoteManage:OnlineBackupSet"), QStringLiteral("RemoteManage:LocalBackupSet"),
                            QStringLiteral("RemoteManage:Settings"), QStringLiteral("RemoteManage:Scheduler"),
                            QStringLiteral("RemoteManage:archivecleanup")};

// The rows show what decides the messages. Automatic sign-ins announce no BackupSetChanged; normal
// ones do, but a deduplicated account leaves out Online. Legacy accounts get no CalculateSize. The
// automatic deduplicated sign-in sends a second AutoLogin after EnableDisable.
TEST_F(PostLoginTest, SignInAnnouncementsReachTheDaemonInOrder)
{
    struct Case {
        const char *name;
        Account account;
        bool automatic;
        bool firstHere;
        QStringList expected;
    };
    const QString enable = QStringLiteral("RemoteManage:EnableDisable");
    const QList<Case> cases{
        {"automatic storage", Account::Storage, true, false,
         QStringList{"AutoLogin:0", "CalculateSize:0", enable} + kChannels},
        {"automatic deduplicated", Account::Dedup, true, false,
         QStringList{"AutoLogin:1", "CalculateSize:1", enable, "AutoLogin:Second"} + kChannels},
        {"automatic legacy, first here", Account::Legacy, true, true, QStringList{"AutoLogin:2", enable} + kChannels},
        {"normal storage", Account::Storage, false, false,
         QStringList{"NormalLogin:0", "BackupSetChanged:Online", "BackupSetChanged:Local", "CalculateSize:0", enable}
             + kChannels},
        {"normal deduplicated", Account::Dedup, false, false,
         QStringList{"NormalLogin:1", "BackupSetChanged:Local", "CalculateSize:1", enable} + kChannels},
        {"normal legacy, first here", Account::Legacy, false, true,
         QStringList{"NormalLogin:2", "BackupSetChanged:Online", "BackupSetChanged:Local", enable} + kChannels},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own environment, services and controller, so that a late message of one
        // account cannot turn up in the next one's list. The fixture's own controller stays unused
        // here.
        TestEnvironment caseEnv;
        WebServiceStandIn caseServer;
        ASSERT_TRUE(caseServer.start());
        caseServer.pointServiceKeysAt(caseEnv);
        DaemonStandIn caseDaemon;
        ASSERT_TRUE(caseDaemon.start(caseEnv.keys().value(QStringLiteral("TCPPortFile")).toString()));
        OVMainController caseController;
        caseController.setMLoginViewController(signInView(c.automatic, c.firstHere));
        caseController.setDelayScale(0.001);
        // The fixture's signIn() works on the fixture's controller, so its steps are repeated here
        // for the row's own.
        HCUtility::setUserTypeWithDedupState(c.account == Account::Dedup);
        caseController.loginSuccessfulWithDetails(userDetails(c.account), accountDetails(c.account));
        EXPECT_EQ(announcementsUntilChannels(caseDaemon), c.expected);
    }
}

// The sign-in details and the user's settings file contradict each other on purpose: the details
// say "true", the file says false, and the message has to carry the file's value.
TEST_F(PostLoginTest, DeduplicationFlagOfNormalSignInComesFromTheSettingsFile)
{
    ASSERT_TRUE(startDaemon());
    // Written before the hand-over, which reads it while it puts the NormalLogin message together.
    ASSERT_TRUE(platform::PropertyList::write(userPath("DeduplicationSettingFilePath"),
                                              QVariantMap{{QStringLiteral("deduplicationEnabled"), false}}));
    QVariantMap details = userDetails(Account::Storage);
    details.insert(QStringLiteral("dedup_enabled"), QStringLiteral("true"));
    controller.loginSuccessfulWithDetails(details, accountDetails(Account::Storage));
    ASSERT_TRUE(daemon.waitForMessages(2));
    ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType(QStringLiteral("NormalLogin")).isEmpty(); }));
    const QVariantMap data = daemon.receivedOfType(QStringLiteral("NormalLogin")).first().value(QStringLiteral("data")).toMap();
    // Type 1 is the one deduplicated accounts announce, so the account's type and the flag below
    // are separate: the type is 1 even though the flag is false.
    EXPECT_EQ(data.value(QStringLiteral("userType")).toInt(), 1);
    EXPECT_EQ(data.value(QStringLiteral("dedup_enabled")), QVariant(false));
    EXPECT_EQ(data.value(QStringLiteral("profileName")).toString(), QStringLiteral("tester"));
    EXPECT_EQ(data.value(QStringLiteral("orvaneUserName")).toString(), QStringLiteral("alice"));
}

TEST_F(PostLoginTest, MessagesSentBeforeTheDaemonListensArriveOnceItDoes)
{
    // The port file is there, but nobody listens yet.
    ASSERT_TRUE(startDaemon());
    // The restart has to use the same port, as the controller may have read the port file before
    // the daemon is back.
    const quint16 port = daemon.port();
    daemon.stop();
    // Returns although nobody listens: the controller keeps the messages and goes on trying to
    // connect. They have to arrive later in the order of an ordinary normal storage sign-in, with
    // none lost or doubled.
    signIn(Account::Storage);
    ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString(), port));
    EXPECT_EQ(sequenceUntilChannels(),
              QStringList({"NormalLogin:0", "BackupSetChanged:Online", "BackupSetChanged:Local", "CalculateSize:0",
                           "RemoteManage:EnableDisable"})
                  + kChannels);
}

TEST_F(PostLoginTest, SecondCallInTheSameAttemptRepeatsOnlyTheFirstSteps)
{
    ASSERT_TRUE(startDaemon());
    signIn(Account::Storage);
    sequenceUntilChannels();
    // Drops the messages of the first run, so that what follows counts from zero.
    daemon.clearReceived();
    controller.onSuccessfulLogin();
    // Serves as an end mark. Messages arrive in the order they were sent, so anything the repeated
    // call had announced would stand before this one, and the first message would not be Settings.
    controller.updateDetailsServer(QStringLiteral("Settings"));
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_EQ(summary(daemon.received().first()), QStringLiteral("RemoteManage:Settings"));
    EXPECT_EQ(daemon.received().size(), 1);

    // A new attempt runs the whole sequence again.
    controller.setPvtKeyValidatedcalledOnce(true);
    // Cleared again, so that the NormalLogin found below can come only from the new attempt.
    daemon.clearReceived();
    controller.onSuccessfulLogin();
    ASSERT_TRUE(waitForCondition(
        [this] { return !daemon.receivedOfType(QStringLiteral("NormalLogin")).isEmpty(); }));
}

// A database manager replaced at sign-in goes once its worker has written
// what it held.
TEST_F(PostLoginTest, AManagerReplacedAtSignInGoesOnceItsQueueIsWritten)
{
    ASSERT_TRUE(startDaemon());
    signIn(Account::Storage);
    sequenceUntilChannels();
    // A QPointer turns null when its object is destroyed, so the test can watch the old manager go
    // without holding a dangling pointer.
    const QPointer<OrvaneDBManager> first = controller.dbManager();
    ASSERT_TRUE(first);
    // Marks a new attempt; without it the next call would repeat no more than the first steps of
    // the sequence.
    controller.setPvtKeyValidatedcalledOnce(true);
    controller.onSuccessfulLogin();
    // The comparison also holds if the old manager is already gone: first.data() is then null, and
    // the first half of the condition still asks for a new manager.
    ASSERT_TRUE(waitForCondition([&] { return controller.dbManager() && controller.dbManager() != first.data(); }));
    EXPECT_TRUE(waitForCondition([&] { return first.isNull(); }));
}

// Covers both directions: files the sign-in has to create with the account's data, and markers of
// an earlier state that it has to remove.
TEST_F(PostLoginTest, FilesWrittenAtSignIn)
{
    ASSERT_TRUE(startDaemon());
    const QString disconnect = userPath("DisconnectFilePath");
    // The paths below are asked for before the sign-in has named the user, so the file manager is
    // told the name here.
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    const QString adopt =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MachineAdoptStatus);
    for (const QString &marker : {disconnect, adopt, userPath("AccountCanceledFilePath")}) {
        // No sign-in has run yet in this environment, so the folders may not exist.
        QDir().mkpath(QFileInfo(marker).absolutePath());
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1");
    }
    signIn(Account::Storage);
    sequenceUntilChannels();

    for (int number : {52, 36}) {
        const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(platform::PropertyList::readDictionary(path).value(QStringLiteral("OrvaneUsername")).toString(),
                  QStringLiteral("alice"));
        // Masks out everything except read and write for group and others, and nothing may remain.
        // Mode 0600 passes; 0644 fails, because ReadGroup and ReadOther would be left.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
    }
    for (const QString &marker : {disconnect, adopt, userPath("AccountCanceledFilePath")})
        EXPECT_FALSE(QFileInfo::exists(marker)) << marker.toStdString();
    QFile plan(userPath("PlanFilePath"));
    ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
    // The plan is written as bare text, without a line end or quotes.
    EXPECT_EQ(plan.readAll(), QByteArray("Personal"));
    QFile kind(userPath("AccountTypeFilePath"));
    ASSERT_TRUE(kind.open(QIODevice::ReadOnly));
    // The SubAccount text of the account details, unchanged.
    EXPECT_EQ(kind.readAll(), QByteArray("false"));
    EXPECT_EQ(platform::PropertyList::readDictionary(userPath("BackupFailCountFilePath"))
                  .value(QStringLiteral("BackupFailUser"))
                  .toString(),
              QStringLiteral("alice"));
    const QString recreate =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ArchiveCleanupRecreateDBDetails);
    // Checks for the key alone; its value is left open.
    EXPECT_TRUE(platform::PropertyList::readDictionary(recreate).contains(QStringLiteral("ShouldRecreateDB")));
}

// Files an earlier version kept computer-wide move into the user's own
// application folder at sign-in, found by whole path components below the
// two folders; one that another member of the group could have changed is
// left where it is, and a file already in the user's folder stays.
TEST_F(PostLoginTest, EarlierComputerWideFilesMoveIntoTheUsersFolder)
{
    ASSERT_TRUE(startDaemon());
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    files->setOrvaneUserName(QStringLiteral("alice"));
    // Both folders are cleaned of trailing slashes, because twin() cuts paths by the length of
    // this one.
    const QString own = QDir::cleanPath(SessionValues::keyPath(QStringLiteral("ApplicationUserFolderPath")));
    const QString shared = QDir::cleanPath(SessionValues::keyPath(QStringLiteral("ApplicationRootFolderPath")));
    // The same place below the shared folder. With own "/u/app" and shared "/srv/app",
    // "/u/app/alice/set" keeps its tail "/alice/set" and becomes "/srv/app/alice/set". The path
    // has to lie below own, otherwise the cut falls at a meaningless place.
    const auto twin = [&](const QString &path) { return shared + path.mid(own.size()); };
    // Puts a file into the shared folder as an earlier sign-in would have left it, and makes sure
    // that the user's folder has none. The mode is set last, after the write that creates the
    // file. A failed ASSERT in here leaves this lambda, not the test.
    const auto plant = [&](const QString &path, const QVariant &content, QFile::Permissions mode) {
        QFile::remove(path);
        QDir().mkpath(QFileInfo(twin(path)).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(twin(path), content));
        ASSERT_TRUE(QFile::setPermissions(twin(path), mode));
    };
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QString set = files->pathForApplicationFile(ApplicationFile::BackupsetPath);
    const QString notifications = userPath("NotificationDetailsFilePath");
    const QString groupWritable = files->pathForApplicationFile(ApplicationFile::LocalBackupsetPath);
    const QString alreadyHere = files->pathForApplicationFile(ApplicationFile::RestoresetPath);
    // The slash matters: with own "/u/app", a path such as "/u/app2/set" would pass a bare prefix
    // test.
    ASSERT_TRUE(set.startsWith(own + QLatin1Char('/'))) << set.toStdString();
    // Others may read this one but not change it, so it still has to move.
    plant(set, QVariantList{QStringLiteral("/home/alice/Documents")}, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
    plant(notifications, QVariantMap{{QStringLiteral("Earlier"), true}}, ownerOnly);
    // Write permission for the group is the one thing that keeps this file from moving.
    plant(groupWritable, QVariantList{QStringLiteral("/etc")}, ownerOnly | QFile::ReadGroup | QFile::WriteGroup);
    plant(alreadyHere, QVariantList{QStringLiteral("/old")}, ownerOnly);
    // Must come after plant(), which removes the user's copy. Now both folders hold the file, with
    // different contents, so the test can see which one survives.
    QDir().mkpath(QFileInfo(alreadyHere).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(alreadyHere, QVariantList{QStringLiteral("/mine")}));

    signIn(Account::Legacy);
    sequenceUntilChannels();

    EXPECT_EQ(platform::PropertyList::readArray(set), QVariantList{QStringLiteral("/home/alice/Documents")});
    // A move, not a copy: the shared file has to be gone.
    EXPECT_FALSE(QFileInfo::exists(twin(set)));
    EXPECT_TRUE(platform::PropertyList::readDictionary(notifications).value(QStringLiteral("Earlier")).toBool());
    EXPECT_FALSE(QFileInfo::exists(twin(notifications)));
    // Nothing of the untrusted list may reach the user's folder, not even as an empty file.
    EXPECT_FALSE(QFileInfo::exists(groupWritable));
    EXPECT_TRUE(QFileInfo::exists(twin(groupWritable)));
    // Still the user's own content, not "/old" from the shared folder.
    EXPECT_EQ(platform::PropertyList::readArray(alreadyHere), QVariantList{QStringLiteral("/mine")});
    EXPECT_TRUE(QFileInfo::exists(twin(alreadyHere)));
}

TEST_F(PostLoginTest, AnUnreadableSettingsFileIsReportedAfterTheSequence)
{
    ASSERT_TRUE(startDaemon());
    controller.setMBackupViewController(new BackupViewController);
    // The pane whose reading tells of the file; the cleanup settings the
    // sequence writes back of its own accord only trace their failure.
    controller.setSettingsViewController(new SettingsViewController);
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    const QString settings =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::AppDefaultSettings);
    QDir().mkpath(QFileInfo(settings).absolutePath());
    QFile unreadable(settings);
    ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
    // Cut off in the middle of a dictionary, so the file exists and can be opened but does not
    // parse as a property list.
    unreadable.write("<plist><dict><key>bob</key><dict>");
    unreadable.close();

    // Answers every alert panel that shows up, noting whether the sign-in
    // had returned by then.
    bool returned = false;
    QStringList shown;
    // A timer also fires inside the nested event loop of a modal panel. It can therefore answer a
    // panel that would otherwise hold up the sign-in for good, and record that it appeared too
    // early.
    QTimer answering;
    answering.setInterval(5);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *alert = qobject_cast<OVAlertCenterWindow *>(top);
            // An answered panel may live on hidden among the top-level widgets; skipping it keeps
            // it from being recorded again at each tick.
            if (!alert || !alert->isVisible())
                continue;
            QStringList texts;
            for (QLabel *label : alert->findChildren<QLabel *>())
                texts << label->text();
            // The prefix records whether signIn() had returned when the panel was seen, which the
            // last loop of the test checks.
            shown << (returned ? QStringLiteral("after: ") : QStringLiteral("inside: ")) + texts.join(QLatin1Char(' '));
            for (QPushButton *button : alert->findChildren<QPushButton *>()) {
                if (button->isVisible()) {
                    button->click();
                    // One button is enough; after the click the panel may be closing.
                    break;
                }
            }
        }
    });
    answering.start();
    signIn(Account::Storage);
    // signIn() runs the event loop while it waits for the encodings, so a panel shown during that
    // wait still counts as "inside".
    returned = true;
    EXPECT_EQ(sequenceUntilChannels().last(), QStringLiteral("RemoteManage:archivecleanup"));
    ASSERT_TRUE(waitForCondition([&shown] { return !shown.filter(QStringLiteral("cannot be read")).isEmpty(); }))
        << shown.join(QLatin1Char('\n')).toStdString();
    // Holds for whatever panel came up, not just for the one about the unreadable file.
    for (const QString &alert : shown)
        EXPECT_TRUE(alert.startsWith(QStringLiteral("after: "))) << alert.toStdString();
}

// Closing the window of a signed-in storage account must let the window go, ask to quit exactly
// once and cancel the delete controller.
TEST_F(PostLoginTest, ClosingCancelsTheStorageAccountsDelete)
{
    ASSERT_TRUE(startDaemon());
    signIn(Account::Storage);
    sequenceUntilChannels();
    // A storage account is given this type of delete controller; for another type the cast would
    // answer null and the test would stop at the next line.
    auto *deletion = qobject_cast<ZarnDeleteController *>(controller.deleteController());
    ASSERT_NE(deletion, nullptr);
    EXPECT_FALSE(deletion->isCanceled());
    EXPECT_TRUE(controller.windowShouldClose());
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(deletion->isCanceled());
}

// An update is due when the stored start lies thirty whole days back, when there is no stored
// start, when the marker file exists, or at the account's first sign-in here. The rows try each
// reason by itself, together with the two near misses.
TEST_F(PostLoginTest, MachineDetailsAreDueEveryThirtyDays)
{
    ASSERT_TRUE(startDaemon());
    const QString installed = SessionValues::keyPath(QStringLiteral("InstalledTimeFilePath"));
    const QString marker = SessionValues::keyPath(QStringLiteral("UpdateUserMachineDetails"));
    struct Case {
        const char *name;
        int daysAgo;  // -1: no "AppInstalledTime"
        bool marker;
        bool firstHere;
        int updates;
        // Moves the stored start this many minutes later, so that the last day is not complete.
        int minutesShort = 0;
    };
    // Thirty dates back but a minute short of thirty whole days is not due.
    const QList<Case> cases{{"29 days", 29, false, false, 0},
                            {"30 days", 30, false, false, 1},
                            {"30 dates, 29 whole days", 30, false, false, 0, 1},
                            {"29 days with the marker", 29, true, false, 1},
                            {"29 days, first sign-in here", 29, false, true, 1},
                            {"no start", -1, false, false, 1}};
    // The updates expected so far over all rows, because the web service keeps counting its
    // requests from one row to the next.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap content;
        // For "30 dates, 29 whole days" this is now less 30 days plus 60 seconds: the calendar
        // shows thirty days, but only 29 days, 23 hours and 59 minutes have passed, so nothing is
        // due.
        const QDateTime then = QDateTime::currentDateTime().addDays(-c.daysAgo).addSecs(60 * c.minutesShort);
        if (c.daysAgo >= 0)
            content.insert(QStringLiteral("AppInstalledTime"), then.toUTC());
        ASSERT_TRUE(platform::PropertyList::write(installed, content));
        QFile::remove(marker);
        // Opening the file for writing creates it empty; that it exists is what counts.
        if (c.marker) {
            QFile file(marker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The view carries the first-sign-in flag, so every row needs a new one.
        controller.setMLoginViewController(signInView(false, c.firstHere));
        const int before = machineDetailsUpdates();
        sent += c.updates;
        // From the second row on, the controller has already been through a sign-in; this makes it
        // run the whole sequence again.
        controller.setPvtKeyValidatedcalledOnce(true);
        signIn(Account::Storage);
        // The trace is written during the sign-in and can be compared right away, while the
        // request reaches the server later and has to be waited for.
        EXPECT_EQ(machineDetailsUpdates() - before, c.updates);
        EXPECT_TRUE(waitForCondition([this, sent] { return server.requestsFor(kMachineDetailsPath).size() >= sent; }));
        EXPECT_FALSE(QFileInfo::exists(marker));
        const QDateTime stored = platform::PropertyList::readDictionary(installed)
                                     .value(QStringLiteral("AppInstalledTime"))
                                     .toDateTime();
        // The stored start moves to today when it was missing or had run out. The marker and the
        // first sign-in cause an update without touching it: after "29 days with the marker" one
        // update is sent and the date still lies 29 days back.
        const bool renewed = c.daysAgo < 0 || (c.daysAgo >= 30 && c.minutesShort == 0);
        EXPECT_EQ(stored.toLocalTime().date() == QDate::currentDate(), renewed || c.daysAgo == 0);
    }
    // The waits above accept more requests than expected; the exact total at the end catches a
    // surplus one.
    EXPECT_EQ(server.requestsFor(kMachineDetailsPath).size(), sent);
}

// The same user details go in with three sets of account details, so that each difference in User
// comes from the kind of account. Empty account details count as legacy.
TEST_F(PostLoginTest, SetUserDataFillsUserByAccountKind)
{
    struct Case {
        const char *name;
        QVariantMap account;
        bool zarn;
        QString loggedUserName;
        QString port;
        QString webServer;
    };
    QVariantMap storageAccount = accountDetails(Account::Storage);
    const QList<Case> cases{
        {"storage", storageAccount, true, QString(), QStringLiteral("--port=8443"), QStringLiteral("web.example")},
        {"legacy", accountDetails(Account::Legacy), false, QStringLiteral("alice-typed"), HCUtility::portParam(),
         QStringLiteral("quota.example")},
        {"no account details", QVariantMap(), false, QStringLiteral("alice-typed"), HCUtility::portParam(),
         QStringLiteral("quota.example")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User *user = User::sharedUser();
        // User is shared, so a name left by the row before could hide that the hand-over sets or
        // clears it.
        user->setLoggedUserName(QString());
        // The legacy details include the typed name for the storage row too, where it has to be
        // ignored.
        QVariantMap details = userDetails(Account::Legacy);
        details.insert(QStringLiteral("zarnsrvrport"), QStringLiteral("8443"));
        details.insert(QStringLiteral("webServerName"), QStringLiteral("web.example"));
        details.insert(QStringLiteral("quotaServername"), QStringLiteral("quota.example"));
        // The details also serve as a table from server name to address. For a storage account
        // webServerName gives "web.example", and the entry of that name gives "host-of-web". The
        // entry under the user's own name supplies Server1.
        details.insert(QStringLiteral("web.example"), QStringLiteral("host-of-web"));
        details.insert(QStringLiteral("quota.example"), QStringLiteral("host-of-quota"));
        details.insert(QStringLiteral("alice"), QStringLiteral("second.example"));
        controller.setLoggedInAccountDetails(c.account);
        // The hand-over reports its end through done, which for a storage account may come after
        // the call has returned.
        ASSERT_TRUE(completes([&](std::function<void()> done) {
            controller.setUserDataWithAccountDetails(details, c.account, done);
        }));
        EXPECT_EQ(user->UserName(), QStringLiteral("alice"));
        EXPECT_EQ(user->Password(), QStringLiteral("pw"));
        EXPECT_EQ(user->isZarnUser(), c.zarn);
        EXPECT_EQ(user->LoggedUserName(), c.loggedUserName);
        EXPECT_EQ(user->Port(), c.port);
        EXPECT_EQ(user->WebServerIP(), c.webServer);
        EXPECT_EQ(user->WebServerAddress(), c.zarn ? QStringLiteral("host-of-web") : QStringLiteral("host-of-quota"));
        EXPECT_EQ(user->Server1(), QStringLiteral("second.example"));
        // Accounts other than storage must be on the default key; for storage this line leaves the
        // answer open.
        EXPECT_TRUE(user->isDefaultKey() || c.zarn);
        if (c.zarn) {
            EXPECT_EQ(user->EncodedPwd(), QStringLiteral("epw"));
            // The details hold no private key here, and User then gets this fixed text. With a
            // pvtkey entry it gets the decrypted key, as EveryHandOverSetsEveryAccountFlag shows.
            EXPECT_EQ(user->PrivateKey(), QStringLiteral("pvtkey"));
        }
    }
}

// An account is a super account if it has a ParentAccount entry, or if its plan is Unpaid and
// planspecial is not empty. Whether it is a sub-account follows from SubAccount alone.
TEST_F(PostLoginTest, AccountKindRules)
{
    struct Case {
        const char *name;
        QVariantMap user;
        QString subAccount;
        bool superAccount;
        bool isSub;
    };
    const QList<Case> cases{
        {"sub-account", {}, QStringLiteral("true"), false, true},
        {"parent present", {{QStringLiteral("ParentAccount"), QStringLiteral("boss")}}, QStringLiteral("false"), true, false},
        {"unpaid special", {{QStringLiteral("Plan"), QStringLiteral("Unpaid")}, {QStringLiteral("planspecial"), QStringLiteral("x")}},
         QStringLiteral("false"), true, false},
        {"unpaid, empty special", {{QStringLiteral("Plan"), QStringLiteral("Unpaid")}, {QStringLiteral("planspecial"), QString()}},
         QStringLiteral("false"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The account signed in before, without a restart, was of the other kind.
        User::sharedUser()->setMIsSubAccount(!c.isSub);
        QVariantMap details = userDetails(Account::Storage);
        // Inserting a map merges it, and an entry with the same key replaces the one from
        // userDetails().
        details.insert(c.user);
        QVariantMap account = accountDetails(Account::Storage);
        account.insert(QStringLiteral("SubAccount"), c.subAccount);
        ASSERT_TRUE(completes([&](std::function<void()> done) {
            controller.setUserDataWithAccountDetails(details, account, done);
        }));
        EXPECT_EQ(controller.isSuperAccount(), c.superAccount);
        EXPECT_EQ(User::sharedUser()->mIsSubAccount(), c.isSub);
    }
}

// Whatever account was signed in before in this run, a hand-over leaves User
// with every flag of the new account and nothing of the earlier one's.
TEST_F(PostLoginTest, EveryHandOverSetsEveryAccountFlag)
{
    User *user = User::sharedUser();
    // Hands over an account of the given kind with extra entries merged over the basic ones, and
    // tells whether the hand-over finished. It uses the same controller and User each time, since
    // what one account leaves behind for the next is the subject here.
    const auto handOver = [this](Account kind, const QVariantMap &moreUser, const QVariantMap &moreAccount) {
        QVariantMap details = userDetails(kind);
        details.insert(moreUser);
        QVariantMap account = accountDetails(kind);
        account.insert(moreAccount);
        controller.setLoggedInAccountDetails(account);
        return completes([&](std::function<void()> done) {
            controller.setUserDataWithAccountDetails(details, account, done);
        });
    };

    // A business sub-account on a mobile plan, with its own key and address.
    ASSERT_TRUE(handOver(Account::Storage,
                         {{QStringLiteral("pvtkey"), TextExtensions::encryptedString(QStringLiteral("own-key"))},
                          {QStringLiteral("serverIP"), QStringLiteral("10.0.0.9")}},
                         {{QStringLiteral("SubAccount"), QStringLiteral("true")},
                          {QStringLiteral("AccountPlanType"), QStringLiteral("MobileOnly")},
                          {QStringLiteral("IsBusiness"), QStringLiteral("true")},
                          {QStringLiteral("EncType"), QStringLiteral("PRIVATE")}}));
    // Fatal checks, because the ones after the next hand-over prove nothing unless these values
    // were really set before.
    ASSERT_TRUE(user->mIsSubAccount());
    ASSERT_EQ(user->mAccountPlanType(), QStringLiteral("MobileOnly"));
    ASSERT_EQ(user->PrivateKey(), QStringLiteral("own-key"));

    ASSERT_TRUE(handOver(Account::Legacy, {}, {}));
    EXPECT_FALSE(user->isZarnUser());
    EXPECT_FALSE(user->mIsSubAccount());
    EXPECT_FALSE(controller.isSuperAccount());
    EXPECT_FALSE(user->isBusinessUser());
    // The account before had EncType PRIVATE, so this must have been switched back.
    EXPECT_TRUE(user->isDefaultKey());
    EXPECT_TRUE(user->mUnlimtedAccess());
    EXPECT_EQ(user->mAccountPlanType(), QString());
    // Asks for null, not just empty: the value must have been cleared, and an empty text stored in
    // its place would fail.
    EXPECT_TRUE(user->PrivateKey().isNull());
    EXPECT_TRUE(user->serverIP().isNull());
    EXPECT_TRUE(user->EncodedPwd().isNull());
    EXPECT_TRUE(user->EncodedPrivKey().isNull());
    EXPECT_TRUE(user->mMPCName().isNull());
    EXPECT_EQ(user->LoggedUserName(), QStringLiteral("alice-typed"));

    // An administrator after the legacy account keeps nothing of its typed
    // name; a legacy account after the administrator is none.
    ASSERT_TRUE(handOver(Account::Storage, {{QStringLiteral("ParentAccount"), QStringLiteral("boss")}}, {}));
    EXPECT_TRUE(user->isZarnUser());
    EXPECT_TRUE(controller.isSuperAccount());
    EXPECT_FALSE(user->mIsSubAccount());
    EXPECT_TRUE(user->LoggedUserName().isNull());
    EXPECT_TRUE(user->LoggedPassword().isNull());
    // The same ParentAccount entry that made the storage account a super account has no such
    // effect on a legacy one.
    ASSERT_TRUE(handOver(Account::Legacy, {{QStringLiteral("ParentAccount"), QStringLiteral("boss")}}, {}));
    EXPECT_FALSE(controller.isSuperAccount());
}

TEST_F(PostLoginTest, ComputerFolderNameCompletesTheLegacyEntry)
{
    const QString statePath =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    QDir().mkpath(QFileInfo(statePath).absolutePath());
    // An entry of another user, which has to survive whatever is done for alice.
    const QVariantMap other{{QStringLiteral("bob"), QVariantMap{{QStringLiteral("MultipleMacFolderName"), QStringLiteral("Desk")}}}};
    ASSERT_TRUE(platform::PropertyList::write(statePath, other));
    User::sharedUser()->setUserName(QStringLiteral("alice"));

    User::sharedUser()->setZarnUser(true);
    // A storage account takes the machine's name and leaves the state file alone.
    EXPECT_EQ(controller.mpcName(), QStringLiteral("/") + HCUtility::machineName());
    EXPECT_EQ(platform::PropertyList::readDictionary(statePath), other);

    User::sharedUser()->setZarnUser(false);
    // For a legacy account without an entry the name is empty, so just the slash remains, and the
    // call itself writes the missing entry with its default values.
    EXPECT_EQ(controller.mpcName(), QStringLiteral("/"));
    const QVariantMap entry = platform::PropertyList::readDictionary(statePath).value(QStringLiteral("alice")).toMap();
    EXPECT_EQ(entry, (QVariantMap{{QStringLiteral("MultipleMacFolderName"), QString()},
                                  {QStringLiteral("EnableMultipleMacBackupKey"), QStringLiteral("0")}}));

    User::sharedUser()->setUserName(QStringLiteral("bob"));
    // Read from bob's entry, which shows that writing alice's did not displace it.
    EXPECT_EQ(controller.mpcName(), QStringLiteral("/Desk"));
}

// Power-off waits for this program while an account is signed in: the
// session manager's delay lock is held from the sign-in, released once the
// stops are written at power-off, taken again when the power-off is called
// off, and released at sign-out.
TEST_F(PostLoginTest, PowerOffIsHeldWhileSignedInUntilTheStopsAreWritten)
{
    LogindStandIn logind;
    ASSERT_TRUE(logind.isRegistered());
    platform::SessionWatcher::setBusOverride(QDBusConnection::sessionBus());
    controller.registerObservers();
    platform::SessionWatcher::setBusOverride(QDBusConnection(QString()));
    ASSERT_TRUE(controller.sessionWatcher()->isWatching()) << controller.sessionWatcher()->problem().toStdString();
    ASSERT_TRUE(startDaemon());
    // Registering the observers takes no lock; without a signed-in account there is nothing to
    // hold the power-off for.
    EXPECT_EQ(logind.heldLocks(), 0);

    signIn(Account::Storage);
    EXPECT_EQ(logind.heldLocks(), 1);
    ASSERT_EQ(logind.inhibitCalls().size(), 1);
    EXPECT_TRUE(logind.inhibitCalls().first().startsWith("shutdown|"));
    EXPECT_TRUE(logind.inhibitCalls().first().endsWith("|delay"));

    // True announces that the power-off begins, false that it was called off.
    ASSERT_TRUE(logind.announcePowerOff(true));
    EXPECT_TRUE(waitForCondition([&logind] { return logind.heldLocks() == 0; }));
    ASSERT_TRUE(logind.announcePowerOff(false));
    EXPECT_TRUE(waitForCondition([&logind] { return logind.heldLocks() == 1; }));

    controller.onDisconnect();
    EXPECT_TRUE(waitForCondition([&logind] { return logind.heldLocks() == 0; }));
}

// The account list found the account moved to the storage service but gave
// no details: no switch marker (there is no user to name its folder).
TEST_F(PostLoginTest, EmptyDetailsFromTheAccountListChangeNothing)
{
    view->setIsDisconnected(true);
    controller.setLoggedInAccountDetails(accountDetails(Account::Storage));
    const QString unnamedMarker = SessionValues::keyPath(QStringLiteral("RsyncSwitchFile"));
    // The placeholder for the user's name is still in the path, which proves that no user is set.
    ASSERT_TRUE(unnamedMarker.contains(QStringLiteral("%@")));
    bool done = false;
    controller.authList(QVariantMap(), [&done] { done = true; });
    // Checked without running the event loop: with empty details done has to be called before
    // authList() returns.
    EXPECT_TRUE(done);
    EXPECT_FALSE(QFileInfo::exists(unnamedMarker));
    // A folder with the placeholder in its name would show that the marker had at least been
    // attempted.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(unnamedMarker).absolutePath()));
    EXPECT_TRUE(controller.loggedInUserDetails().isEmpty());
}

TEST_F(PostLoginTest, PushedSettingsReplaceTheLastPushKeepingTheApplicationsOwn)
{
    User::sharedUser()->setUserName(QStringLiteral("alice"));
    // These two values belong to the application and appear in neither push, so both have to
    // outlast the reloads.
    QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("de")});
    QSettings().setValue(QStringLiteral("logsFrom"), 2);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(OVMainController::settingsDefaultsPath()).absolutePath()));
    ASSERT_TRUE(platform::PropertyList::write(
        OVMainController::settingsDefaultsPath(),
        QVariantMap{{QStringLiteral("BandwidthLimit"), 40}, {QStringLiteral("RetainLogs"), true}}));
    controller.reloadRemoteDetailsClient();
    {
        QSettings settings;
        EXPECT_EQ(settings.value(QStringLiteral("BandwidthLimit")).toInt(), 40);
        EXPECT_EQ(settings.value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("de")});
    }

    // The console dropped the bandwidth limit: it is no longer in force.
    ASSERT_TRUE(platform::PropertyList::write(OVMainController::settingsDefaultsPath(),
                                              QVariantMap{{QStringLiteral("RetainLogs"), false}}));
    // A reload replaces the earlier push as a whole: a key missing from the new file is removed,
    // not kept at its old value of 40.
    controller.reloadRemoteDetailsClient();
    QSettings settings;
    EXPECT_FALSE(settings.contains(QStringLiteral("BandwidthLimit")));
    EXPECT_FALSE(settings.value(QStringLiteral("RetainLogs")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("de")});
    EXPECT_EQ(settings.value(QStringLiteral("logsFrom")).toInt(), 2);
}

TEST_F(PostLoginTest, SchedulerChannelCarriesTheBackupType)
{
    ASSERT_TRUE(startDaemon());
    User::sharedUser()->setUserName(QStringLiteral("alice"));
    // There is no sign-in in this test, so the connection has to be opened by hand.
    controller.connectToDaemon();
    controller.updateDetailsServer(QStringLiteral("Scheduler"));
    controller.updateDetailsServer(QStringLiteral("Settings"));
    ASSERT_TRUE(waitForCondition([this] { return daemon.receivedOfType(QStringLiteral("RemoteManage")).size() == 2; }));
    const QList<QVariantMap> sent = daemon.receivedOfType(QStringLiteral("RemoteManage"));
    EXPECT_EQ(sent.at(0).value(QStringLiteral("data")).toMap().value(QStringLiteral("BackupType")).toString(),
              QStringLiteral("online"));
    // The Settings message is the counterpart: the backup type belongs to the Scheduler channel
    // and must not slip into others.
    EXPECT_FALSE(sent.at(1).value(QStringLiteral("data")).toMap().contains(QStringLiteral("BackupType")));
    EXPECT_EQ(sent.at(0).value(QStringLiteral("data")).toMap().value(QStringLiteral("UserName")).toString(),
              QStringLiteral("alice"));
}

} // namespace

namespace {

// Two lists are written, one in file 20 and one in file 22. Mounting a volume that holds a path of
// the first makes file 88 appear, and one that holds a path of the second makes file 89 appear.
TEST_F(PostLoginTest, MountedVolumeFlagsTheSetsThatHoldIt)
{
    User::sharedUser()->setUserName(QStringLiteral("alice"));
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    auto file = [](int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); };
    QDir().mkpath(QFileInfo(file(20)).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(file(20), QVariantList{QStringLiteral("/Volumes/Disk/Photos")}));
    ASSERT_TRUE(platform::PropertyList::write(file(22), QVariantList{QStringLiteral("/Volumes/Other/Music")}));

    struct Case {
        const char *volume;
        bool online;
        bool local;
    };
    // Disk2 shares its beginning with Disk, but no listed path lies on it, so it must set no flag.
    const QList<Case> cases{{"/Volumes/Disk2", false, false},
                            {"/Volumes/Disk", true, false},
                            {"/Volumes/Other", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volume);
        // Removes the flags of the row before, so that a file found afterwards was written by this
        // mount.
        QFile::remove(file(88));
        QFile::remove(file(89));
        controller.VolumeDidMount(QLatin1String(c.volume));
        EXPECT_EQ(QFileInfo::exists(file(88)), c.online);
        EXPECT_EQ(QFileInfo::exists(file(89)), c.local);
        if (c.online) {
            QFile flag(file(88));
            ASSERT_TRUE(flag.open(QIODevice::ReadOnly));
            EXPECT_EQ(flag.readAll(), QByteArray("alice"));
        }
    }
}

} // namespace

namespace {

TEST_F(PostLoginTest, StringEncodingRunsTheUtilityWithAPrivateArgumentFile)
{
    ZarnStandIn zarn(env);
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("ENCODED")};
    ZarnStandIn::Run silent;
    // The second run writes no output file, which is the case of a utility that gives no answer.
    zarn.script({answer, silent});
    controller.setLoggedInAccountDetails({{QStringLiteral("IsZarn"), true}});

    EXPECT_EQ(encodeAndWait(controller, QStringLiteral("secret")), QStringLiteral("ENCODED"));
    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().first();
    // The command line holds a single argument, so the real options do not show in the process
    // list; effectiveArguments() gives those found in the argument file.
    EXPECT_EQ(run.arguments.size(), 1);
    EXPECT_EQ(run.argumentFileMode, 0600);
    const QStringList lines = run.effectiveArguments();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("--string-encode=")
                                       + env.keys().value(QStringLiteral("UtilityStringEncodePrefix")).toString()));
    // Even in the private file the text does not stand in plain form.
    EXPECT_FALSE(lines.at(0).contains(QStringLiteral("secret")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("--out-file=")));
    // Both temporary files must be gone once the answer is there.
    EXPECT_FALSE(QFileInfo::exists(run.argumentFile));
    // Cuts the option name off, so that "--out-file=/tmp/x" leaves "/tmp/x".
    EXPECT_FALSE(QFileInfo::exists(lines.at(1).mid(QStringLiteral("--out-file=").size())));

    // No answer written: nothing, not an empty text.
    EXPECT_TRUE(encodeAndWait(controller, QStringLiteral("secret")).isNull());
}

} // namespace

namespace {

// A storage account's hand-over waits for the utility's encoding of the key.
// The window keeps answering meanwhile; a utility that never answers is
// stopped at the limit, and one that is missing ends the wait at once: the
// sign-in then goes on in the same order, with the failure traced and the
// encoded key file left unwritten.
TEST_F(PostLoginTest, SignInWaitsForTheStringEncodingWithoutBlockingTheWindow)
{
    // An empty encodedKey also means that the key file must not exist, and a null message that no
    // failure is expected in the trace.
    struct Case {
        const char *name;
        std::optional<ZarnStandIn::Run> run; // none: the utility is missing
        QString encodedKey;                  // empty: the encoding failed
        QString message;
    };
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("ENCODED")};
    const QList<Case> cases{
        {"normal answer", answer, QStringLiteral("ENCODED"), QString()},
        {"never ends", ZarnStandIn::Run::hanging(), QString(), ZarnStringEncodeJob::kTimedOutMessage},
        {"missing utility", std::nullopt, QString(), ZarnStringEncodeJob::kMissingUtilityMessage},
    };
    // One list for all three rows: a failed encoding must not change what the daemon hears or in
    // which order.
    const QStringList expected =
        QStringList{"NormalLogin:0", "BackupSetChanged:Online", "BackupSetChanged:Local", "CalculateSize:0",
                    "RemoteManage:EnableDisable"}
        + kChannels;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment caseEnv;
        DaemonStandIn caseDaemon;
        ASSERT_TRUE(caseDaemon.start(caseEnv.keys().value(QStringLiteral("TCPPortFile")).toString()));
        ZarnStandIn zarn(caseEnv);
        // A short limit only where it is to be reached: a loaded machine may
        // take longer for a normal answer.
        if (c.run && c.run->hang)
            caseEnv.setKey(QStringLiteral("UtilityStringEncodeTimeout"), QStringLiteral("0.3"));
        if (c.run)
            zarn.script({*c.run});
        else
            caseEnv.setKey(QStringLiteral("ExecuterPathZarn"), caseEnv.root() + QStringLiteral("/no-such-utility"));
        QStringList traces;
        // The sink is shared by the process and refers to the local list, so the earlier one has
        // to be put back before the list goes out of scope.
        const StorageTrace::Sink previous =
            StorageTrace::setSink([&traces](const QString &line, bool) { traces << line; });
        WebServiceStandIn caseServer;
        ASSERT_TRUE(caseServer.start());
        caseServer.pointServiceKeysAt(caseEnv);
        OVMainController caseController;
        caseController.setMLoginViewController(new LoginViewController);
        caseController.setDelayScale(0.001);
        int ticks = 0;
        QTimer window;
        // With an interval of zero the timer fires whenever the event loop gets round to it, so
        // the count grows only while the window could answer too.
        window.setInterval(0);
        QObject::connect(&window, &QTimer::timeout, [&ticks] { ++ticks; });
        window.start();

        // Called directly, since the fixture's signIn() would itself wait for the end of the
        // encodings.
        caseController.loginSuccessfulWithDetails(userDetails(Account::Storage), accountDetails(Account::Storage));
        // True even when the utility is missing: that failure, too, is reported after the call has
        // returned.
        EXPECT_TRUE(caseController.isWaitingForSignInEncodings());
        if (c.run && c.run->hang) {
            // Still waiting, and the event loop runs.
            ASSERT_TRUE(waitForCondition([&ticks] { return ticks >= 5; }));
            EXPECT_TRUE(caseController.isWaitingForSignInEncodings());
            // The first announcement is held back until the encoding has ended, one way or the
            // other.
            EXPECT_TRUE(caseDaemon.receivedOfType(QStringLiteral("NormalLogin")).isEmpty());
        }
        EXPECT_EQ(announcementsUntilChannels(caseDaemon), expected);
        EXPECT_FALSE(caseController.isWaitingForSignInEncodings());
        EXPECT_EQ(User::sharedUser()->EncodedPrivKey(), c.encodedKey);
        const QString encodedKeyFile =
            SessionValues::applicationFile(ApplicationFile::EncKeyPath) + QStringLiteral("ENCL");
        // After a failure there must be no file at all, as an empty one could be taken for an
        // encoded key.
        EXPECT_EQ(QFileInfo::exists(encodedKeyFile), !c.encodedKey.isEmpty());
        if (!c.message.isNull()) {
            EXPECT_TRUE(traces.contains(c.message)) << traces.join(QLatin1Char('\n')).toStdString();
        }
        StorageTrace::setSink(previous);
    }
}

} // namespace
