#include "EventLoopWait.h"
#include "ShellTestSupport.h"

#include "ServiceTestFiles.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QThread>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

namespace {

QStringList typesOf(const QList<QVariantMap> &messages)
{
    QStringList types;
    for (const QVariantMap &message : messages)
        types.append(message.value("type").toString());
    return types;
}

int totalRouted(const RecordingMainController &controller)
{
    return int(controller.backup->progress.size() + controller.remote->progress.size()
               + controller.local->progress.size() + controller.typed.size());
}

} // namespace

TEST(DaemonFrame, LengthIsEightBytesLittleEndianBeforeTheBody)
{
    const QByteArray body = QByteArrayLiteral(R"({"type":"PingMessage","data":{}})");
    const QByteArray frame = DaemonSocket::frame(body);
    ASSERT_EQ(frame.size(), 8 + body.size());
    EXPECT_EQ(qFromLittleEndian<quint64>(frame.constData()), quint64(body.size()));
    EXPECT_EQ(frame.at(0), char(body.size()));
    EXPECT_EQ(frame.mid(1, 7), QByteArray(7, '\0'));
    EXPECT_EQ(frame.mid(8), body);
}

TEST_F(LinkedControllerTest, ConnectingSendsPingWithProfileAndAccount)
{
    controller.connectToDaemon();
    ASSERT_TRUE(waitForPings(1));
    const QVariantMap ping = daemon.received().first();
    EXPECT_EQ(ping.value("type").toString(), "PingMessage");
    const QVariantMap data = ping.value("data").toMap();
    EXPECT_EQ(data.value("profileName").toString(), "tester");
    EXPECT_EQ(data.value("orvaneUserName").toString(), "alice");
    // The body is compact JSON.
    EXPECT_FALSE(daemon.rawBodies().first().contains('\n'));
    EXPECT_TRUE(controller.connected());
    EXPECT_FALSE(controller.daemonRestarted());
}

struct StreamCase {
    const char *name;
    QList<QByteArray> writes;  // written one after another
    int routed;                // messages routed before the sentinel
};

TEST_F(LinkedControllerTest, ByteStreamsAreCutIntoFramesAndTheLinkKeepsWorking)
{
    const QByteArray one = DaemonStandIn::frame(progress(0, 0));
    const QByteArray typed = DaemonStandIn::frame(QVariantMap{{"type", "ScanningLabel"}, {"UserName", "alice"}});
    const QList<StreamCase> cases{
        {"one frame", {one}, 1},
        {"two frames in one write", {one + typed}, 2},
        {"frame split inside the header", {one.left(3), one.mid(3)}, 1},
        {"frame split inside the body", {one.left(20), one.mid(20, 5), one.mid(25)}, 1},
        {"zero-length body", {DaemonStandIn::frame(QByteArray())}, 0},
        {"body that is not JSON", {DaemonStandIn::frame(QByteArray("not json at all"))}, 0},
        {"JSON that is not an object", {DaemonStandIn::frame(QByteArray("[1,2,3]"))}, 0},
        {"empty and bad bodies before a good one",
         {DaemonStandIn::frame(QByteArray()) + DaemonStandIn::frame(QByteArray("{")) + typed}, 1},
    };
    link();
    const QByteArray sentinel = DaemonStandIn::frame(progress(1, 8));
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = totalRouted(controller);
        const qsizetype localBefore = controller.local->progress.size();
        // How TCP cuts the stream is the frame reader's affair (its own tests
        // feed it every split); here the writes go back to back.
        for (const QByteArray &bytes : c.writes)
            daemon.sendRaw(bytes);
        daemon.sendRaw(sentinel);
        ASSERT_TRUE(waitForCondition([&] { return controller.local->progress.size() > localBefore; }));
        EXPECT_EQ(totalRouted(controller) - before - 1, c.routed);
        EXPECT_EQ(daemon.connectionCount(), 1);
    }
    ASSERT_FALSE(controller.typed.isEmpty());
    EXPECT_EQ(controller.typed.first().type(), "ScanningLabel");
}

TEST_F(LinkedControllerTest, OversizedFrameDropsTheConnectionAndTheLinkReconnects)
{
    link();
    daemon.sendLengthOnly(DaemonSocket::kMaxFrameLength + 1);
    ASSERT_TRUE(waitForCondition([this] { return daemon.connectionCount() == 2 && daemon.hasClient(); }));
    ASSERT_TRUE(waitForPings(1));
    daemon.send(progress(0, 0));
    ASSERT_TRUE(waitForCondition([this] { return controller.backup->progress.size() == 1; }));
}

TEST_F(LinkedControllerTest, OutageResetsRunningViewsOnceAndReconnectsWhenTheDaemonReturns)
{
    link();
    controller.backup->setMBackupRunning(true);
    controller.remote->setIsRestoreRunning(true);
    controller.settingsViewController()->mpcNameText()->setEnabled(false);
    controller.setCurrentProcess({"OnlineBackupOp", "OnlineRestoreOp"});

    daemon.stop();
    // Several failed attempts: the back-off reaches its cap.
    ASSERT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() == 80; }));
    EXPECT_TRUE(controller.daemonRestarted());
    EXPECT_TRUE(controller.resetUICalledonce());
    EXPECT_EQ(controller.backup->resets, 1);
    EXPECT_EQ(controller.remote->resets, 1);
    EXPECT_EQ(controller.local->resets, 0);
    EXPECT_TRUE(controller.currentProcess().isEmpty());
    EXPECT_TRUE(controller.settingsViewController()->mpcNameText()->isEnabled());
    EXPECT_TRUE(controller.backup->fileNameDisplayForEnum()->isHidden());

    ASSERT_TRUE(daemon.restart());
    ASSERT_TRUE(waitForPings(1));
    ASSERT_TRUE(waitForCondition([this] { return controller.connected(); }));
    EXPECT_FALSE(controller.resetUICalledonce());
    EXPECT_FALSE(controller.daemonRestarted());
    // The back-off starts again once the connection has stayed up.
    EXPECT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() == 20; }));
    EXPECT_EQ(controller.backup->resets, 1);
}

TEST_F(LinkedControllerTest, DroppedConnectionIsMadeAgain)
{
    link();
    daemon.dropClient();
    ASSERT_TRUE(waitForCondition([this] { return daemon.connectionCount() == 2 && daemon.hasClient(); }));
    ASSERT_TRUE(waitForPings(1));
}

TEST_F(LinkedControllerTest, MessagesFromWorkerThreadsArriveWholeAndInOrder)
{
    link();
    constexpr int kCount = 40;
    QThread *worker = QThread::create([this] {
        for (int i = 0; i < kCount; ++i)
            controller.sendDataTag({{"type", "Numbered"}, {"data", QVariantMap{{"n", i}}}}, 0);
    });
    worker->start();
    for (int i = 0; i < 3; ++i)
        controller.sendDataTag({{"type", "FromMain"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(waitForCondition([worker] { return worker->isFinished(); }));
    delete worker;
    ASSERT_TRUE(waitForCondition([this] { return daemon.receivedOfType("Numbered").size() == kCount; }));
    const QList<QVariantMap> numbered = daemon.receivedOfType("Numbered");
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
        QVariantMap content{{"other", 1}};
        if (c.port.isValid())
            content.insert("port", c.port);
        ASSERT_TRUE(platform::PropertyList::write(path, content));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.mode)), 0);
        QString error;
        const std::optional<quint16> port = OVMainController::daemonPort(&error);
        EXPECT_EQ(port.has_value(), c.usable) << error.toStdString();
        if (c.usable) {
            EXPECT_EQ(int(*port), c.port.toInt());
        }
    }
    QFile::remove(path);
    EXPECT_FALSE(OVMainController::daemonPort().has_value());
}

TEST_F(LinkedControllerTest, UnusablePortFileBacksOffInsteadOfLooping)
{
    daemon.stop();
    QFile::remove(env.keys().value("TCPPortFile").toString());
    controller.connectToDaemon();
    EXPECT_TRUE(controller.daemonRestarted());
    EXPECT_EQ(controller.nextReconnectDelay(), 40);
    ASSERT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() == 80; }));
}

TEST_F(LinkedControllerTest, MessagesWrittenWhileTheDaemonIsDownWaitAndFollowTheNextPing)
{
    link();
    daemon.stop();
    ASSERT_TRUE(waitForCondition([this] { return controller.daemonRestarted(); }));
    controller.sendDataTag({{"type", "Logout"}, {"data", QVariantMap{{"n", 1}}}}, 0);
    controller.sendDataTag({{"type", "BackupSetChanged"}, {"data", QVariantMap{{"n", 2}}}}, 0);
    // Some attempts fail meanwhile; the messages stay.
    ASSERT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() == 80; }));
    EXPECT_EQ(controller.daemonMessagesWaiting(), 2);

    ASSERT_TRUE(daemon.restart());
    ASSERT_TRUE(daemon.waitForMessages(3));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "Logout", "BackupSetChanged"}));
    controller.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "Logout", "BackupSetChanged", "Marker"}));
}

TEST_F(LinkedControllerTest, AReplacementSocketTakesOverTheWaitingMessages)
{
    link();
    daemon.stop();
    ASSERT_TRUE(waitForCondition([this] { return controller.daemonRestarted(); }));
    controller.sendDataTag({{"type", "Logout"}, {"data", QVariantMap{}}}, 0);
    // A new sign-in makes a new socket while the message waits.
    controller.createDaemonSocket();
    ASSERT_TRUE(daemon.restart());
    controller.connectToDaemon();
    ASSERT_TRUE(daemon.waitForMessages(2));
    controller.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(daemon.waitForMessages(1));
    EXPECT_EQ(typesOf(daemon.received()), (QStringList{"PingMessage", "Logout", "Marker"}));
}

TEST_F(LinkedControllerTest, ADaemonSendingABadFrameAfterEveryConnectIsRetriedWithAGrowingPause)
{
    controller.setReconnectBackoff(20, 5000);
    QByteArray oversized(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(DaemonSocket::kMaxFrameLength + 1, oversized.data());
    daemon.setGreeting(oversized);
    controller.connectToDaemon();
    // 20, 40, 80 ms: each connection counts as a failure, not as a fresh start.
    ASSERT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() >= 160; }));
    EXPECT_GE(daemon.connectionCount(), 3);

    // A daemon that talks sense restores the short pause.
    daemon.setGreeting(DaemonStandIn::frame(QVariantMap{{"type", "Hello"}}));
    ASSERT_TRUE(waitForCondition([this] { return !controller.typed.isEmpty(); }, 8000));
    EXPECT_EQ(controller.nextReconnectDelay(), 20);
}

TEST_F(LinkedControllerTest, AFloodOfEmptyFramesLeavesOneTraceLineAndTheLinkWorking)
{
    ServiceTestFiles::prepareTraceFolder();
    link();
    daemon.sendRaw(DaemonStandIn::frame(QByteArray()).repeated(100000) + DaemonStandIn::frame(progress(1, 8)));
    ASSERT_TRUE(waitForCondition([this] { return controller.local->progress.size() == 1; }, 20000));
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("Daemon sent an empty message")), 1);
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("Socket connected with port")));
    EXPECT_EQ(daemon.connectionCount(), 1);
}

TEST_F(LinkedControllerTest, AListenerOfAnotherUserIsLeftBeforeTheFirstMessageAndTriedAgainWithThePause)
{
    ServiceTestFiles::prepareTraceFolder();
    // The port file is this user's; the listener plays another local user
    // who took the port while the daemon was away.
    controller.setDaemonUserOverride(::geteuid() + 1);
    controller.connectToDaemon();
    // 20, 40, 80 ms: each connection counts as a failed attempt.
    ASSERT_TRUE(waitForCondition(
        [this] { return daemon.connectionCount() >= 3 && controller.nextReconnectDelay() == 80; }));
    EXPECT_FALSE(controller.connected());
    // Not even the greeting, which names the account and the profile.
    EXPECT_TRUE(daemon.rawBodies().isEmpty());
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    const qsizetype refusals = trace.count(QStringLiteral("not by the daemon's user"));
    EXPECT_GE(refusals, 1);
    EXPECT_LE(refusals, daemon.connectionCount());
    EXPECT_FALSE(trace.contains(QStringLiteral("Socket connected with port")));

    // The daemon's own listener is talked to at the next attempt.
    controller.setDaemonUserOverride(std::nullopt);
    ASSERT_TRUE(waitForPings(1));
    EXPECT_TRUE(controller.connected());
}
