/*
 * Checks the stunnel configuration text and the life of the tunnel, from its start to its stop,
 * partly with the real stunnel program. TunnelFixture names the pinned root and the program in the
 * settings. A launch then writes the configuration and a private copy of the root, and a stop
 * finds the process again. Test bytes go from a client to port 43720, through stunnel, and over
 * TLS to StorageServer on port 10900. Both ports are fixed, so a test that starts stunnel first
 * takes the shared lock and waits until the local port is free.
 */
#include "EventLoopWait.h"
#include "FixedPortsLock.h"
#include "RsyncDaemon.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "ServiceTestFiles.h"
#include "TestFiles.h"

#include "foundation/system/HCUtilityTunnel.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

#include <QDir>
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This must be the resolved path of the program and no symbolic link, because processRuns()
// compares it with the resolved path of a running process.
const QString kStunnel = QStringLiteral("/usr/bin/stunnel4");

struct TunnelFixture {
    TestEnvironment env;
    // Initialised from env, which therefore has to be declared before it.
    QString pinnedRoot = env.root() + QStringLiteral("/ServiceRoot.pem");

    TunnelFixture()
    {
        TestCertificates::shared().writeRootPem(pinnedRoot);
        env.setKeys({{QStringLiteral("PinnedRootCertificatePath"), pinnedRoot},
                     {QStringLiteral("STunnelPath"), kStunnel}});
    }
    QString file(int number) const { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }
    // The tunnel's own copy of the pinned root, in the user's private folder.
    QString rootCopy() const { return env.home() + QStringLiteral("/.orvane/stunnel/ServiceRoot.pem"); }
    // The part of the configuration that is the same for every proxy case, compared character by
    // character. CAfile names the user's copy and not the pinned file itself, and the accept line
    // keeps the tunnel on the loopback address.
    QString head() const
    {
        return QStringLiteral("pid=") + file(ApplicationFile::STunnelPIDName)
               + QStringLiteral("\nforeground=yes\nclient=yes\nsocket = r:TCP_NODELAY=1\n[Orvane]\n"
                                "accept  = 127.0.0.1:43720\nverifyChain = yes\nCAfile = ")
               + rootCopy() + QLatin1Char('\n');
    }
    // Gives 0 while the file does not exist or holds no number. processRuns() answers false for 0,
    // so the two can be polled together before stunnel has written its pid.
    qint64 pidFromFile() const
    {
        QFile pid(file(ApplicationFile::STunnelPIDName));
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
    }
};

// The enable value is a QVariant because the cases pass it both as a number and as text.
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
    // The settings hold the password encrypted, while the configuration text is expected to hold
    // it in plain form. The case with a proxy user therefore covers the decryption too.
    proxy.insert(QStringLiteral("ProxyPassword"), TextExtensions::encryptedString(password));
    return proxy;
}

bool processRuns(qint64 pid)
{
    // Asks for the program behind the pid and not just for a live process, so a pid reused by
    // something else does not count. An ended process resolves to an empty path. Pids 0 and 1 are
    // ruled out first.
    return pid > 1 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == kStunnel;
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the
    // file type. A path that cannot be read gives 0, which matches none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The storage server's place: TLS with a certificate under the pinned root.
struct StorageServer {
    QSslServer server;
    bool listens = false;
    StorageServer()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(TestCertificates::shared().serverChain());
        configuration.setPrivateKey(TestCertificates::shared().serverKey);
        server.setSslConfiguration(configuration);
        // The port is the one the configuration connects to. When it is taken, listens stays
        // false, and each test decides whether it can go on without a server.
        listens = server.listen(QHostAddress::LocalHost, 10900);
    }
    // What reaches the server, decrypted, of bytes written to the tunnel's
    // local port, until they all came or the tunnel ended the connection
    // (closed then says so).
    QByteArray throughTheTunnel(const QByteArray &bytes, bool *closed = nullptr)
    {
        QTcpSocket client;
        const bool connected = waitForCondition([&] {
            // stunnel binds its port a moment after it starts, so the connection is tried again
            // and again. abort() clears the previous attempt, since a socket still connecting
            // cannot start anew.
            client.abort();
            client.connectToHost(QHostAddress::LocalHost, 43720);
            return client.waitForConnected(200);
        });
        // This differs from an empty result, so a test that expects no bytes cannot pass just
        // because no tunnel was there.
        if (!connected)
            return QByteArray("<no tunnel>");
        QByteArray received;
        QEventLoop loop;
        // The loop is the context of these connections, and they end with it. Otherwise the
        // handlers, which hold references to local variables, could be called after this method
        // has returned.
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &loop, [&] {
            QTcpSocket *accepted = server.nextPendingConnection();
            QObject::connect(accepted, &QTcpSocket::readyRead, &loop, [&, accepted] {
                // The bytes may come in several pieces, so they are gathered until the full length
                // is there.
                received += accepted->readAll();
                if (received.size() >= bytes.size())
                    loop.quit();
            });
        });
        // A tunnel that refuses the server ends the client's connection, which stops the wait
        // early instead of using up the ten seconds below.
        QObject::connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        client.write(bytes);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // An empty result alone could also mean that time ran out. The state of the client tells a
        // closed connection from a silent one.
        if (closed)
            *closed = client.state() == QAbstractSocket::UnconnectedState;
        return received;
    }
};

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
    // Only the enable value 1, as number or text, leads through the proxy; 0 and 2 connect
    // directly. With a proxy, connect names the proxy and protocolHost the storage server, while
    // checkHost names the storage server in both ways, so the certificate checked is never the
    // proxy's.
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
        QByteArray checked;
        EXPECT_EQ(HCUtility::stunnelConfigurationText(server, c.proxy, &error, &checked), f.head() + c.expectedEnd) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name;
        // The bytes the tunnel's copy is to hold: the pinned root as checked.
        EXPECT_EQ(checked, contents(f.pinnedRoot)) << c.name;
    }
    // A server given by address is checked with checkIP in place of checkHost. The two output
    // arguments can be left out.
    EXPECT_EQ(HCUtility::stunnelConfigurationText(QStringLiteral("10.1.2.3"), {}),
              f.head() + QStringLiteral("checkIP = 10.1.2.3\nconnect = 10.1.2.3:10900\n"));
}

TEST(HCUtilityTunnel, RefusesValuesThatWouldReshapeTheConfiguration)
{
    TunnelFixture f;
    const QString server = QStringLiteral("storage.example.com");
    QVariantMap badPort = manualProxy();
    // Written out as it stands, this port would add a line "verifyChain = no" of its own to the
    // configuration.
    badPort.insert(QStringLiteral("ProxyPort"), QStringLiteral("3128\nverifyChain = no"));
    QVariantMap outOfRange = manualProxy();
    // Port numbers end at 65535, so this one is a proper number and still no port.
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
        // A refusal is a null text, not merely an empty one, and it comes with a reason for the
        // caller.
        EXPECT_TRUE(HCUtility::stunnelConfigurationText(c.server, c.proxy, &error).isNull()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // Comes after the cases because it takes the root away from all of them. Server and proxy are
    // fine here, so the refusal is due to the pinned root alone.
    QFile::remove(f.pinnedRoot);
    EXPECT_TRUE(HCUtility::stunnelConfigurationText(server, {}).isNull());
}

TEST(HCUtilityTunnel, RealStunnelStartsOnLoopbackAndStopsByPid)
{
    // Held to the end of the test, as other tests use the same fixed ports.
    const auto portsLock = FixedPortsLock::shared();
    ASSERT_TRUE(portsLock->held()) << portsLock->whyNotHeld();
    TunnelFixture f;
    ASSERT_TRUE(QFileInfo(kStunnel).isExecutable());
    User *user = User::sharedUser();
    // Points the tunnel at StorageServer on this machine.
    user->setZarnServerIP(QStringLiteral("127.0.0.1"));

    StorageServer storage;

    ASSERT_TRUE(waitUntilLoopbackFree(43720, kEventWaitMs));
    HCUtility::launchStunnel(user);
    // The start returns before stunnel is up. A pid that belongs to a running stunnel is the sign
    // that it is.
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()); }));
    const qint64 firstPid = f.pidFromFile();
    // Qt reports the owner's rights twice, once as owner and once as current user, so these four
    // flags stand for mode 0600.
    EXPECT_EQ(QFileInfo(f.file(ApplicationFile::STunnelConfName)).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The tunnel reads the user's own copy of the root that was checked.
    EXPECT_TRUE(contents(f.file(ApplicationFile::STunnelConfName)).contains("CAfile = " + QFile::encodeName(f.rootCopy()) + '\n'));
    EXPECT_EQ(contents(f.rootCopy()), contents(f.pinnedRoot));
    // The file is readable by the user alone, and so is its folder: in a folder open to others the
    // file could be replaced whatever its own mode.
    EXPECT_EQ(modeOf(f.rootCopy()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(f.rootCopy()).path()), 0700u);

    // Bytes written to the local port arrive, decrypted, at the server.
    if (storage.listens) {
        EXPECT_EQ(storage.throughTheTunnel("hello"), QByteArray("hello"));
    }

    // A second launch ends the first tunnel before starting its own.
    HCUtility::launchStunnel(user);
    EXPECT_TRUE(waitForCondition([&] { return !processRuns(firstPid); }));
    // The old pid file may still be there for a moment, so the new tunnel counts only once the pid
    // differs from the first.
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()) && f.pidFromFile() != firstPid; }));
    const qint64 secondPid = f.pidFromFile();

    EXPECT_TRUE(HCUtility::terminateStunnel());
    EXPECT_TRUE(waitForCondition([&] { return !processRuns(secondPid); }));
    // The copy goes with the tunnel.
    EXPECT_FALSE(QFileInfo::exists(f.rootCopy()));

    if (!storage.listens)
        return;
    // Pinned to another root, the tunnel refuses the same server.
    QFile::remove(f.pinnedRoot);
    // The launch below makes its copy from this file, so the tunnel now trusts a root that did not
    // sign the server's certificate.
    writeTestFile(f.pinnedRoot, TestCertificates::shared().forgedRoot.toPem());
    HCUtility::launchStunnel(user);
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()); }));
    bool closed = false;
    // Nothing may reach the server, and the tunnel must have closed the connection itself; a mere
    // timeout would leave closed false.
    EXPECT_TRUE(storage.throughTheTunnel("secret", &closed).isEmpty());
    EXPECT_TRUE(closed);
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
    // The tunnels left over are looked up by their configuration file, since their pid file may
    // not exist at this point.
    const QString configuration = f.file(ApplicationFile::STunnelConfName);

    HCUtility::launchStunnel(User::sharedUser());
    // There is no wait between start and stop on purpose: the stop has to find the process without
    // its pid file.
    const bool stopped = HCUtility::terminateStunnel();
    const QList<qint64> left = StunnelServer::tunnelsRunning(configuration);
    // Anything left is ended before the checks, so a failure here does not keep the port from the
    // tests that follow.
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
    // The test's own pid belongs to a live process that is not stunnel. A stop that went by the
    // number alone would end the test program itself.
    writeTestFile(f.file(ApplicationFile::STunnelPIDName), QByteArray::number(qint64(::getpid())));
    EXPECT_FALSE(HCUtility::terminateStunnel());
    writeTestFile(f.file(ApplicationFile::STunnelPIDName), "not a pid");
    EXPECT_FALSE(HCUtility::terminateStunnel());
    QFile::remove(f.file(ApplicationFile::STunnelPIDName));
    EXPECT_FALSE(HCUtility::terminateStunnel());
}

// The shared folder lets any member rename "Certificates" and put a folder
// of his own in its place. Done after the root was checked and before the
// tunnel reads its settings (here by the program that starts stunnel), the
// swap does not reach the tunnel: it verifies the server with the bytes that
// were checked, from the user's own copy.
TEST(HCUtilityTunnel, ASwapOfTheCertificatesAfterTheCheckDoesNotReachTheTunnel)
{
    const auto portsLock = FixedPortsLock::shared();
    ASSERT_TRUE(portsLock->held()) << portsLock->whyNotHeld();
    TunnelFixture f;
    const QString certificates = f.env.appRoot() + QStringLiteral("/Certificates");
    const QString pinned = certificates + QStringLiteral("/ServiceRoot.pem");
    ASSERT_TRUE(QDir().mkpath(certificates));
    ASSERT_TRUE(TestCertificates::shared().writeRootPem(pinned));
    // The mode is that of a folder shared with a group: its members may read and enter, and new
    // files take on the group.
    ASSERT_EQ(::chmod(QFile::encodeName(certificates).constData(), 02750), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pinned).constData(), 0644), 0);
    const QString forged = f.env.root() + QStringLiteral("/forged.pem");
    writeTestFile(forged, TestCertificates::shared().forgedRoot.toPem());
    const QString starter = f.env.root() + QStringLiteral("/stunnel-after-a-swap");
    // The script moves the folder away, puts one with the forged root in its place and then
    // becomes stunnel. exec keeps the process, so processRuns() sees the real program. If a step
    // of the swap fails it exits with 9 and no tunnel starts.
    writeTestFile(starter, QStringLiteral("#!/bin/sh\nmv '%1' '%1.moved' && mkdir '%1' && cp '%2' '%1/ServiceRoot.pem' || exit 9\n"
                                          "exec %3 \"$@\"\n")
                               .arg(certificates, forged, kStunnel)
                               .toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(starter).constData(), 0755), 0);
    // Replaces the keys set by the fixture, so both the check and the launch use the shared folder
    // and the script.
    f.env.setKeys({{QStringLiteral("PinnedRootCertificatePath"), pinned}, {QStringLiteral("STunnelPath"), starter}});
    User::sharedUser()->setZarnServerIP(QStringLiteral("127.0.0.1"));
    StorageServer storage;
    ASSERT_TRUE(storage.listens);
    ASSERT_TRUE(waitUntilLoopbackFree(43720, kEventWaitMs));

    HCUtility::launchStunnel(User::sharedUser());
    const QString configuration = f.file(ApplicationFile::STunnelConfName);
    ASSERT_TRUE(waitForCondition([&] { return processRuns(f.pidFromFile()); }));
    // Shows that the pinned path really holds the forged root by now. Without this the next check
    // would pass even if nothing had been swapped.
    EXPECT_EQ(contents(pinned), TestCertificates::shared().forgedRoot.toPem()) << "the swap did not happen";
    // The bytes arrive only if the tunnel verified the server with the true root. With the forged
    // one it would have closed the connection, as in the test of the real tunnel above.
    EXPECT_EQ(storage.throughTheTunnel("hello"), QByteArray("hello"));

    // The starter is not stunnel itself, so the stop leaves the process to
    // the test; the copy goes all the same.
    HCUtility::terminateStunnel();
    for (const qint64 pid : StunnelServer::tunnelsRunning(configuration))
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_FALSE(QFileInfo::exists(f.rootCopy()));
}

// The copy is the user's alone: in a folder others may change, no tunnel
// is started and no copy is left.
TEST(HCUtilityTunnel, NoTunnelWhereItsCopyWouldNotBePrivate)
{
    TunnelFixture f;
    // This program ends at once without doing anything, so the test needs neither the ports nor
    // their lock and looks only at files and the trace.
    f.env.setKey(QStringLiteral("STunnelPath"), QStringLiteral("/bin/true"));
    ServiceTestFiles::prepareTraceFolder();
    const QString folder = QFileInfo(f.rootCopy()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set apart from mkpath(), whose mode is cut by the umask. With 0777 others may put files into
    // the folder, which is what must stop the launch.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    User::sharedUser()->setZarnServerIP(QStringLiteral("127.0.0.1"));
    HCUtility::launchStunnel(User::sharedUser());
    EXPECT_FALSE(QFileInfo::exists(f.rootCopy()));
    // The configuration is not left behind either, so nothing remains that a tunnel could be
    // started with.
    EXPECT_FALSE(QFileInfo::exists(f.file(ApplicationFile::STunnelConfName)));
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    // The trace has to name the folder, so that the user can find out which one to correct.
    EXPECT_TRUE(trace.contains(QStringLiteral("STunnel not started: ") + folder)) << trace.toStdString();
}
