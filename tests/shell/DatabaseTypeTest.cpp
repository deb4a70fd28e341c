// The server's database type (the utility's answer decides the trash view)
// and the deduplication state written for the daemon and announced to it.

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "restore/VersionViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using ZRun = ZarnStandIn::Run;

// The real main controller with the trash views and the version view the
// server's database type chooses between.
struct TrashViews {
    OVMainController controller;
    TrashViewController *trash = new TrashViewController;
    TrashDeduplicationViewController *dedupTrash = new TrashDeduplicationViewController;
    VersionViewController *version = new VersionViewController;
    TrashViews()
    {
        controller.setMTabViewController(new OVTabViewController);
        controller.setTrashViewController(trash);
        controller.setDedupTrashViewController(dedupTrash);
        version->setParent(dedupTrash);
        dedupTrash->setVersionView(version);
        version->setIsDedupTrash(true);
        controller.setMRemoteViewController(new RemoteViewController);
    }
    // The tab list tells which view was chosen. The tests wait for either view to appear in it,
    // which works because neither is listed before an answer has been applied.
    bool showsDedupTrash() const { return controller.tabViewController()->controllers().contains(dedupTrash); }
    bool showsTrash() const { return controller.tabViewController()->controllers().contains(trash); }
};

class DatabaseTypeTest : public ::testing::Test {
protected:
    // The environment variable and the shared User outlive a single test, so the flags are put to
    // a known state here and again in TearDown.
    void SetUp() override
    {
        qputenv("TMPDIR", QFile::encodeName(env.root()));
        setUpTestAccount(TestAccount::Standard);
        User::sharedUser()->setZarnUser(true);
        User::sharedUser()->setIsNewDBZarnUser(false);
        HCUtility::setUserTypeWithDedupState(false);
    }
    void TearDown() override
    {
        User::sharedUser()->setIsNewDBZarnUser(false);
        HCUtility::setUserTypeWithDedupState(false);
        qunsetenv("TMPDIR");
    }

    TestEnvironment env;
};

} // namespace

TEST_F(DatabaseTypeTest, TheUtilitysAnswerChoosesTheTrashView)
{
    struct Case {
        const char *name;
        ZRun run;
        // Expected value of the shared user's flag, and of whether the deduplicated trash is
        // shown.
        bool newDatabase;
    };
    // Only a SUCCESS item described as "new db" counts as the new database. The first case puts
    // another line ahead of the item, the third has the right description under ERROR, and the
    // last two give no usable item; these last three end like "old db", with the plain trash view.
    const QList<Case> cases{
        {"new db", ZRun::printing({"connection established\n", "<item message=\"SUCCESS\" desc=\"new db\" />\n"}), true},
        {"old db", ZRun::printing({"<item message=\"SUCCESS\" desc=\"old db\" />\n"}), false},
        {"failure text", ZRun::printing({"<item message=\"ERROR\" desc=\"new db\" />\n"}), false},
        {"error", ZRun::failing("ovzarn: unknown option\n"), false},
        {"nothing", ZRun::printing({}), false},
    };
    ZarnStandIn zarn(env);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zarn.clearReceived();
        zarn.script({c.run});
        TrashViews views;
        // Set to the opposite of what the fetch must leave behind, so the check right after the
        // call proves that the old value is cleared at once, before any answer is waited for. A
        // failed query therefore cannot keep a stale true.
        User::sharedUser()->setIsNewDBZarnUser(true);
        views.controller.fetchServerDBTypeForZarnUserWithDetails();
        EXPECT_FALSE(User::sharedUser()->isNewDBZarnUser());
        ASSERT_TRUE(waitForCondition([&] { return views.showsTrash() || views.showsDedupTrash(); }));
        EXPECT_EQ(User::sharedUser()->isNewDBZarnUser(), c.newDatabase);
        EXPECT_EQ(views.showsDedupTrash(), c.newDatabase);
        // TrashViews sets this flag to true beforehand. It ends as the inverse of the database
        // flag: "new db" turns it to false, while every other answer leaves it true.
        EXPECT_EQ(views.version->isDedupTrash(), !c.newDatabase);
        ASSERT_EQ(zarn.received().size(), 1);
    }
}

TEST_F(DatabaseTypeTest, AnAnswerAfterSignOutIsDropped)
{
    ZarnStandIn zarn(env);
    zarn.script({ZRun::printing({"<item message=\"SUCCESS\" desc=\"new db\" />\n"})});
    TrashViews views;
    // The sign-out follows without a wait in between, so the first query is still unanswered as
    // far as the test is concerned. The two scripted answers differ on purpose: if the first were
    // applied, the flag would become true.
    views.controller.fetchServerDBTypeForZarnUserWithDetails();
    views.controller.onDisconnect();
    // A second query after the sign-out is answered; the first is not applied.
    zarn.script({ZRun::printing({"<item message=\"SUCCESS\" desc=\"old db\" />\n"})});
    views.controller.fetchServerDBTypeForZarnUserWithDetails();
    ASSERT_TRUE(waitForCondition([&] { return views.showsTrash() || views.showsDedupTrash(); }));
    // Both queries must have reached the utility; otherwise the checks below could pass merely
    // because the first one never ran.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 2; }));
    EXPECT_FALSE(User::sharedUser()->isNewDBZarnUser());
    EXPECT_TRUE(views.showsTrash());
}

namespace {

class DeduplicationFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        User::sharedUser()->setZarnUser(true);
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        // The daemon has to be listening, with its port file written, before connectToDaemon.
        // Waiting for the client afterwards makes sure the link is up before a test sends
        // anything.
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        controller.setMRemoteViewController(remote);
        controller.setReconnectBackoff(20, 80);
        controller.connectToDaemon();
        ASSERT_TRUE(daemon.waitForClient());
        settings = SessionValues::keyPath("DeduplicationSettingFilePath", "alice");
        QDir().mkpath(QFileInfo(settings).absolutePath());
    }
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    void writeDevice(const QString &id)
    {
        const QString path = SessionValues::applicationFile(ApplicationFile::DeviceInfoPath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"device_id", id}}));
    }

    // The "DeduplicationState" messages sent so far.
    QList<QVariantMap> sent()
    {
        // The marker goes out on the same link after any state message, so once it has arrived,
        // the earlier ones have too. That lets a test state that nothing was sent without waiting
        // for a timeout.
        controller.sendDataTag({{"type", "Marker"}}, 0);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns a list.
        EXPECT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("Marker").isEmpty(); }));
        QList<QVariantMap> states;
        for (const QVariantMap &message : daemon.receivedOfType("DeduplicationState"))
            states << message.value("data").toMap();
        // Also drops the marker; otherwise the next call would find the old one and return before
        // its own messages had arrived.
        daemon.clearReceived();
        return states;
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    OVMainController controller;
    RemoteViewController *remote = new RemoteViewController;
    QString settings;
};

} // namespace

TEST_F(DeduplicationFlowTest, TheSettingsFileAndTheMessageFollowTheState)
{
    writeDevice("dev-7");
    // With no settings file the CPU option takes its default, and deduplication is written as the
    // opposite of it, so the first case's expectation is computed from this value.
    const bool cpuDefault = HCUtility::optimizeCpuDefaultValue();
    struct Case {
        const char *name;
        const char *override;   // nullptr: no override file
        std::optional<QVariantMap> before; // nothing: no settings file
        bool signIn;
        // Three outcomes are told apart: true or false was written, or the file was left alone.
        std::optional<bool> written;  // the "deduplicationEnabled" written, nothing when untouched
    };
    // The sign-in value is weighed against the override file, the CPU option and the stored state,
    // and only a difference is written. In "CPU option wins" sign-in asks for true, but
    // OptimizeCpu holds the result at false, which the file already has, so nothing happens. In
    // "override 0" the file and sign-in both say true, yet false is written. "override 1" wins
    // over a sign-in of false, and its trailing newline does no harm.
    const QList<Case> cases{
        {"no file, on", nullptr, std::nullopt, true, !cpuDefault},
        {"no file, off", nullptr, std::nullopt, false, std::nullopt},
        {"same state", nullptr, QVariantMap{{"deduplicationEnabled", true}, {"OptimizeCpu", false}}, true,
         std::nullopt},
        {"changed", nullptr, QVariantMap{{"deduplicationEnabled", true}, {"OptimizeCpu", false}}, false, false},
        {"CPU option wins", nullptr, QVariantMap{{"deduplicationEnabled", false}, {"OptimizeCpu", true}}, true,
         std::nullopt},
        {"override 0", "0", QVariantMap{{"deduplicationEnabled", true}, {"OptimizeCpu", false}}, true, false},
        {"override 1", "1\n", QVariantMap{{"deduplicationEnabled", false}, {"OptimizeCpu", false}}, false, true},
    };
    const QString overridePath = SessionValues::keyPath("DedupFlowOverridePath", "alice");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so both files are removed first; a leftover from the
        // previous case would change what counts as a difference.
        QFile::remove(settings);
        QFile::remove(overridePath);
        if (c.override) {
            ASSERT_TRUE(platform::AtomicFile::write(overridePath, c.override));
        }
        if (c.before) {
            ASSERT_TRUE(platform::PropertyList::write(settings, *c.before));
        }

        controller.writeDeduplicationFlowValueIfItIsEnabledInLogin({{"dedup_enabled", c.signIn}});
        const QList<QVariantMap> states = sent();
        // Tests whether a value is expected at all, not whether it is false: "changed" expects a
        // written false and goes on to the checks below.
        if (!c.written) {
            EXPECT_TRUE(states.isEmpty());
            // An untouched state must not create a file either, as in "no file, off".
            EXPECT_EQ(QFileInfo::exists(settings), c.before.has_value());
            if (c.before) {
                EXPECT_EQ(platform::PropertyList::readDictionary(settings), *c.before);
            }
            continue;
        }
        const QVariantMap file = platform::PropertyList::readDictionary(settings);
        EXPECT_EQ(file.value("deduplicationEnabled").toBool(), *c.written);
        // The mask keeps the read and write bits of owner, group and others, since permissions()
        // can also report bits for the current user. What remains must be 0644: readable by
        // everyone, writable by the owner only.
        const QFile::Permissions bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                        | QFile::ReadOther | QFile::WriteOther;
        EXPECT_EQ(QFileInfo(settings).permissions() & bits,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        ASSERT_EQ(states.size(), 1);
        // The whole map is compared, so an additional key such as isNewlyBucketCreated would fail
        // here. The extra parentheses keep the macro from splitting its argument at the commas
        // inside the braces.
        EXPECT_EQ(states.first(), (QVariantMap{{"Profile", HCUtility::currentConsoleUserName()},
                                               {"UserName", "alice"},
                                               {"Deduplication", *c.written},
                                               {"DeviceId", "dev-7"}}));
    }
}

TEST_F(DeduplicationFlowTest, ANewDeviceIsAnnouncedOnceAndNoRecordSendsNothing)
{
    writeDevice("dev-9");
    ASSERT_TRUE(platform::PropertyList::write(settings, QVariantMap{{"deduplicationEnabled", true},
                                                                    {"OptimizeCpu", false}}));
    // The file already agrees with the sign-in value, which on its own sends nothing, so the
    // message below is due to this flag alone. Sending clears the flag, and the same call repeated
    // stays silent.
    remote->setIsNewlyBucketCreated(true);
    controller.writeDeduplicationFlowValueIfItIsEnabledInLogin({{"dedup_enabled", true}});
    QList<QVariantMap> states = sent();
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.first().value("isNewlyBucketCreated"), QVariant(true));
    EXPECT_EQ(states.first().value("DeviceId").toString(), "dev-9");
    EXPECT_FALSE(remote->isNewlyBucketCreated());
    controller.writeDeduplicationFlowValueIfItIsEnabledInLogin({{"dedup_enabled", true}});
    EXPECT_TRUE(sent().isEmpty());

    // Without a device record the file is still written, the daemon told nothing.
    QFile::remove(SessionValues::applicationFile(ApplicationFile::DeviceInfoPath));
    // Both device files go, so that no device id can be read from either. Sign-in now says false
    // against a stored true, a difference that would otherwise be announced.
    QFile::remove(SessionValues::applicationFile(ApplicationFile::RootDeviceInfoPath));
    controller.writeDeduplicationFlowValueIfItIsEnabledInLogin({{"dedup_enabled", false}});
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_FALSE(platform::PropertyList::readDictionary(settings).value("deduplicationEnabled").toBool());
}
