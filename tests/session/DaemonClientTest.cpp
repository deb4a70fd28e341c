#include "DaemonClientFixture.h"

#include "ServiceTestFiles.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QThread>
#include <QtEndian>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList typesOf(const QList<QVariantMap> &messages)
{
    QStringList types;
    for (const QVariantMap &message : messages)
        types.append(message.value("type").toString());
    return types;
}

} // namespace

TEST_F(DaemonClientTest, ConnectingSendsPingWithProfileAndAccount)
{
    client.connectToDaemon();
    ASSERT_TRUE(waitForPings(1));
    const QVariantMap ping = daemon.received().first();
    EXPECT_EQ(ping.value("type").toString(), "PingMessage");
    const QVariantMap data = ping.value("data").toMap();
    EXPECT_EQ(data.value("profileName").toString(), "tester");
    EXPECT_EQ(data.value("orvaneUserName").toString(), "alice");
    // The body is compact JSON.
    EXPECT_FALSE(daemon.rawBodies().first().contains('\n'));
    EXPECT_TRUE(client.connected());
    EXPECT_FALSE(client.daemonRestarted());
}

struct StreamCase {
    const char *name;
    QList<QByteArray> writes;  // written one after another
    int routed;                // messages routed before the sentinel
};

// Each case ends with a sentinel frame, whose arrival proves that the bytes before it have been
// consumed. Cases with bad bodies can thus expect 0 routed messages without waiting for a timeout.
TEST_F(DaemonClientTest, ByteStreamsAreCutIntoFramesAndTheLinkKeepsWorking)
{
    const QByteArray one = DaemonStandIn::frame(progressMessage(0, 0));
    const QByteArray typedFrame = DaemonStandIn::frame(QVariantMap{{"type", "ScanningLabel"}, {"UserName", "alice"}});
    const QList<StreamCase> cases{
        {"one frame", {one}, 1},
        {"two frames in one write", {one + typedFrame}, 2},
        {"frame split inside the header", {one.left(3), one.mid(3)}, 1},
        {"frame split inside the body", {one.left(20), one.mid(20, 5), one.mid(25)}, 1},
        {"zero-length body", {DaemonStandIn::frame(QByteArray())}, 0},
        {"body that is not JSON", {DaemonStandIn::frame(QByteArray("not json at all"))}, 0},
        {"JSON that is not an object", {DaemonStandIn::frame(QByteArray("[1,2,3]"))}, 0},
        {"empty and bad bodies before a good one",
         {DaemonStandIn::frame(QByteArray()) + DaemonStandIn::frame(QByteArray("{")) + typedFrame}, 1},
    };
    link();
    const QByteArray sentinel = DaemonStandIn::frame(progressMessage(1, 8));
    // Sentinels are told apart by detailed type 8; the progress frame inside the cases carries 0.
    const auto sentinels = [this] {
        return int(std::count_if(progress.cbegin(), progress.cend(), [](const QVariantMap &m) {
            return m.value("operationDetailedType").toInt() == 8;
        }));
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = totalRead();
        // The lists are not cleared between cases, so the wait compares with the number of
        // sentinels seen so far.
        const int sentinelsBefore = sentinels();
        // How TCP cuts the stream is the frame reader's affair (its own tests
        // feed it every split); here the writes go back to back.
        for (const QByteArray &bytes : c.writes)
            daemon.sendRaw(bytes);
        daemon.sendRaw(sentinel);
        ASSERT_TRUE(waitForCondition([&] { return sentinels() > sentinelsBefore; }));
        // The sentinel is taken off the count: two frames in one write raise the total by 3, and 3
        // - 1 gives the 2 expected.
        EXPECT_EQ(totalRead() - before - 1, c.routed);
        // Still the first connection: an empty or unreadable body is skipped without giving up the
        // link.
        EXPECT_EQ(daemon.connectionCount(), 1);
    }
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_EQ(typed.first().type(), "ScanningLabel");
}

TEST_F(DaemonClientTest, OversizedFrameDropsTheConnectionAndTheLinkReconnects)
{
    link();
    // A length one above the limit is enough to make the client give up the connection; no body
    // follows it.
    daemon.sendLengthOnly(DaemonSocket::kMaxFrameLength + 1);
    ASSERT_TRUE(waitForCondition([this] { return daemon.connectionCount() == 2 && daemon.hasClient(); }));
    // link() cleared the first ping, so this one belongs to the second connection.
    ASSERT_TRUE(waitForPings(1));
    daemon.send(progressMessage(0, 0));
    ASSERT_TRUE(waitForCondition([this] { return progress.size() == 1; }));
}

TEST_F(DaemonClientTest, DroppedConnectionIsMadeAgain)
{
    link();
    daemon.dropClient();
    ASSERT_TRUE(waitForCondition([this] { return daemon.connectionCount() == 2 && daemon.hasClient(); }));
    ASSERT_TRUE(waitForPings(1));
}

TEST_F(DaemonClientTest, MessagesFromWorkerThreadsArriveWholeAndInOrder)
{
    link();
    constexpr int kCount = 40;
    QThread *worker = QThread::create([this] {
        for (int i = 0; i < kCount; ++i)
            client.sendDataTag({{"type", "Numbered"}, {"data", QVariantMap{{"n", i}}}}, 0);
    });
    worker->start();
    for (int i = 0; i < 3; ++i)
        client.sendDataTag({{"type", "FromMain"}, {"data", QVariantMap{}}}, 0);
    // QThread::wait() would block the main thread; waiting this way keeps its event loop turning
    // while the worker sends.
    ASSERT_TRUE(waitForCondition([worker] { return worker->isFinished(); }));
    // Destroying a QThread that is still running aborts the program, so this must come after the
    // wait for its end.
    delete worker;
    ASSERT_TRUE(waitForCondition([this] { return daemon.receivedOfType("Numbered").size() == kCount; }));
    const QList<QVariantMap> numbered = daemon.receivedOfType("Numbered");
    // Order is promised within one sender only. The three messages from the main thread may fall
    // anywhere between these, so they are merely counted below.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(numbered.at(i).value("data").toMap().value("n").toInt(), i);
    EXPECT_EQ(daemon.receivedOfType("FromMain").size(), 3);
}

struct PortCase {
    const char *name;
    QVariant port;     // invalid: no "port" key
    int mode;
    bool usable;
};

TEST(DaemonPortFile, OnlyProtectedFilesWithAPortFrom1To65535AreUsed)
{
    TestEnvironment env;
    const QString path = env.keys().value("TCPPortFile").toString();
    // Mode 0664 sets the group's write bit and 0646 that of everyone else; either one makes the
    // valid port 4560 unusable, while 0644 and 0600 leave writing to the owner.
    const QList<PortCase> cases{
        {"usable", 4560, 0644, true},
        {"highest port", 65535, 0600, true},
        {"port 0", 0, 0644, false},
        {"port above 65535", 70000, 0644, false},
        {"negative port", -1, 0644, false},
        {"text that is not a number", QStringLiteral("80a"), 0644, false},
        {"no port key", QVariant(), 0644, false},
        {"writable by the group", 4560, 0664, false},
        {"writable by everyone", 4560, 0646, false},
    };
    for (const PortCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The unrelated key keeps the file a filled property list even in the case without a port.
        QVariantMap content{{"other", 1}};
        if (c.port.isValid())
            content.insert("port", c.port);
        ASSERT_TRUE(platform::PropertyList::write(path, content));
        // An explicit chmod is not subject to the umask, so the file has exactly the mode of the
        // case.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.mode)), 0);
        QString error;
        const std::optional<quint16> port = DaemonClient::daemonPort(&error);
        EXPECT_EQ(port.has_value(), c.usable) << error.toStdString();
        if (c.usable) {
            EXPECT_EQ(int(*port), c.port.toInt());
        }
    }
    // A missing file yields no port as well, and the error argument may be left out.
    QFile::remove(path);
    EXPECT_FALSE(DaemonClient::daemonPort().has_value());
}

TEST_F(DaemonClientTest, UnusablePortFileBacksOffInsteadOfLooping)
{
    daemon.stop();
    QFile::remove(env.keys().value("TCPPortFile").toString());
    client.connectToDaemon();
    // No wait is needed before these checks: without a port file the attempt fails inside
    // connectToDaemon(). The flag is set although there never was a connection to lose.
    EXPECT_TRUE(client.daemonRestarted());
    // After one failure the 20 ms pause is in use and the following one has already doubled to 40;
    // the next failure brings it to the limit of 80.
    EXPECT_EQ(client.nextReconnectDelay(), 40);
    ASSERT_TRUE(waitForCondition([this] { return client.nextReconnectDelay() == 80; }));
}

TEST_F(DaemonClientTest, MessagesWrittenWhileTheDaemonIsDownWaitAndFollowTheNextPing)
{
    link();
    daemon.stop();
    // The client has to notice the loss first; a message sent earlier could still be written to
    // the old connection instead of waiting.
    ASSERT_TRUE(waitForCondition([this] { return client.daemonRestarted(); }));
    client.sendDataTag({{"type", "Logout"}, {"data", QVariantMap{{"n", 1}}}}, 0);
    client.sendDataTag({{"type", "BackupSetChanged"}, {"data", QVariantMap{{"n", 2}}}}, 0);
    // Some attempts fail meanwhile; the messages stay.
    ASSERT_TRUE(waitForCondition([this] { return client.nextReconnectDelay() == 80; }));
    EXPECT_EQ(client.daemonMessagesWaiting(), 2);

    ASSERT_TRUE(daemon.restart());
    // Three messages are the new connection's ping and the two that waited, which must come after
    // it in the order they were sent.
    ASSERT_TRUE(daemon.waitForMessages(3));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "Logout", "BackupSetChanged"}));
    // A marker directly behind the others shows that neither waiting message was sent a second
    // time.
    client.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "Logout", "BackupSetChanged", "Marker"}));
}

TEST_F(DaemonClientTest, AMessageSentDuringTheBackOffTriesTheDaemonAtOnce)
{
    // Idle, the next try would come half a minute after the failed one.
    client.setReconnectBackoff(30000, 60000);
    link();
    daemon.stop();
    // At 60000 the delay has doubled, so the 30000 ms pause is running and a prompt connection can
    // only be owed to the send below.
    ASSERT_TRUE(waitForCondition([this] { return client.nextReconnectDelay() == 60000; }));
    ASSERT_TRUE(daemon.restart());
    const int connections = daemon.connectionCount();
    client.sendDataTag({{"type", "BackupNow"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(2));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "BackupNow"}));
    // The send makes exactly one new connection, so it does not start a second attempt beside its
    // own.
    EXPECT_EQ(daemon.connectionCount(), connections + 1);
}

TEST_F(DaemonClientTest, AReplacementSocketTakesOverTheWaitingMessages)
{
    link();
    daemon.stop();
    ASSERT_TRUE(waitForCondition([this] { return client.daemonRestarted(); }));
    client.sendDataTag({{"type", "Logout"}, {"data", QVariantMap{}}}, 0);
    // A new sign-in makes a new socket while the message waits.
    client.createDaemonSocket();
    ASSERT_TRUE(daemon.restart());
    client.connectToDaemon();
    ASSERT_TRUE(daemon.waitForMessages(2));
    // As the marker follows Logout directly, the message was carried over once and not sent by
    // both the old and the new socket.
    client.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "Logout", "Marker"}));
}

TEST_F(DaemonClientTest, ADaemonSendingABadFrameAfterEveryConnectIsRetriedWithAGrowingPause)
{
    // The higher limit leaves room for the pause to pass 80, where the fixture's own setting would
    // stop it.
    client.setReconnectBackoff(20, 5000);
    // A frame starts with its length as a 64-bit little-endian number; these eight bytes alone
    // announce a body one byte over the limit.
    QByteArray oversized(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(DaemonSocket::kMaxFrameLength + 1, oversized.data());
    daemon.setGreeting(oversized);
    client.connectToDaemon();
    // 20, 40, 80 ms: each connection counts as a failure, not as a fresh start.
    ASSERT_TRUE(waitForCondition([this] { return client.nextReconnectDelay() >= 160; }));
    EXPECT_GE(daemon.connectionCount(), 3);

    // A daemon that talks sense restores the short pause.
    daemon.setGreeting(DaemonStandIn::frame(QVariantMap{{"type", "Hello"}}));
    // The pause has grown by now and the client may have to sit it out before it meets the new
    // greeting, hence the longer limit.
    ASSERT_TRUE(waitForCondition([this] { return !typed.isEmpty(); }, 8000));
    // It is a good message that puts the pause back to 20, not the mere connection, or the bad
    // greetings above could never have let it grow.
    EXPECT_EQ(client.nextReconnectDelay(), 20);
}

TEST_F(DaemonClientTest, AFloodOfEmptyFramesLeavesOneTraceLineAndTheLinkWorking)
{
    // This comes before link() so that the line about the connection, checked below, is in the
    // trace too.
    ServiceTestFiles::prepareTraceFolder();
    link();
    // The progress frame goes last in the same write; once it is routed, all 100000 empty frames
    // before it have been read.
    daemon.sendRaw(DaemonStandIn::frame(QByteArray()).repeated(100000) + DaemonStandIn::frame(progressMessage(1, 8)));
    ASSERT_TRUE(waitForCondition([this] { return progress.size() == 1; }, 20000));
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("Daemon sent an empty message")), 1);
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("Socket connected with port")));
    EXPECT_EQ(daemon.connectionCount(), 1);
}

TEST_F(DaemonClientTest, AListenerOfAnotherUserIsLeftBeforeTheFirstMessageAndTriedAgainWithThePause)
{
    ServiceTestFiles::prepareTraceFolder();
    // The port file is this user's; the listener plays another local user
    // who took the port while the daemon was away.
    client.setDaemonUserOverride(::geteuid() + 1);
    client.connectToDaemon();
    // 20, 40, 80 ms: each connection counts as a failed attempt.
    ASSERT_TRUE(waitForCondition(
        [this] { return daemon.connectionCount() >= 3 && client.nextReconnectDelay() == 80; }));
    EXPECT_FALSE(client.connected());
    // Not even the greeting, which names the account and the profile.
    EXPECT_TRUE(daemon.rawBodies().isEmpty());
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    const qsizetype refusals = trace.count(QStringLiteral("not by the daemon's user"));
    EXPECT_GE(refusals, 1);
    // There may be fewer refusal lines than connections, but a connection never gives more than
    // one.
    EXPECT_LE(refusals, daemon.connectionCount());
    EXPECT_FALSE(trace.contains(QStringLiteral("Socket connected with port")));

    // The daemon's own listener is talked to at the next attempt.
    client.setDaemonUserOverride(std::nullopt);
    // The test does not call connectToDaemon() again; the retry already under way finds the
    // listener acceptable and sends the ping.
    ASSERT_TRUE(waitForPings(1));
    EXPECT_TRUE(client.connected());
}

TEST_F(DaemonClientTest, TheFirstDropEmptiesTheRunningListAndIsReportedOnce)
{
    link();
    client.setCurrentProcess({"OnlineBackupOp", "OnlineRestoreOp"});
    client.removeJob("OnlineRestoreOp");
    // Removing a job that is no longer listed does nothing and leaves the other one alone.
    client.removeJob("OnlineRestoreOp");
    EXPECT_EQ(session.currentProcess, QStringList{"OnlineBackupOp"});
    daemon.stop();
    // Reaching 80 means that further attempts have failed since the drop, so the single report
    // below shows that failed attempts are not reported as new disconnections.
    ASSERT_TRUE(waitForCondition([this] { return client.nextReconnectDelay() == 80; }));
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(client.resetUICalledonce());
    EXPECT_TRUE(client.currentProcess().isEmpty());

    ASSERT_TRUE(daemon.restart());
    ASSERT_TRUE(waitForCondition([this] { return client.connected(); }));
    // A new connection clears the flag, which is why the drop that follows is reported again and
    // brings the count to 2.
    EXPECT_FALSE(client.resetUICalledonce());
    daemon.dropClient();
    ASSERT_TRUE(waitForCondition([this] { return disconnects == 2; }));
}

TEST_F(DaemonClientTest, ACoreOperationWithoutSignInDetailsIsReportedNotSent)
{
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    link();
    const QVariantMap details{{"operationType", 2}, {"operationDetailedType", 4}, {"actionType", 0}};
    // The refusal shows twice: in the return value and in the signal, which hands back the
    // operation unchanged.
    EXPECT_FALSE(client.sendDataToDaemonForCoreOperationWithDetails(details));
    ASSERT_EQ(notSent.size(), 1);
    EXPECT_EQ(notSent.first(), details);
    // Once the marker has arrived, an operation sent before it would have arrived too, so the
    // empty list below is conclusive.
    client.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_TRUE(daemon.receivedOfType("clientCoreOperation").isEmpty());
}

TEST_F(DaemonClientTest, StopAllChannelsAndLogReports)
{
    link();
    client.stopAllChannels("alice");
    // With neither the sub-account nor the super-account flag set, this report is dropped: only
    // "Rename" and "PutBack" turn up below.
    client.sendLogReportDetailsToDaemonWithDetails({{"Operation", "Delete"}});
    User::sharedUser()->setMIsSubAccount(true);
    client.sendLogReportDetailsToDaemonWithDetails({{"Operation", "Rename"}});
    // The first flag is taken back so that the super-account flag alone has to let the next report
    // through.
    User::sharedUser()->setMIsSubAccount(false);
    session.flags.isSuperAccount = true;
    client.sendLogReportDetailsToDaemonWithDetails({{"Operation", "PutBack"}});
    // Three messages are the stop request and two reports.
    ASSERT_TRUE(daemon.waitForMessages(3));
    // The bytes are compared whole, which fixes the compact form and the sorted keys. "Profile"
    // holds the console user's name here, not the logged-in profile "tester".
    EXPECT_EQ(daemon.rawBodies().first(),
              QByteArray(R"({"data":{"Profile":")") + HCUtility::currentConsoleUserName().toUtf8()
                  + R"(","UserName":"alice"},"type":"StopAllChannel"})");
    const QList<QVariantMap> reports = daemon.receivedOfType("LogReports");
    ASSERT_EQ(reports.size(), 2);
    // The caller gave only "Operation"; the client adds the profile and user names.
    EXPECT_EQ(reports.at(0).value("data").toMap(),
              (QVariantMap{{"Operation", "Rename"}, {"profileName", "tester"}, {"userName", "alice"}}));
    EXPECT_EQ(reports.at(1).value("data").toMap().value("Operation").toString(), "PutBack");
}
