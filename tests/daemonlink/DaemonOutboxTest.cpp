/*
 * Checks the queue between the application and the daemon link. A frame waits until takeWaiting()
 * hands it out, then stays in flight until confirmWritten() has covered its bytes;
 * connectionEnded() puts unconfirmed ordinary frames back ahead of those still waiting. A core
 * operation that is lost is reported with its reason, and one whose time has run out is not
 * written again. Time limits run on the event loop, so the tests of them have to wait there.
 */
#include "daemonlink/DaemonOutbox.h"
#include "daemonlink/DaemonFrameReader.h"

#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The bytes a frame of this body occupies on the wire.
qint64 wire(const QByteArray &body)
{
    // Confirmations count header and body: for "ping" that is kHeaderSize + 4.
    return DaemonFrameReader::kHeaderSize + body.size();
}

struct NotSent {
    QVariantMap operation;
    DaemonOutbox::Loss why;
};

class DaemonOutboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sender and receiver share a thread, so the record is made during the call that loses the
        // operation and can be checked right after it.
        QObject::connect(&outbox, &DaemonOutbox::coreOperationNotSent, &outbox,
                         [this](const QVariantMap &operation, DaemonOutbox::Loss why) {
                             notSent.append({operation, why});
                         });
    }

    TestEnvironment env;
    DaemonOutbox outbox;
    QList<NotSent> notSent;
};

} // namespace

TEST_F(DaemonOutboxTest, GreetingGoesFirstAndWhatWasNotHandedOnIsWrittenAgainAfterADrop)
{
    outbox.enqueue("a", "A");
    outbox.enqueue("b", "B");
    outbox.enqueueGreeting("ping");
    EXPECT_EQ(outbox.takeWaiting(), (QList<QByteArray>{"ping", "a", "b"}));
    EXPECT_TRUE(outbox.takeWaiting().isEmpty());

    // The greeting and half of "a" reached the system, then the link dropped.
    outbox.confirmWritten(wire("ping") + 3);
    outbox.enqueue("c", "C");
    // The confirmed "ping" is gone, but "a" is only partly confirmed and must go out whole again,
    // since a new connection cannot continue a frame.
    outbox.connectionEnded();
    outbox.enqueueGreeting("ping2");
    EXPECT_EQ(outbox.takeWaiting(), (QList<QByteArray>{"ping2", "a", "b", "c"}));

    // Nothing is kept once its bytes are handed on.
    outbox.confirmWritten(wire("ping2") + wire("a") + wire("b") + wire("c"));
    EXPECT_EQ(outbox.count(), 0);
    EXPECT_EQ(outbox.bytes(), 0);
    outbox.connectionEnded();
    EXPECT_TRUE(outbox.takeWaiting().isEmpty());
}

TEST_F(DaemonOutboxTest, AFullQueueDropsTheOldestOrdinaryMessageAndKeepsCoreOperations)
{
    outbox.enqueueCoreOperation("core", {{"operationType", 0}}, 60000);
    // With the core operation this is one frame above the limit, so "0" goes although "core" is
    // older.
    for (int i = 0; i < DaemonOutbox::kMaxFrames; ++i)
        outbox.enqueue(QByteArray::number(i), "Numbered");
    EXPECT_EQ(outbox.count(), DaemonOutbox::kMaxFrames);
    const QList<QByteArray> waiting = outbox.takeWaiting();
    ASSERT_EQ(waiting.size(), DaemonOutbox::kMaxFrames);
    EXPECT_EQ(waiting.at(0), "core");
    EXPECT_EQ(waiting.at(1), "1");
    EXPECT_EQ(waiting.last(), QByteArray::number(DaemonOutbox::kMaxFrames - 1));
    EXPECT_TRUE(notSent.isEmpty());
}

TEST_F(DaemonOutboxTest, AQueueOfCoreOperationsOnlyReportsTheOldestAsNotSent)
{
    // The bound is inclusive: kMaxFrames + 1 operations are queued, so exactly one has to go.
    for (int i = 0; i <= DaemonOutbox::kMaxFrames; ++i)
        outbox.enqueueCoreOperation(QByteArray::number(i), {{"n", i}}, 60000);
    ASSERT_EQ(notSent.size(), 1);
    EXPECT_EQ(notSent.first().operation.value("n").toInt(), 0);
    EXPECT_EQ(notSent.first().why, DaemonOutbox::Loss::QueueFull);
    EXPECT_EQ(outbox.takeWaiting().first(), "1");
}

TEST_F(DaemonOutboxTest, ALargeBacklogIsBoundedByBytes)
{
    const QByteArray big(DaemonOutbox::kMaxBytes / 4, 'x');
    for (int i = 0; i < 6; ++i)
        outbox.enqueue(big, "Big");
    EXPECT_LE(outbox.bytes(), DaemonOutbox::kMaxBytes);
    // Four quarters fit only because the bound counts bodies without their headers; the fifth and
    // sixth each push out the oldest.
    EXPECT_EQ(outbox.count(), 4);
}

TEST_F(DaemonOutboxTest, ADaemonThatStopsReadingLeavesTheRestWaitingHere)
{
    const QByteArray third(DaemonOutbox::kMaxInFlightBytes / 3, 'x');
    for (int i = 0; i < 5; ++i)
        outbox.enqueue(third, "Part");
    outbox.enqueueCoreOperation("core", {{"operationType", 0}}, 30);
    // Three thirds reach the bound; the rest waits, where it is bounded and timed.
    EXPECT_EQ(outbox.takeWaiting().size(), 3);
    EXPECT_TRUE(outbox.takeWaiting().isEmpty());
    ASSERT_TRUE(waitForCondition([this] { return !notSent.isEmpty(); }));
    EXPECT_EQ(notSent.first().why, DaemonOutbox::Loss::TimedOut);

    outbox.confirmWritten(wire(third));
    // One confirmed third makes room for one more part.
    EXPECT_EQ(outbox.takeWaiting().size(), 1);
    outbox.confirmWritten(3 * wire(third));
    // Only the fifth part is left: the core operation left the queue when it timed out.
    EXPECT_EQ(outbox.takeWaiting().size(), 1);
    EXPECT_EQ(outbox.waitingCount(), 0);
}

TEST_F(DaemonOutboxTest, ACoreOperationNotWrittenInTimeLeavesTheQueueAndIsReported)
{
    outbox.enqueue("before", "Before");
    outbox.enqueueCoreOperation("late", {{"operationType", 1}}, 30);
    outbox.enqueueCoreOperation("patient", {{"operationType", 2}}, 60000);
    ASSERT_TRUE(waitForCondition([this] { return !notSent.isEmpty(); }));
    EXPECT_EQ(notSent.first().operation.value("operationType").toInt(), 1);
    EXPECT_EQ(notSent.first().why, DaemonOutbox::Loss::TimedOut);
    // Reported as not sent means never written afterwards.
    EXPECT_EQ(outbox.takeWaiting(), (QList<QByteArray>{"before", "patient"}));
    EXPECT_EQ(notSent.size(), 1);
}

TEST_F(DaemonOutboxTest, ACoreOperationOnTheWireIsReportedOnlyIfTheLinkDropsAfterItsTime)
{
    outbox.enqueueCoreOperation("on the wire", {{"operationType", 0}}, 30);
    ASSERT_EQ(outbox.takeWaiting().size(), 1);
    // Its time runs out while its bytes are still with the socket.
    outbox.enqueueCoreOperation("marker", {{"operationType", 3}}, 60);
    // The marker has the longer limit and started later, so its report shows that the first
    // operation's time has passed too, without a report of its own.
    ASSERT_TRUE(waitForCondition([this] { return !notSent.isEmpty(); }));
    ASSERT_EQ(notSent.size(), 1);
    EXPECT_EQ(notSent.first().operation.value("operationType").toInt(), 3);

    // The expired operation is reported now instead of going back to the queue.
    outbox.connectionEnded();
    ASSERT_EQ(notSent.size(), 2);
    EXPECT_EQ(notSent.last().operation.value("operationType").toInt(), 0);
    EXPECT_TRUE(outbox.takeWaiting().isEmpty());
}

TEST_F(DaemonOutboxTest, DiscardingDropsOnlyWhatWaitsAndReportsCoreOperations)
{
    outbox.enqueue("written", "Old");
    ASSERT_EQ(outbox.takeWaiting().size(), 1);
    outbox.enqueueGreeting("hello");
    outbox.enqueue("stale", "Stale");
    outbox.enqueueCoreOperation("core", {{"n", 7}}, 60000);

    // The count covers "stale" and "core"; neither the greeting nor the frame in flight is
    // included.
    EXPECT_EQ(outbox.discardWaiting(), 2);
    ASSERT_EQ(notSent.size(), 1);
    EXPECT_EQ(notSent.first().operation.value("n").toInt(), 7);
    EXPECT_EQ(notSent.first().why, DaemonOutbox::Loss::Discarded);
    // The frame on the wire is still written again after a drop; the greeting stays.
    EXPECT_EQ(outbox.takeWaiting(), QList<QByteArray>{"hello"});
    // Both "written" and "hello" are in flight here. Only "written" comes back, because a greeting
    // is not repeated on a later connection.
    outbox.connectionEnded();
    outbox.enqueue("next", "Next");
    EXPECT_EQ(outbox.takeWaiting(), (QList<QByteArray>{"written", "next"}));

    // Only what was queued before the mark goes; what follows it stays, in order.
    outbox.connectionEnded();
    outbox.enqueue("before", "Before");
    // The mark is taken before "stop" is queued. "written" and "next" came back from the wire but
    // keep their older place, so three frames go: those two and "before".
    const quint64 mark = outbox.nextMark();
    outbox.enqueue("stop", "StopSync");
    outbox.enqueue("logout", "Logout");
    EXPECT_EQ(outbox.discardWaiting(mark), 3);
    EXPECT_EQ(outbox.takeWaiting(), (QList<QByteArray>{"stop", "logout"}));
}
