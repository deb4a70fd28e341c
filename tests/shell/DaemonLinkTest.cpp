/*
 * Pins down the byte layout of a daemon frame, then takes a linked controller through an outage.
 * The outage test marks views as running, stops the daemon until the reconnect delay reaches 80,
 * and brings it back, checking the reset state at each stage.
 */
#include "EventLoopWait.h"
#include "ShellTestSupport.h"

#include <QtEndian>

TEST(DaemonFrame, LengthIsEightBytesLittleEndianBeforeTheBody)
{
    const QByteArray body = QByteArrayLiteral(R"({"type":"PingMessage","data":{}})");
    const QByteArray frame = DaemonSocket::frame(body);
    ASSERT_EQ(frame.size(), 8 + body.size());
    EXPECT_EQ(qFromLittleEndian<quint64>(frame.constData()), quint64(body.size()));
    // The body is 32 bytes, so the first length byte is 32 and the other seven are zero.
    EXPECT_EQ(frame.at(0), char(body.size()));
    EXPECT_EQ(frame.mid(1, 7), QByteArray(7, '\0'));
    EXPECT_EQ(frame.mid(8), body);
}

TEST_F(LinkedControllerTest, OutageResetsRunningViewsOnceAndReconnectsWhenTheDaemonReturns)
{
    link();
    // Backup and remote restore are marked as running but local restore is not, so the counts
    // below expect one reset for each of the first two and none for the third.
    recorded.backup->setMBackupRunning(true);
    recorded.remote->setIsRestoreRunning(true);
    controller.settingsViewController()->mpcNameText()->setEnabled(false);
    controller.setCurrentProcess({"OnlineBackupOp", "OnlineRestoreOp"});

    daemon.stop();
    // Several failed attempts: the back-off reaches its cap.
    ASSERT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() == 80; }));
    EXPECT_TRUE(controller.daemonRestarted());
    EXPECT_TRUE(controller.resetUICalledonce());
    EXPECT_EQ(recorded.count("backup.resetView"), 1);
    EXPECT_EQ(recorded.count("remote.resetView"), 1);
    EXPECT_EQ(recorded.count("local.resetView"), 0);
    EXPECT_TRUE(controller.currentProcess().isEmpty());
    EXPECT_TRUE(controller.settingsViewController()->mpcNameText()->isEnabled());
    EXPECT_TRUE(recorded.backup->fileNameDisplayForEnum()->isHidden());

    ASSERT_TRUE(daemon.restart());
    ASSERT_TRUE(waitForPings(1));
    ASSERT_TRUE(waitForCondition([this] { return controller.connected(); }));
    EXPECT_FALSE(controller.resetUICalledonce());
    EXPECT_FALSE(controller.daemonRestarted());
    // The back-off starts again once the connection has stayed up.
    EXPECT_TRUE(waitForCondition([this] { return controller.nextReconnectDelay() == 20; }));
    // Still one: neither the repeated failed attempts nor the reconnect reset the view again.
    EXPECT_EQ(recorded.count("backup.resetView"), 1);
}

