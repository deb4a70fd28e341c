#include "daemonlink/DaemonSocket.h"

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A socket connected to the daemon stand-in.
class DaemonSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(daemon.start(env.root() + QStringLiteral("/port.plist")));
        ASSERT_TRUE(socket.connectToPort(daemon.port()));
        ASSERT_TRUE(waitForCondition([this] { return socket.isConnected() && daemon.hasClient(); }));
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    DaemonSocket socket;
};

} // namespace

TEST_F(DaemonSocketTest, AFloodOfEmptyFramesLeavesTheEventLoopItsTurns)
{
    constexpr int kFlood = 1000000;
    // A zero-interval timer stands for the window: it must keep firing
    // between batches of frames.
    QTimer window;
    window.setInterval(0);
    int turns = 0;
    QObject::connect(&window, &QTimer::timeout, [&turns] { ++turns; });

    int empty = 0;
    // No turn has this number, so the first frame starts a new count even at turn 0.
    int turnOfLastFrame = -1;
    int framesThisTurn = 0;
    int mostFramesInOneTurn = 0;
    bool sentinel = false;
    QObject::connect(&socket, &DaemonSocket::didReadFrame, [&](const QByteArray &body) {
        if (turns != turnOfLastFrame) {
            turnOfLastFrame = turns;
            framesThisTurn = 0;
        }
        mostFramesInOneTurn = qMax(mostFramesInOneTurn, ++framesThisTurn);
        if (body.isEmpty())
            ++empty;
        else
            sentinel = true;
    });

    window.start();
    // A frame with an empty body is a header alone, so the flood is small in bytes but costs a
    // signal per frame. The one body that is not empty comes last and tells that all the others
    // have been handled.
    daemon.sendRaw(DaemonSocket::frame(QByteArray()).repeated(kFlood) + DaemonSocket::frame("{}"));
    ASSERT_TRUE(waitForCondition([&sentinel] { return sentinel; }, 30000));
    EXPECT_EQ(empty, kFlood);
    EXPECT_LE(mostFramesInOneTurn, DaemonSocket::kFramesPerTurn);
    EXPECT_TRUE(socket.isConnected());
}

TEST_F(DaemonSocketTest, FramesLargerThanTheReadAheadArriveWholeAndInOrder)
{
    // Bodies several times the read-ahead: the socket must keep reading
    // until each is whole, and keep the small ones around them in order.
    const QByteArray large(3 * DaemonSocket::kReadAheadBytes + 17, 'x');
    // This length is an exact multiple of the read-ahead and the other has 17 bytes over, so
    // bodies of both shapes are covered.
    const QByteArray larger(5 * DaemonSocket::kReadAheadBytes, 'y');
    QList<QByteArray> bodies;
    QObject::connect(&socket, &DaemonSocket::didReadFrame, [&bodies](const QByteArray &body) { bodies.append(body); });
    daemon.sendRaw(DaemonSocket::frame("first") + DaemonSocket::frame(large) + DaemonSocket::frame(larger)
                   + DaemonSocket::frame("last"));
    ASSERT_TRUE(waitForCondition([&bodies] { return bodies.size() == 4; }, 20000));
    EXPECT_EQ(bodies.at(0), "first");
    // A plain comparison keeps a failure from printing bodies of this size.
    EXPECT_TRUE(bodies.at(1) == large);
    EXPECT_TRUE(bodies.at(2) == larger);
    EXPECT_EQ(bodies.at(3), "last");
}

TEST_F(DaemonSocketTest, AnOversizedHeaderDropsTheConnectionAfterTheFramesBeforeIt)
{
    QList<QByteArray> bodies;
    QList<DaemonSocket::Drop> drops;
    QObject::connect(&socket, &DaemonSocket::didReadFrame, [&bodies](const QByteArray &body) { bodies.append(body); });
    QObject::connect(&socket, &DaemonSocket::didDisconnect,
                     [&drops](const QString &, DaemonSocket::Drop how) { drops.append(how); });
    QByteArray header(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(DaemonSocket::kMaxFrameLength + 1, header.data());
    // The bad header is sent without a body: the length alone must be enough for the drop.
    daemon.sendRaw(DaemonSocket::frame("{\"n\":1}") + header);
    ASSERT_TRUE(waitForCondition([&drops] { return !drops.isEmpty(); }));
    EXPECT_EQ(bodies, QList<QByteArray>{"{\"n\":1}"});
    EXPECT_EQ(drops, QList<DaemonSocket::Drop>{DaemonSocket::Drop::BadFrame});
    EXPECT_FALSE(socket.isConnected());
    EXPECT_FALSE(socket.writeFrame("{}"));
}

TEST_F(DaemonSocketTest, AReceiverRunningAnEventLoopIsNotHandedTheNextFrameInsideIt)
{
    // A zero-interval timer counts turns of whatever event loop runs.
    QTimer turns;
    turns.setInterval(0);
    int turnCount = 0;
    QObject::connect(&turns, &QTimer::timeout, [&turnCount] { ++turnCount; });
    turns.start();

    QList<QByteArray> bodies;
    int depth = 0;
    int deepest = 0;
    QObject::connect(&socket, &DaemonSocket::didReadFrame, [&](const QByteArray &body) {
        deepest = qMax(deepest, ++depth);
        bodies.append(body);
        if (body == "first") {
            // As a dialog would: the next frames arrive while this one is
            // handled, and the event loop turns many times over.
            daemon.sendRaw(DaemonSocket::frame("second"));
            daemon.sendRaw(DaemonSocket::frame("third"));
            // The handler is not expected to see three bodies while it runs, so the count of turns
            // ends the wait; it then returns and the held frames follow.
            const int until = turnCount + 200;
            waitForCondition([&] { return bodies.size() == 3 || turnCount >= until; });
        }
        --depth;
    });
    daemon.sendRaw(DaemonSocket::frame("first"));
    ASSERT_TRUE(waitForCondition([&bodies] { return bodies.size() == 3; }));
    // A nested delivery of "second" would have raised this to 2.
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(bodies, (QList<QByteArray>{"first", "second", "third"}));
    EXPECT_TRUE(socket.isConnected());
}

namespace {

// The daemon stand-in and a socket not connected yet.
class DaemonOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon.start(env.root() + QStringLiteral("/port.plist"))); }

    TestEnvironment env;
    DaemonStandIn daemon;
    DaemonSocket socket;
};

} // namespace

TEST_F(DaemonOwnerTest, OnlyAListenerOfTheExpectedUserIsTalkedTo)
{
    struct Case {
        const char *name;
        std::optional<uid_t> expected;
        bool talks;
    };
    const QList<Case> cases{
        {"this user listens, as expected", ::geteuid(), true},
        {"another user is expected", ::geteuid() + 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<DaemonSocket::Drop> drops;
        QString reason;
        int connects = 0;
        // The connections end with this object at the end of each pass. Without it the next pass
        // would still call lambdas whose captured counters are gone.
        QObject context;
        QObject::connect(&socket, &DaemonSocket::didConnect, &context, [&connects] { ++connects; });
        QObject::connect(&socket, &DaemonSocket::didDisconnect, &context,
                         [&](const QString &error, DaemonSocket::Drop how) {
                             drops.append(how);
                             reason = error;
                         });
        const int connectionsBefore = daemon.connectionCount();
        socket.setExpectedPeerOwner(c.expected);
        // Starting to connect succeeds for either owner; a refusal arrives later through
        // didDisconnect.
        ASSERT_TRUE(socket.connectToPort(daemon.port()));
        ASSERT_TRUE(waitForCondition([&] { return connects > 0 || !drops.isEmpty(); }));
        // The listener may see the connection after the socket has already decided on it.
        ASSERT_TRUE(waitForCondition([&] { return daemon.connectionCount() > connectionsBefore; }));
        if (c.talks) {
            EXPECT_EQ(connects, 1);
            ASSERT_TRUE(socket.writeFrame("{\"type\":\"Hello\"}"));
            ASSERT_TRUE(daemon.waitForMessages(1));
            socket.close();
        } else {
            EXPECT_EQ(connects, 0);
            EXPECT_EQ(drops, QList<DaemonSocket::Drop>{DaemonSocket::Drop::NotTheDaemon});
            EXPECT_TRUE(reason.contains(QString::number(::geteuid() + 1))) << reason.toStdString();
            EXPECT_FALSE(socket.writeFrame("{\"type\":\"Hello\"}"));
            // Nothing at all reached the listener.
            ASSERT_TRUE(daemon.waitForDisconnect());
            // Checked after the disconnect, when no more bytes can arrive.
            EXPECT_TRUE(daemon.rawBodies().isEmpty());
        }
        // The first case's message would otherwise still be there in the second, which expects
        // none.
        daemon.clearReceived();
    }
}
