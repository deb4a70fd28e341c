// Sign-out against the daemon stand-in, and the per-account state files
// that the sign-in and the sign-out keep.

#include "DaemonStandIn.h"
#include "EncodingWait.h"
#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "StopRecordingViews.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"
#include "account/LoginViewController.h"
#include "account/OVDeviceController.h"
#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/CollectionExtensions.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/ArchivedObject.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "shell/OVMainController.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QVariantMap job(const QString &profile, int type, int startType)
{
    // The detailed type follows from the type: job(me(), 1, 0) carries 8, while job(me(), 3, 0)
    // carries 0.
    return {{"profileName", profile}, {"operationType", type}, {"operationDetailedType", type == 1 ? 8 : 0},
            {"operationStartType", startType}};
}

// A file that cannot be opened reads as empty, so comparing with non-empty text also proves that
// the file exists, but an empty result does not tell a missing file from an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps just the nine permission bits, so results compare directly with octal values such as 0600.
// A failed stat gives -1, which matches no mode, so a missing file fails the expectation.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// GoogleTest builds a fresh fixture for every test, so the recorded steps and stop counts start
// empty. Member order matters here, since members are constructed from top to bottom and destroyed
// in reverse.
class SignOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared user and the file manager are reached through static accessors and not owned
        // by the fixture, so the account is set again before every test.
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        User::sharedUser()->setZarnUser(true);
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        controller.setMBackupViewController(backup);
        controller.setMRemoteViewController(remote);
        controller.setMLocalBackupViewController(local);
        controller.setMLoginViewController(signIn);
        controller.setReconnectBackoff(20, 80);
        controller.setDelayScale(0);
        // The receiver is the connection's context object: destroying it ends the recording,
        // whatever the controller still emits.
        QObject::connect(&controller, &OVMainController::stepTaken, &receiver,
                         [this](const QString &step) { steps.append(step); });
        // The views' questions (a stop that could not be sent) are declined.
        controller.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            questions.append(message);
            return clicks.answer(message, buttons);
        };
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // daemon that did not start. The daemon is given the same port file path that the
        // environment's keys hold.
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
    }
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    // Takes a map from account name to that account's list of jobs. The assertion returns from
    // this helper alone: after a failed write the calling test is marked failed but carries on.
    void writeJobs(const QVariantMap &jobs)
    {
        const QString path = env.keys().value(QStringLiteral("CurrentJobs")).toString();
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, jobs));
    }

    // Sends a marker and waits for it: everything sent before it has arrived.
    QStringList typesUntilMarker()
    {
        bool arrived = false;
        QStringList types;
        for (const QVariantMap &message : daemon.settledMessages(
                 [this](const QVariantMap &marker) { controller.sendDataTag(marker, 0); }, &arrived)) {
            // Pings are dropped so that exact comparisons, such as with a list holding just
            // "Logout", do not depend on whether one was sent meanwhile.
            if (message.value("type") != QLatin1String("PingMessage"))
                types << message.value("type").toString();
        }
        // This has to be an EXPECT, because the fatal ASSERT macros can be used only in functions
        // returning void.
        EXPECT_TRUE(arrived);
        return types;
    }

    // The daemon goes away, the sign-out runs, the daemon comes back: what
    // it then receives, greetings left out.
    QStringList typesAfterASignOutWithTheDaemonAway(const std::function<void()> &signOut)
    {
        signIn->setDelegate(&controller);
        controller.connectToDaemon();
        EXPECT_TRUE(daemon.waitForClient());
        daemon.stop();
        // The controller learns of the lost link through the event loop. Without this wait the
        // next message could go into the dying connection instead of being held back, and its
        // absence later would prove nothing.
        EXPECT_TRUE(waitForCondition([this] { return !controller.daemon().connected(); }));
        // Waiting before the sign-out began: it belongs to the session that ends.
        controller.sendDataTag({{"type", "Stale"}}, 0);
        signOut();
        // This helper does not call connectToDaemon() again: the marker arrives once the
        // controller has a new link, and what the sign-out queued must come ahead of it.
        EXPECT_TRUE(daemon.restart());
        return typesUntilMarker();
    }

    // The path is built for one account, so these checks read alice's own file.
    QString disconnectFile() const { return SessionValues::keyPath("DisconnectFilePath", "alice"); }
    // The computer user, as distinct from the account "alice". Job entries and the "Logout"
    // message carry both names, and a job counts as this profile's when its profileName equals
    // this value.
    static QString me() { return HCUtility::currentConsoleUserName(); }

    // Declared first so that it exists before the members below are built and outlives them during
    // destruction.
    TestEnvironment env;
    DaemonStandIn daemon;
    // The real main controller and views, the steps it takes toward them
    // recorded; the restore view counts the stops it is asked for.
    OVMainController controller;
    // Declared after the controller and therefore destroyed before it, which cuts the connection
    // before the controller's destructor runs. A step emitted there cannot reach the list, which
    // is already gone.
    QObject receiver;
    QStringList steps;
    QStringList questions;
    QuestionClicks clicks{QuestionClicks::declining()};
    BackupViewController *backup = new BackupViewController;
    RemoteViewController *remote = new RemoteViewController;
    // Built from the remote pointer, so it must stay below that member: initialisation follows
    // declaration order.
    RemoteStops remoteStops{remote};
    LocalBackupViewController *local = new LocalBackupViewController;
    LoginViewController *signIn = new LoginViewController;
    int backupStops() const { return int(steps.count(QStringLiteral("backup.stopProcess"))); }
    int localStops() const { return int(steps.count(QStringLiteral("local.stopLocalBackup"))); }
    // Joins two sources: recorded step names for the backup and local views, and a separate
    // counter for the restore view. The total grows through a test, so later checks compare it
    // with an earlier reading.
    int stops() const { return backupStops() + remoteStops.stops + localStops(); }
};

} // namespace

TEST_F(SignOutTest, SignOutStopsOnlyThisProfilesInteractiveJobsAndLogsOut)
{
    // Of alice's ten jobs, four belong to me() with start type 0 (types 0, 2, 3 and 1), matching
    // the four stops expected below: one backup, two restore, one local. The rest differ in start
    // type or profile, and bob's two jobs would qualify but for the account.
    writeJobs({{"alice",
                QVariantList{job(me(), 0, 0), job(me(), 0, 1), job(me(), 0, 2), job(me(), 2, 0), job(me(), 2, 2),
                             job(me(), 3, 0), job(me(), 1, 0), job(me(), 1, 1), job("someone-else", 0, 0),
                             job("someone-else", 1, 0)}},
               {"bob", QVariantList{job(me(), 0, 0), job(me(), 2, 0)}}});
    controller.setQuotaIntervals(60000, 60000);
    // The reload has to be running beforehand, otherwise finding it stopped after the sign-out
    // would show nothing.
    controller.startRsyncQuotaReload();
    // Queued while the link is down: it belongs to the session that ends.
    controller.sendDataTag({{"type", "Stale"}}, 0);

    controller.onDisconnect();
    EXPECT_EQ(backupStops(), 1);
    EXPECT_EQ(remoteStops.stops, 2);
    EXPECT_EQ(localStops(), 1);
    EXPECT_FALSE(controller.isRsyncQuotaReloadRunning());
    EXPECT_EQ(contents(disconnectFile()), "1");

    controller.connectToDaemon();
    // The link opens only after the sign-out, so this list shows what the queue still held:
    // "Stale" was dropped and the "Logout" queued during the sign-out survived.
    EXPECT_EQ(typesUntilMarker(), QStringList{"Logout"});
    daemon.clearReceived();
    controller.onDisconnect();
    controller.sendDataTag({{"type", "Marker"}}, 0);
    // The marker was sent after the sign-out, so once it has arrived the count of "Logout"
    // messages taken below is final.
    ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("Marker").isEmpty(); }));
    const QList<QVariantMap> logouts = daemon.receivedOfType("Logout");
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first().value("data").toMap(),
              (QVariantMap{{"profileName", me()}, {"orvaneUserName", "alice"}}));

    // Without the running-jobs file nothing is stopped; "Logout" still goes.
    QFile::remove(env.keys().value(QStringLiteral("CurrentJobs")).toString());
    const int before = stops();
    controller.onDisconnect();
    EXPECT_EQ(stops(), before);
    EXPECT_EQ(typesUntilMarker(), QStringList{"Logout"});
}

TEST_F(SignOutTest, TheStopsOfADeletedComputerReachADaemonThatWasAwayDuringTheSignOut)
{
    const QStringList types = typesAfterASignOutWithTheDaemonAway([this] { controller.performLogoutOnComputerDelete(); });
    EXPECT_FALSE(types.contains("Stale"));
    // The filter keeps order and duplicates, so this demands each of the three types exactly once
    // and in this sequence, while ignoring other messages.
    EXPECT_EQ(types.filter(QRegularExpression("^(StopSync|Logout|MachineDelete)$")),
              (QStringList{"StopSync", "Logout", "MachineDelete"}))
        << types.join(' ').toStdString();
}

TEST_F(SignOutTest, TheStopsOfAReplacedComputerReachADaemonThatWasAwayDuringTheSignOut)
{
    writeJobs({{"alice", QVariantList{job(me(), 0, 0)}}});
    const QStringList types =
        typesAfterASignOutWithTheDaemonAway([this] { remote->deviceController()->logoutOnMachineAdopt(true); });
    EXPECT_FALSE(types.contains("Stale"));
    // Presence must be asserted before the positions are compared: indexOf gives -1 for a missing
    // type, which would pass as "earlier than Logout".
    ASSERT_TRUE(types.contains("BackupRestore")) << types.join(' ').toStdString();
    ASSERT_TRUE(types.contains("StopAllChannel")) << types.join(' ').toStdString();
    ASSERT_TRUE(types.contains("Logout")) << types.join(' ').toStdString();
    EXPECT_LT(types.indexOf("BackupRestore"), types.indexOf("Logout"));
    EXPECT_LT(types.indexOf("StopAllChannel"), types.indexOf("Logout"));
}

TEST_F(SignOutTest, AProfileBlockSignsOutHereAndSendsNothing)
{
    // The first test shows a sign-out stopping jobs just like these two, so the zero stops
    // expected below cannot come from a lack of candidates.
    writeJobs({{"alice", QVariantList{job(me(), 0, 0), job(me(), 2, 0)}}});
    // With the link open, anything the block sent would arrive ahead of the marker, which gives
    // the empty list at the end its meaning.
    controller.connectToDaemon();
    ASSERT_TRUE(daemon.waitForClient());
    controller.setQuotaIntervals(60000, 60000);
    controller.startRsyncQuotaReload();

    controller.blockProfileFromWeb();
    EXPECT_EQ(contents(disconnectFile()), "1");
    EXPECT_FALSE(controller.isRsyncQuotaReloadRunning());
    EXPECT_EQ(stops(), 0);
    EXPECT_EQ(typesUntilMarker(), QStringList());
}

TEST_F(SignOutTest, ScheduledJobsGetTheSignInPasswordOfThisAccountOnly)
{
    const QString path = SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An item's owner is the account and the computer user joined as "account: user", and both
    // halves have to match before its password is replaced.
    const QString owner = "alice: " + me();
    const auto item = [](const QString &user, const QString &password, const QString &name) {
        platform::ArchivedObject object;
        object.className = "OrvaneScheduleItem";
        object.fields = {{"username", user}, {"password", password}, {"scheduleName", name}, {"hour", 4}};
        return QVariant::fromValue(object);
    };
    struct Case {
        bool zarn;
        const char *expected;
    };
    for (const Case &c : {Case{true, "EPassword"}, Case{false, "OrvanePassword"}}) {
        SCOPED_TRACE(c.expected);
        // Three items belong to the owner with different old passwords. The other two each differ
        // in one half of the owner: another account, then another computer user. The list is
        // written anew in each round, so the second case starts from the old passwords again.
        const QVariantList items{item(owner, "old1", "a"), item(owner, "old2", "b"), item(owner, "old3", "c"),
                                 item("bob: " + me(), "bobs", "d"), item("alice: someone-else", "theirs", "e")};
        ASSERT_TRUE(CollectionExtensions::writeToArchivedFileWithKey(items, path, "Schedules"));
        // Starts the file at 0600, so the 0660 found afterwards must come from the call under
        // test.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        controller.setLoggedInUserDetails({{"OrvaneUsername", "alice"}, {"isZarn", c.zarn},
                                           {"EPassword", "e-secret"}, {"OrvanePassword", "o-secret"}});

        controller.validatePasswordOfScheduledJobs();
        const auto back = CollectionExtensions::initWithContentsOfArchivedFileWithKey(path, "Schedules",
                                                                                      {"OrvaneScheduleItem"});
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), 5);
        const QString wanted = c.zarn ? "e-secret" : "o-secret";
        QStringList passwords;
        for (const QVariant &entry : *back) {
            const platform::ArchivedObject object = entry.value<platform::ArchivedObject>();
            passwords << object.fields.value("password").toString();
            // The hour stands for the fields that are not passwords: rewriting the archive must
            // carry them over unchanged.
            EXPECT_EQ(object.fields.value("hour").toInt(), 4);
        }
        EXPECT_EQ(passwords, (QStringList{wanted, wanted, wanted, "bobs", "theirs"}));
        EXPECT_EQ(modeOf(path), 0660) << "the shared group's";
    }
}

TEST_F(SignOutTest, WebManagementStateAtSignIn)
{
    const QString path = SessionValues::keyPath("WebmanagementFilePath");
    const QString temporary = SessionValues::keyPath("WebmanagementFilePathTemp");
    struct Case {
        const char *state;
        const char *after;
        bool tempEntryLeft;
    };
    // State "2" becomes "3" and alice's temporary entry stays. States "1" and "3" keep their
    // value, but her temporary entry is removed. Bob also has "2" and a temporary entry, and
    // neither may change.
    for (const Case &c : {Case{"2", "3", true}, Case{"1", "1", false}, Case{"3", "3", false}}) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"alice", c.state}, {"bob", "2"}}));
        ASSERT_TRUE(platform::PropertyList::write(temporary, QVariantMap{{"alice", "1"}, {"bob", "1"}}));
        controller.initialiseWebManagement();
        EXPECT_EQ(platform::PropertyList::readDictionary(path), (QVariantMap{{"alice", c.after}, {"bob", "2"}}));
        EXPECT_EQ(platform::PropertyList::readDictionary(temporary).contains("alice"), c.tempEntryLeft);
        EXPECT_TRUE(platform::PropertyList::readDictionary(temporary).contains("bob"));
    }

    controller.writeWebManagementStateForUser(true, "carol");
    EXPECT_EQ(platform::PropertyList::readDictionary(path).value("carol").toString(), "1");
    // Switching off removes the account's entry altogether instead of storing another value for
    // it.
    controller.writeWebManagementStateForUser(false, "carol");
    EXPECT_FALSE(platform::PropertyList::readDictionary(path).contains("carol"));
    // A file that cannot be read holds other accounts' states: left alone.
    ASSERT_TRUE(platform::AtomicFile::write(path, "not a property list"));
    controller.writeWebManagementStateForUser(true, "carol");
    EXPECT_EQ(contents(path), "not a property list");
}

TEST_F(SignOutTest, RememberMeOffKeepsTheRestOfTheSignInDetails)
{
    const QString path = SessionValues::applicationFile(ApplicationFile::LastUserLoginDetailsFilePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QVariantMap details{{"Username", "alice"}, {"RememberDetails", 1}, {"Password", "scrambled"}};
    ASSERT_TRUE(platform::PropertyList::write(path, details));

    // Passing 1 must leave the stored details exactly as they were, and both user folders have to
    // exist afterwards.
    controller.rememberMe(1);
    EXPECT_EQ(platform::PropertyList::readDictionary(path), details);
    EXPECT_TRUE(QFileInfo(SessionValues::applicationFile(ApplicationFile::UserFolder)).isDir());
    EXPECT_TRUE(QFileInfo(SessionValues::applicationFile(ApplicationFile::RootUserFolder)).isDir());

    controller.rememberMe(0);
    // Just the flag goes from 1 to 0; the user name and the scrambled password remain in the file.
    QVariantMap expected = details;
    expected.insert("RememberDetails", 0);
    EXPECT_EQ(platform::PropertyList::readDictionary(path), expected);
    EXPECT_EQ(modeOf(path), 0600);

    ASSERT_TRUE(platform::AtomicFile::write(path, "garbage"));
    // With unreadable contents there are no details to carry over, so the file must stay as it is
    // and not be replaced by one holding the flag alone.
    controller.rememberMe(0);
    EXPECT_EQ(contents(path), "garbage");
}

TEST_F(SignOutTest, EncryptionKeyFilesWithAndWithoutAPrivateKey)
{
    ZarnStandIn zarn(env);
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("ENCODED")};
    zarn.script({answer});
    controller.setLoggedInAccountDetails({{"IsZarn", true}});
    const QString keyFile = SessionValues::applicationFile(ApplicationFile::EncKeyPath);
    const QString preferences = SessionValues::applicationFile(ApplicationFile::EncPrefKeyPath);
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    const QString prefix = env.keys().value("UtilityStringEncodePrefix").toString();

    controller.setLoggedInUserDetails({{"OrvaneUsername", "alice"}});
    // The work finishes through a callback, so the files and the recorded runs are examined only
    // after completes() returns.
    ASSERT_TRUE(completes([this](std::function<void()> done) { controller.setEncryptionDetails(done); }));
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    // The "ENCL" file holds the utility's output after a further encryptedString() pass, not the
    // raw "ENCODED".
    EXPECT_EQ(contents(keyFile + "ENCL"), TextExtensions::encryptedString("ENCODED").toUtf8());
    ASSERT_EQ(zarn.received().size(), 1);
    // The same run as an encoding of the text "pvtkey" itself.
    encodeAndWait(controller, "pvtkey");
    ASSERT_EQ(zarn.received().size(), 2);
    // Comparing the two runs' first arguments shows which text was encoded without spelling out
    // its encoded form: without a private key it is the literal "pvtkey".
    EXPECT_EQ(zarn.received().first().effectiveArguments().first(), zarn.received().at(1).effectiveArguments().first());
    EXPECT_TRUE(zarn.received().first().effectiveArguments().first().startsWith("--string-encode=" + prefix));
    zarn.clearReceived();

    ASSERT_TRUE(platform::PropertyList::write(preferences, QVariantMap{{"bob", "bobs-key"}}));
    const QString scrambled = TextExtensions::encryptedString("k3y");
    // The details carry the key scrambled. It goes into the key file and the preferences in that
    // form, whereas the run compared below must match an encoding of the plain "k3y".
    controller.setLoggedInUserDetails({{"OrvaneUsername", "alice"}, {"pvtkey", scrambled}});
    ASSERT_TRUE(completes([this](std::function<void()> done) { controller.setEncryptionDetails(done); }));
    EXPECT_EQ(contents(keyFile), scrambled.toUtf8());
    // Alice's key is merged into the existing dictionary, so bob's entry has to survive.
    EXPECT_EQ(platform::PropertyList::readDictionary(preferences),
              (QVariantMap{{"bob", "bobs-key"}, {"alice", scrambled}}));
    encodeAndWait(controller, "k3y");
    ASSERT_EQ(zarn.received().size(), 2);
    EXPECT_EQ(zarn.received().first().effectiveArguments().first(), zarn.received().at(1).effectiveArguments().first());
    for (const QString &secret : {keyFile, preferences, keyFile + "ENCL"})
        EXPECT_EQ(modeOf(secret), 0600) << secret.toStdString();

    // The key preferences exist but cannot be read: other accounts' keys stay.
    ASSERT_TRUE(platform::AtomicFile::write(preferences, "garbage", platform::FileAccess::Secret));
    ASSERT_TRUE(completes([this](std::function<void()> done) { controller.setEncryptionDetails(done); }));
    EXPECT_EQ(contents(preferences), "garbage");
}

TEST_F(SignOutTest, SignInCallbacksRedisplayTheFloatingWindowAndStateFilesAreMadeOnce)
{
    controller.willNeedToConfigureAccountForUser("alice");
    controller.configureAccountFailedForUser("failed", "alice");
    controller.willAcceptPrivatekeyForUser("alice");
    // Three different callbacks ran, and the count of three means none of them skipped the window
    // or showed it twice in place of another.
    EXPECT_EQ(steps.count(QStringLiteral("login.displayFloatingWindow")), 3);

    const QString zarnFile = SessionValues::applicationFile(ApplicationFile::ZarnUserDetails);
    QDir().mkpath(QFileInfo(zarnFile).absolutePath());
    controller.writeZarnStatusToFile();
    EXPECT_EQ(platform::PropertyList::readDictionary(zarnFile), (QVariantMap{{"isZarnUser", "1"}}));
    // Changing the stored value to "0" makes a rewrite visible: had the second call written the
    // file again as the first did, it would read "1".
    ASSERT_TRUE(platform::PropertyList::write(zarnFile, QVariantMap{{"isZarnUser", "0"}}));
    controller.writeZarnStatusToFile();
    EXPECT_EQ(platform::PropertyList::readDictionary(zarnFile), (QVariantMap{{"isZarnUser", "0"}}));

    EXPECT_FALSE(controller.isMagicFileExists());
    ASSERT_TRUE(platform::AtomicFile::write(SessionValues::keyPath("MagicFile"), ""));
    EXPECT_TRUE(controller.isMagicFileExists());
}
