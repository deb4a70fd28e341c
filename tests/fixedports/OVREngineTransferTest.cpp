// Whole runs of the legacy-account engine that really transfer: against the
// real rsync daemon, directly and through the TLS tunnel the engine starts,
// and what the run does when the tunnel keeps failing.

#include "engines/OVRBackupManager.h"

#include "../engines/RecordingLegacyOwner.h"
#include "EventLoopWait.h"
#include "OtherAccounts.h"
#include "RsyncDaemon.h"
#include "RsyncStandIn.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityTunnel.h"
#include "platform/PropertyList.h"
#include "platform/SocketOwner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <sys/fsuid.h>

namespace {

const QString kUser = QStringLiteral("Alice");
const QString kPassword = QStringLiteral("s3cret pass");

// An unreadable file comes back as a marker and not as empty bytes, so a copy that did not arrive
// can be told from an empty one and shows up plainly in a failed comparison.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class OVREngineTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        User *user = User::sharedUser();
        user->setUserName(kUser);
        user->setPassword(kPassword);
        user->setZarnServerIP(QStringLiteral("127.0.0.1"));
        user->setZarnUser(false);
        user->setIsBusinessUser(false);
        ServiceTestFiles::prepareTraceFolder();
        env.setKey("RsyncQuotaFilesFolder", standIn.quotaFolder());
        StunnelServer::pinClientTunnel(env);
        QString error;
        // A fatal failure here leaves SetUp at once and the test body is not run. TearDown still
        // runs, and resetting the empty engine pointer is harmless.
        ASSERT_TRUE(daemon.start(&error)) << error.toStdString();
        owner.backupSessionLog = env.root() + "/backup-session.log";
        owner.restoreSessionLog = env.root() + "/restore-session.log";
        newEngine();
    }
    void TearDown() override
    {
        // The engine goes first, while the owner it was given a pointer to still exists and before
        // the tunnel it may be using is ended.
        engine.reset();
        HCUtility::terminateStunnel();
        // The user object is shared by the whole process and outlives the fixture, so the password
        // would otherwise stay in place for whatever test runs next.
        User::sharedUser()->setPassword(QString());
    }

    // The right side is evaluated first, so the new engine exists for a moment beside the old one
    // before the assignment destroys that one. Both report to the same owner, so tests clear the
    // owner before a second run.
    void newEngine() { engine = newLegacyEngine(env.root(), RsyncStandIn::executablePath(), &owner); }

    QString preferencesPath() const { return TextFormat::standardizedPath(HCLocalizedString("DeamonPreferencePath")); }
    // The daemon preference file's tunnel flag; none leaves it out.
    void setTunnelFlag(std::optional<bool> flag)
    {
        // The flag sits at the top level beside the user's entry, not inside it. In the tests
        // below, false sends the run to the direct port, and a file without the flag sends it to
        // the tunnel.
        QVariantMap preferences{{kUser, QVariantMap{}}};
        if (flag)
            preferences.insert("SKeyL", *flag);
        ASSERT_TRUE(platform::PropertyList::write(preferencesPath(), preferences));
    }

    // Writes 100 bytes of 'a', 200 of 'b' and 300 of 'c', so files mixed up with each other would
    // differ in both length and content. The subfolder and the name with a space exercise the path
    // handling.
    QStringList makeSourceFiles() const
    {
        const QStringList paths{source + "/a.txt", source + "/sub/b.txt", source + "/sub/c d.txt"};
        for (int i = 0; i < paths.size(); ++i)
            writeTestFile(paths.at(i), QByteArray(100 * (i + 1), char('a' + i)));
        return paths;
    }

    // Hands over the source folder and not its files, so the engine has to find the three files
    // itself. The settings come before the temporary paths are created, and those before the
    // start. The result is collected by waitForEnd.
    void backup()
    {
        engine->setRestore(false);
        engine->setForOB(true);
        engine->setFileFolderSetForOperation({source});
        engine->createTempFilePaths();
        engine->startBackup();
    }

    // Waits in three steps: for an outcome, for both engines and the listing to be idle, then for
    // 50 ms more of the event loop. The last step gives a wrongly repeated outcome the time to
    // arrive, so the count of exactly one means something. A fatal failure returns from this
    // helper only, not from the calling test.
    void waitForEnd()
    {
        ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0; }, 45000)) << owner.story().toStdString();
        ASSERT_TRUE(waitForCondition([&] {
            return !engine->engineOne()->isRunning() && !engine->engineTwo()->isRunning() && !engine->isListing();
        }));
        bool settled = false;
        QTimer::singleShot(50, [&] { settled = true; });
        ASSERT_TRUE(waitForCondition([&] { return settled; }));
        EXPECT_EQ(owner.outcomes(), 1) << owner.story().toStdString();
    }

    // Collects the port of each recorded transfer in the order received, so the first entry is the
    // first attempt and the last one where the run ended up. Dry runs and searches are left out.
    // Dropping the seven characters of the option name turns "--port=43720" into "43720".
    QStringList ports() const
    {
        QStringList used;
        for (const auto &run : standIn.received(RsyncStandIn::Kind::Transfer))
            for (const QString &argument : run.arguments)
                if (argument.startsWith("--port="))
                    used << argument.mid(7);
        return used;
    }

    // The order of these members matters: the ones below take their folders from env.root(), so
    // env must be built first. Destruction runs backwards, which ends the engine before the owner
    // it reports to.
    TestEnvironment env;
    RsyncStandIn standIn{env};
    RsyncDaemon daemon{env.root() + QStringLiteral("/daemon"), kUser, kPassword};
    StunnelServer tunnelServer{env.root() + QStringLiteral("/tunnel")};
    RecordingLegacyOwner owner;
    QString source = env.root() + "/My Files";
    std::unique_ptr<OVRBackupManager> engine;
};

} // namespace

TEST_F(OVREngineTransferTest, BackupsAndRestoresArriveDirectAndThroughTheTunnel)
{
    QString error;
    // The server side is up in both rounds, so the direct round goes direct because of the flag
    // and not for want of a tunnel.
    ASSERT_TRUE(tunnelServer.start(&error)) << error.toStdString();
    const QStringList sources = makeSourceFiles();
    struct Case {
        const char *name;
        std::optional<bool> flag;
        QString port;
    };
    for (const Case &c : {Case{"direct", false, "65368"}, Case{"tunnel", std::nullopt, "43720"}}) {
        SCOPED_TRACE(c.name);
        // The module is emptied for each round, or the files of the direct round would satisfy the
        // checks of the tunnel round.
        QDir(daemon.modulePath()).removeRecursively();
        QDir().mkpath(daemon.modulePath());
        setTunnelFlag(c.flag);
        owner.clear();
        standIn.clearReceived();
        newEngine();
        backup();
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames().join(',').toStdString(), "operationDidFinishSuccessfully")
            << owner.story().toStdString() << owner.failureMessage().toStdString() << daemon.logText().toStdString()
            << ServiceTestFiles::appInterfaceTrace().right(2500).toStdString();
        // A backup keeps the whole local path below the computer's folder: <source>/sub/b.txt
        // arrives as <module>/MyMac<source>/sub/b.txt.
        for (const QString &file : sources)
            EXPECT_EQ(readBytes(daemon.modulePath() + "/MyMac" + file), readBytes(file)) << file.toStdString();
        EXPECT_EQ(engine->succesFileCount(), 3);
        EXPECT_FALSE(ports().isEmpty());
        EXPECT_EQ(ports().filter(c.port).size(), ports().size()) << ports().join(',').toStdString();
        if (c.port == "43720") {
            // No engine went before the tunnel accepted.
            const QString trace = ServiceTestFiles::appInterfaceTrace();
            const qsizetype ready = trace.lastIndexOf("The tunnel accepts on 127.0.0.1:43720");
            // A missing line gives -1, and a negative start would make indexOf count from the end
            // of the text, hence the lower bound of 0.
            const qsizetype started = trace.indexOf("--port=43720", std::max<qsizetype>(0, ready));
            EXPECT_GE(ready, 0);
            // Both searches must land on the same place. With the backup's start at 400 and the
            // tunnel ready at 500, a command line at 450 would be found by this search but not by
            // the one from 500, and the check would fail.
            EXPECT_EQ(trace.indexOf("--port=43720", trace.lastIndexOf("In ExecuteBackup")), started);
        }

        // Files of two remote folders come back into the target.
        const QString target = env.root() + "/Restored-" + c.name;
        QDir().mkpath(target);
        owner.clear();
        newEngine();
        engine->setRestore(true);
        engine->setForOB(false);
        // For a restore this setter takes the folder the files are to arrive in.
        engine->setBackupSourceFolder(target);
        engine->setFileFolderSetForOperation({"/MyMac" + sources.at(0), "/MyMac" + sources.at(1), "/MyMac" + sources.at(2)});
        engine->createTempFilePaths();
        engine->startRestore();
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames().join(',').toStdString(), "operationDidFinishSuccessfully")
            << owner.story().toStdString() << owner.failureMessage().toStdString() << daemon.logText().toStdString()
            << ServiceTestFiles::appInterfaceTrace().right(2500).toStdString();
        // A restore drops the remote folders and keeps the file name only: sub/b.txt is expected
        // directly in the target as b.txt.
        for (const QString &file : sources)
            EXPECT_EQ(readBytes(target + "/" + QFileInfo(file).fileName()), readBytes(file)) << file.toStdString();
    }
}

TEST_F(OVREngineTransferTest, AWrongPasswordFailsTheRunOnce)
{
    setTunnelFlag(false);
    makeSourceFiles();
    // The engine was already built by SetUp, so the test counts on the run reading the password
    // from the shared user after that. The daemon still expects the right one.
    User::sharedUser()->setPassword("wrong");
    backup();
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    EXPECT_FALSE(owner.failureMessage().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(daemon.modulePath() + "/MyMac" + source + "/a.txt"));
}

// The tunnel's server side is unreachable; the direct port works.
TEST_F(OVREngineTransferTest, AFailingTunnelIsLeftOnlyWhenAllowed)
{
    const QStringList sources = makeSourceFiles();
    struct Case {
        const char *name;
        std::optional<bool> flag;
        bool allowDirect;
        QString outcome;
        bool tunnelFirst;
        bool arrives;
    };
    // The tunnel's server side is not started in this test, while the daemon accepts direct
    // transfers throughout. The last case refuses the fallback and still succeeds, because a flag
    // of false means the run does not begin with the tunnel at all.
    const QList<Case> cases = {
        {"tunnel blocked", std::nullopt, false, "operationDidFailWithError", true, false},
        {"direct allowed", std::nullopt, true, "operationDidFinishSuccessfully", true, true},
        {"administrator's NO", false, false, "operationDidFinishSuccessfully", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(daemon.modulePath()).removeRecursively();
        QDir().mkpath(daemon.modulePath());
        setTunnelFlag(c.flag);
        // Taken after the flag is written and before the run, so the comparison below covers just
        // what the run itself does to the file.
        const QByteArray preferences = readBytes(preferencesPath());
        env.setKey("AllowDirectRsyncFallback", c.allowDirect ? "YES" : "NO");
        owner.clear();
        standIn.clearReceived();
        newEngine();
        backup();
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames().join(',').toStdString(), c.outcome.toStdString())
            << owner.story().toStdString() << owner.failureMessage().toStdString();
        // The engine never writes the flag.
        EXPECT_EQ(readBytes(preferencesPath()), preferences);
        const QStringList used = ports();
        ASSERT_FALSE(used.isEmpty());
        EXPECT_EQ(used.first(), c.tunnelFirst ? "43720" : "65368");
        EXPECT_EQ(QFileInfo::exists(daemon.modulePath() + "/MyMac" + sources.first()), c.arrives);
        if (c.name == QLatin1String("tunnel blocked")) {
            EXPECT_GE(owner.callsNamed("operationStartedRetrying").size(), 4);
            EXPECT_FALSE(used.contains("65368")) << used.join(',').toStdString();
            EXPECT_EQ(owner.failureMessage(), "Unable to continue the operation. Reason: Connection Failed. Unable to "
                                              "connect to the server. Try later");
        } else if (c.tunnelFirst) {
            // Four restarts through the tunnel, then this run goes direct.
            EXPECT_EQ(used.mid(0, 4), QStringList(4, "43720")) << used.join(',').toStdString();
            // Only the first four ports and the last are fixed; what lies between them is left
            // open.
            EXPECT_EQ(used.last(), "65368");
        } else {
            EXPECT_EQ(used.filter("65368").size(), used.size());
        }
    }
}

// A second member of the group took the tunnel's fixed port first: the run
// sends nothing through it and says why.
TEST_F(OVREngineTransferTest, AnotherUsersListenerOnTheTunnelPortGetsNothing)
{
    if (!OtherAccounts::unavailable().isEmpty())
        GTEST_SKIP() << OtherAccounts::unavailable().toStdString();
    const auto member = OtherAccounts::ensure(QStringLiteral("orvaneshare2"), QStringLiteral("orvaneshare"), true);
    ASSERT_TRUE(member);
    const QStringList sources = makeSourceFiles();
    setTunnelFlag(std::nullopt);

    // The kernel lists a socket under the user it was made for.
    QTcpServer taken;
    // setfsuid changes the user for this thread alone and returns the former one, whether or not
    // the change worked. The value is put back right after the listen, since files created later
    // would otherwise belong to the other user. The owner check below proves that the change took
    // effect.
    const int before = ::setfsuid(member->uid);
    const bool listening = taken.listen(QHostAddress::LocalHost, StunnelServer::kClientTunnelPort);
    ::setfsuid(before);
    ASSERT_TRUE(listening) << taken.errorString().toStdString();
    ASSERT_EQ(platform::SocketOwner::ofListener(QHostAddress::LocalHost, StunnelServer::kClientTunnelPort), member->uid);
    // Whatever connects is dropped at once. The loop empties the queue, as one signal may stand
    // for several waiting connections.
    QObject::connect(&taken, &QTcpServer::newConnection, [&taken] {
        while (QTcpSocket *connection = taken.nextPendingConnection())
            connection->abort();
    });

    backup();
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    EXPECT_TRUE(owner.failureMessage().contains("(127.0.0.1:43720) is held by another user's program"))
        << owner.failureMessage().toStdString();
    EXPECT_TRUE(ports().isEmpty()) << ports().join(',').toStdString();
    // The tunnel the run started is gone with the run: it would take the
    // port as soon as the other user's program lets go of it.
    EXPECT_TRUE(StunnelServer::tunnelsRunning(
                    OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::STunnelConfName))
                    .isEmpty());
    EXPECT_FALSE(QFileInfo::exists(daemon.modulePath() + "/MyMac" + sources.first()));
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(
        "is not started, as its tunnel is not this user's own: the program listening on 127.0.0.1:43720 belongs "
        "to another user (orvaneshare2)"));
}
