#include "EventLoopWait.h"
#include "FixedPortsLock.h"
#include "RsyncDaemon.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/system/HCUtilityTunnel.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

const QString kStunnel = QStringLiteral("/usr/bin/stunnel4");

struct TunnelFixture {
    TestEnvironment env;
    QString pinnedRoot = env.root() + QStringLiteral("/ServiceRoot.pem");

    TunnelFixture()
    {
        TestCertificates::shared().writeRootPem(pinnedRoot);
        env.setKeys({{QStringLiteral("PinnedRootCertificatePath"), pinnedRoot},
                     {QStringLiteral("STunnelPath"), kStunnel}});
    }
    QString file(int number) const { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }
    QString head() const
    {
        return QStringLiteral("pid=") + file(ApplicationFile::STunnelPIDName)
               + QStringLiteral("\nforeground=yes\nclient=yes\nsocket = r:TCP_NODELAY=1\n[Orvane]\n"
                                "accept  = 127.0.0.1:43720\nverifyChain = yes\nCAfile = ")
               + pinnedRoot + QLatin1Char('\n');
    }
    qint64 pidFromFile() const
    {
        QFile pid(file(ApplicationFile::STunnelPIDName));
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
    }
};

QVariantMap manualProxy(const QVariant &enable = 1)
{
    return {{QStringLiteral("ProxyEnable"), enable},
            {QStringLiteral("ProxyAddress"), QStringLiteral("proxy.local")},
            {QStringLiteral("ProxyPort"), QStringLiteral("3128")},
            {QStringLiteral("ProxyAuthEnable"), 0}};
}

QVariantMap authenticatingProxy(const QString &user, const QString &password)
{
    QVariantMap proxy = manualProxy();
    proxy.insert(QStringLiteral("ProxyAuthEnable"), 1);
    proxy.insert(QStringLiteral("ProxyUserName"), user);
    proxy.insert(QStringLiteral("ProxyPassword"), TextExtensions::encryptedString(password));
    return proxy;
}

bool processRuns(qint64 pid)
{
    return pid > 1 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == kStunnel;
}

} // namespace

TEST(HCUtilityTunnel, ConfigurationTextForEachProxyCase)
{
    TunnelFixture f;
    const QString server = QStringLiteral("storage.example.com");
    const QString tail = QStringLiteral("checkHost = storage.example.com\n");
    struct Case {
        const char *name;
        QVariantMap proxy;
        QString expectedEnd;
    };
    const Case cases[] = {
        {"no proxy", {}, tail + QStringLiteral("connect = storage.example.com:10900\n")},
        {"proxy switched off", manualProxy(0), tail + QStringLiteral("connect = storage.example.com:10900\n")},
        {"system proxy", manualProxy(2), tail + QStringLiteral("connect = storage.example.com:10900\n")},
        {"manual proxy", manualProxy(),
         tail + QStringLiteral("connect = proxy.local:3128\nprotocol=connect\n"
                               "protocolHost = storage.example.com:10900\n")},
        {"enable as text", manualProxy(QStringLiteral("1")),
         tail + QStringLiteral("connect = proxy.local:3128\nprotocol=connect\n"
                               "protocolHost = storage.example.com:10900\n")},
        {"authenticating proxy", authenticatingProxy(QStringLiteral("bob"), QStringLiteral("p@ss word")),
         tail + QStringLiteral("connect = proxy.local:3128\nprotocol=connect\nprotocolPassword = p@ss word\n"
                               "protocolUsername = bob\nprotocolHost = storage.example.com:10900\n")},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(HCUtility::stunnelConfigurationText(server, c.proxy, &error), f.head() + c.expectedEnd) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name;
    }
    EXPECT_EQ(HCUtility::stunnelConfigurationText(QStringLiteral("10.1.2.3"), {}),
              f.head() + QStringLiteral("checkIP = 10.1.2.3\nconnect = 10.1.2.3:10900\n"));
}

TEST(HCUtilityTunnel, RefusesValuesThatWouldReshapeTheConfiguration)
{
    TunnelFixture f;
    const QString server = QStringLiteral("storage.example.com");
    QVariantMap badPort = manualProxy();
    badPort.insert(QStringLiteral("ProxyPort"), QStringLiteral("3128\nverifyChain = no"));
    QVariantMap outOfRange = manualProxy();
    outOfRange.insert(QStringLiteral("ProxyPort"), QStringLiteral("70000"));
    QVariantMap badAddress = manualProxy();
    badAddress.insert(QStringLiteral("ProxyAddress"), QStringLiteral("proxy local"));
    struct Case {
        const char *name;
        QString server;
        QVariantMap proxy;
    };
    const Case cases[] = {
        {"line break in the user name", server, authenticatingProxy(QStringLiteral("bob\nverify = 0"), QStringLiteral("pw"))},
        {"carriage return in the password", server, authenticatingProxy(QStringLiteral("bob"), QStringLiteral("pw\rx"))},
        {"port with a line", server, badPort},
        {"port out of range", server, outOfRange},
        {"address with a blank", server, badAddress},
        {"server with a line", QStringLiteral("host\nconnect = evil:1"), {}},
        {"no server", QString(), {}},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_TRUE(HCUtility::stunnelConfigurationText(c.server, c.proxy, &error).isNull()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    QFile::remove(f.pinnedRoot);
    EXPECT_TRUE(HCUtility::stunnelConfigurationText(server, {}).isNull());
}

TEST(HCUtilityTunnel, RealStunnelStartsOnLoopbackAndStopsByPid)
{
    const auto portsLock = FixedPortsLock::shared();
    ASSERT_TRUE(portsLock->held()) << portsLock->whyNotHeld();
    TunnelFixture f;
    ASSERT_TRUE(QFileInfo(kStunnel).isExecutable());
    User *user = User::sharedUser();
    user->setZarnServerIP(QStringLiteral("127.0.0.1"));

    // The storage server's place: TLS with a certificate under the pinned root.
    QSslConfiguration serverConfiguration = QSslConfiguration::defaultConfiguration();
    serverConfiguration.setLocalCertificateChain(TestCertificates::shared().serverChain());
    serverConfiguration.setPrivateKey(TestCertificates::shared().serverKey);
    QSslServer storage;
    storage.setSslConfiguration(serverConfiguration);
    const bool storageListens = storage.listen(QHostAddress::LocalHost, 10900);

    ASSERT_TRUE(waitUntilLoopbackFree(43720, kEventWaitMs));
    HCUtility::launchStunnel(user);
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()); }));
    const qint64 firstPid = f.pidFromFile();
    EXPECT_EQ(QFileInfo(f.file(ApplicationFile::STunnelConfName)).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    QTcpSocket client;
    ASSERT_TRUE(waitForCondition([&] {
        client.abort();
        client.connectToHost(QHostAddress::LocalHost, 43720);
        return client.waitForConnected(200);
    }));

    if (storageListens) {
        // Bytes written to the local port arrive, decrypted, at the server.
        QByteArray received;
        QEventLoop loop;
        QObject::connect(&storage, &QSslServer::pendingConnectionAvailable, &loop, [&] {
            QTcpSocket *accepted = storage.nextPendingConnection();
            QObject::connect(accepted, &QTcpSocket::readyRead, &loop, [&, accepted] {
                received += accepted->readAll();
                if (received.size() >= 5)
                    loop.quit();
            });
        });
        client.write("hello");
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(received, QByteArray("hello"));
    }
    client.abort();

    // A second launch ends the first tunnel before starting its own.
    HCUtility::launchStunnel(user);
    EXPECT_TRUE(waitForCondition([&] { return !processRuns(firstPid); }));
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()) && f.pidFromFile() != firstPid; }));
    const qint64 secondPid = f.pidFromFile();

    EXPECT_TRUE(HCUtility::terminateStunnel());
    EXPECT_TRUE(waitForCondition([&] { return !processRuns(secondPid); }));

    if (!storageListens)
        return;
    // Pinned to another root, the tunnel refuses the same server.
    QFile::remove(f.pinnedRoot);
    writeTestFile(f.pinnedRoot, TestCertificates::shared().forgedRoot.toPem());
    HCUtility::launchStunnel(user);
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()); }));
    QTcpSocket refused;
    ASSERT_TRUE(waitForCondition([&] {
        refused.abort();
        refused.connectToHost(QHostAddress::LocalHost, 43720);
        return refused.waitForConnected(200);
    }));
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&storage, &QSslServer::pendingConnectionAvailable, &loop, [&] {
        QTcpSocket *accepted = storage.nextPendingConnection();
        QObject::connect(accepted, &QTcpSocket::readyRead, &loop, [&, accepted] { received += accepted->readAll(); });
    });
    QObject::connect(&refused, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    refused.write("secret");
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(refused.state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(HCUtility::terminateStunnel());
}

// stunnel writes its pid file only once its port is bound. A stop that
// comes sooner (a run that ends as it starts, a sign-out) still ends the
// tunnel, which would otherwise take the port after the stop and keep it.
TEST(HCUtilityTunnel, AStopRightAfterTheStartEndsTheTunnelBeforeItsPidFile)
{
    const auto portsLock = FixedPortsLock::shared();
    ASSERT_TRUE(portsLock->held()) << portsLock->whyNotHeld();
    TunnelFixture f;
    User::sharedUser()->setZarnServerIP(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitUntilLoopbackFree(43720, kEventWaitMs));
    const QString configuration = f.file(ApplicationFile::STunnelConfName);

    HCUtility::launchStunnel(User::sharedUser());
    const bool stopped = HCUtility::terminateStunnel();
    const QList<qint64> left = StunnelServer::tunnelsRunning(configuration);
    for (const qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(left.isEmpty());
    // Nothing is left to stop.
    EXPECT_FALSE(HCUtility::terminateStunnel());
}

TEST(HCUtilityTunnel, StalePidFileNamingAnotherProgramIsLeftAlone)
{
    TunnelFixture f;
    writeTestFile(f.file(ApplicationFile::STunnelPIDName), QByteArray::number(qint64(::getpid())));
    EXPECT_FALSE(HCUtility::terminateStunnel());
    writeTestFile(f.file(ApplicationFile::STunnelPIDName), "not a pid");
    EXPECT_FALSE(HCUtility::terminateStunnel());
    QFile::remove(f.file(ApplicationFile::STunnelPIDName));
    EXPECT_FALSE(HCUtility::terminateStunnel());
}
