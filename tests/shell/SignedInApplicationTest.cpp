// The real executable, started as a user starts it, signing in by itself
// with a remembered account: the service answers through the web stand-in,
// the transfer utility is its stand-in, and the daemon stand-in
// records what the signed-in application announces.

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "UnprivilegedApplication.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

using Reply = WebServiceStandIn::Reply;

// The channels every sign-in ends with.
const QStringList kChannels{"OnlineBackupSet", "LocalBackupSet", "Settings", "Scheduler", "archivecleanup"};

QStringList channelsSeen(const DaemonStandIn &daemon)
{
    QStringList seen;
    for (const QVariantMap &message : daemon.receivedOfType(QStringLiteral("RemoteManage"))) {
        const QString channel = message.value(QStringLiteral("data")).toMap().value(QStringLiteral("ChannelType")).toString();
        if (kChannels.contains(channel) && !seen.contains(channel))
            seen << channel;
    }
    return seen;
}

struct AccountCase {
    const char *name;
    QByteArray details; // the attributes of the service's user-details reply
    int userType;       // as the daemon is told it
};

} // namespace

TEST(SignedInApplication, RememberedAccountSignsInByItselfAndOpensTheDaemonChannels)
{
    const QList<AccountCase> cases{
        {"legacy", "acctype=\"ORVANE\" mappeduser=\"a\" mappedusername=\"ann\" server2=\"l.example\" accstat=\"A\" Username=\"ann\" plan=\"Basic\"", 2},
        {"storage", "acctype=\"RIDUZA\" accstat=\"A\" Username=\"ann\" Password=\"pw1\" zarnsrvr=\"s.example\" "
                    "zarnwebsrvr=\"w.example\" plan=\"Basic\" plan_type=\"1\" cnfgstat=\"SET\" enctype=\"DEFAULT\"", 0},
    };
    for (const AccountCase &c : cases) {
        SCOPED_TRACE(c.name);
        UnprivilegedApplication app(ORVANE_APPLICATION_PATH);
        if (!app.unavailable().isEmpty())
            GTEST_SKIP() << app.unavailable().toStdString();

        WebServiceStandIn server;
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(app.environment());
        server.setReply(QStringLiteral("/cgi-bin/v1/user-details.cgi"), Reply::ok("<r><l " + c.details + "/></r>"));
        DaemonStandIn daemon;
        ASSERT_TRUE(daemon.start(app.environment().keys().value(QStringLiteral("TCPPortFile")).toString()));
        // The utility runs as the account: its copy, and a record it may append to.
        ZarnStandIn zarn(app.environment());
        const QString utility = app.shareExecutable(ZarnStandIn::executablePath());
        ASSERT_FALSE(utility.isEmpty());
        // A legacy sign-in starts the tunnel; a real one would outlive the
        // test and hold the tunnel port that the tunnel's own test binds.
        app.environment().setKeys(
            {{"ExecuterPathZarn", utility}, {"ExecuterPathDedupZarn", utility}, {"STunnelPath", "/bin/true"}});
        QFile record(zarn.recordPath());
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.close();
        ASSERT_TRUE(record.setPermissions(record.permissions() | QFile::WriteOther | QFile::ReadOther));

        const QString remembered = OVSupportFileManager::ovFileManager()->pathForApplicationFile(52);
        QDir().mkpath(QFileInfo(remembered).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(
            remembered, QVariantMap{{"RememberDetails", 1}, {"OrvaneUsername", "ann"},
                                    {"OrvanePassword", TextExtensions::encryptedString(QStringLiteral("pw"))}}));

        QProcessEnvironment extra;
        extra.insert(QStringLiteral("ORVANE_DELAY_SCALE"), QStringLiteral("0"));
        extra.insert(QStringLiteral("ORVANE_ZARN_RECORD"), zarn.recordPath());
        extra.insert(QStringLiteral("ORVANE_ZARN_SCRIPT"), zarn.scriptPath());
        ASSERT_TRUE(app.start({}, extra)) << app.finish(false).standardError.toStdString();

        // A sign-in that is not deduplicated also asks the utility, in the
        // background, for the server's database type.
        const auto askedDatabaseType = [&zarn] {
            for (const ZarnStandIn::Received &run : zarn.received()) {
                if (run.effectiveArguments().contains(QStringLiteral("--db-type")))
                    return true;
            }
            return false;
        };
        const bool reached = waitForCondition([&] {
            return (channelsSeen(daemon).size() == kChannels.size() && askedDatabaseType()) || !app.isRunning();
        });
        const UnprivilegedApplication::Run run = app.finish(true);
        QStringList types;
        for (const QVariantMap &message : daemon.received())
            types << message.value(QStringLiteral("type")).toString();
        ASSERT_TRUE(reached) << "daemon: " << types.join(' ').toStdString() << "\nutility runs: " << zarn.received().size()
                             << "\nstderr: " << run.standardError.toStdString();

        // Signed in with the remembered password, announced as automatic.
        const auto detailRequests = server.requestsFor(QStringLiteral("/cgi-bin/v1/user-details.cgi"));
        ASSERT_FALSE(detailRequests.isEmpty());
        EXPECT_EQ(detailRequests.first().formFields().value("password"), QStringLiteral("pw"));
        const QList<QVariantMap> autoLogin = daemon.receivedOfType(QStringLiteral("AutoLogin"));
        ASSERT_FALSE(autoLogin.isEmpty()) << types.join(' ').toStdString();
        const QVariantMap announced = autoLogin.first().value("data").toMap();
        EXPECT_EQ(announced.value("orvaneUserName").toString(), QStringLiteral("ann"));
        EXPECT_EQ(announced.value("userType").toInt(), c.userType);
        EXPECT_TRUE(daemon.receivedOfType(QStringLiteral("NormalLogin")).isEmpty());
        EXPECT_TRUE(daemon.receivedOfType(QStringLiteral("BackupSetChanged")).isEmpty());

        // Ended as the session ends it, the application quits as a close
        // does and tells the daemon to stop the size calculation.
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        ASSERT_TRUE(waitForCondition(
            [&daemon] { return !daemon.receivedOfType(QStringLiteral("StopSizeCalculation")).isEmpty(); }))
            << types.join(' ').toStdString();
        const QVariantMap stop = daemon.receivedOfType(QStringLiteral("StopSizeCalculation")).first().value("data").toMap();
        EXPECT_EQ(stop.value("orvaneUserName").toString(), QStringLiteral("ann"));
        EXPECT_EQ(stop.value("userType").toInt(), 0);
    }
}
