/*
 * Checks how a daemon message is read by position and by name, and how loosely typed values become
 * numbers or known endings. Positions come from a fixed key order with the missing keys closed up,
 * so an index means something only together with the keys present. Reads that do not fit give an
 * empty optional, and a status that is not understood gives Unknown, so bad input is not mistaken
 * for a zero.
 */
#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonMessage.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DaemonMessage, PositionsFollowTheKeyOrderAndSkipMissingKeys)
{
    TestEnvironment env;
    const DaemonMessage full(QVariantMap{{"newOperation", "n"}, {"profile", "p"}, {"destination", "d"},
                                         {"operation", "IntBackup"}, {"UserName", "alice"}, {"State", "1"},
                                         {"data", "x"}, {"type", "Progress"}, {"unlisted", "u"}});
    // The map itself sorts by key, so this order can only come from the message: type, data,
    // State, UserName, operation, destination, profile, newOperation. The key "unlisted" gets no
    // position.
    EXPECT_EQ(full.positional(), (QVariantList{"Progress", "x", "1", "alice", "IntBackup", "d", "p", "n"}));

    const DaemonMessage noState(QVariantMap{{"type", "Progress"}, {"data", "x"}, {"UserName", "alice"}});
    ASSERT_EQ(noState.count(), 3);
    // Without State the user name moves up from position 3 to 2.
    EXPECT_EQ(noState.positional().at(2).toString(), "alice");
    // Keys stay readable by name whatever is missing.
    EXPECT_EQ(noState.value("UserName").toString(), "alice");
    EXPECT_FALSE(noState.contains("State"));
}

TEST(DaemonMessage, ReadsBeyondTheEndAreRefused)
{
    TestEnvironment env;
    const DaemonMessage message(QVariantMap{{"type", "Progress"}, {"data", "x"}});
    EXPECT_EQ(message.at(1, "test").value_or(QVariant()).toString(), "x");
    EXPECT_FALSE(message.at(2, "test").has_value());
    EXPECT_FALSE(message.at(-1, "test").has_value());
    EXPECT_FALSE(message.hasPositions(5, "test"));
    EXPECT_TRUE(message.hasPositions(2, "test"));
    EXPECT_FALSE(DaemonMessage().at(0, "test").has_value());
}

struct IntegerCase {
    const char *name;
    QVariant value;
    std::optional<int> expected;  // in the range 0 to 11
};

TEST(DaemonMessage, NumbersAreWholeAndInRangeOrNothing)
{
    // NaN compares false with both bounds, so a test for being outside the range would let it
    // through. Text and booleans are refused although QVariant could convert them to 8 and 1.
    const QList<IntegerCase> cases{
        {"whole number", qlonglong(8), 8},
        {"lowest", 0, 0},
        {"highest", 11, 11},
        {"whole number written with a fraction", 8.0, 8},
        {"one above the range", 12, std::nullopt},
        {"negative", -1, std::nullopt},
        {"huge", 1e300, std::nullopt},
        {"beyond 64 bits", QVariant::fromValue(quint64(1) << 63), std::nullopt},
        {"fraction", 0.5, std::nullopt},
        {"not a number", std::nan(""), std::nullopt},
        {"text of a number", QStringLiteral("8"), std::nullopt},
        {"true", true, std::nullopt},
        {"missing", QVariant(), std::nullopt},
        {"a list", QVariantList{1}, std::nullopt},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DaemonMessage::integerIn(c.value, 0, 11), c.expected);
    }
}

// One reading of "completionStatus" for the backup, local and restore views:
// the daemon's number, or the same number as a text; anything else is no
// known ending.
TEST(CoreOperationCompletion, StatusesAsTheDaemonWritesThem)
{
    using Completion = CoreOperation::Completion;
    // QVariant::toInt() gives 0 for a missing value and for a word, which would read as Success;
    // these must end as Unknown. Text of a number is accepted here, unlike in integerIn().
    const struct {
        const char *name;
        QVariant status;
        Completion expected;
    } cases[] = {
        {"done", 0, Completion::Success},
        {"failed", 1, Completion::Failure},
        {"cancelled", 2, Completion::Cancelled},
        {"cancelled, as a text", QStringLiteral("2"), Completion::Cancelled},
        {"done, as a whole double", 0.0, Completion::Success},
        {"unknown number", 3, Completion::Unknown},
        {"negative", -1, Completion::Unknown},
        {"missing", QVariant(), Completion::Unknown},
        {"a word", QStringLiteral("done"), Completion::Unknown},
        {"a list", QVariantList{0}, Completion::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CoreOperation::completionOf(c.status), c.expected) << c.name;
}
