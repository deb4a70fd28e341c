#include "daemonlink/DaemonMessage.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

TEST(DaemonMessage, PositionsFollowTheKeyOrderAndSkipMissingKeys)
{
    TestEnvironment env;
    const DaemonMessage full(QVariantMap{{"newOperation", "n"}, {"profile", "p"}, {"destination", "d"},
                                         {"operation", "IntBackup"}, {"UserName", "alice"}, {"State", "1"},
                                         {"data", "x"}, {"type", "Progress"}, {"unlisted", "u"}});
    EXPECT_EQ(full.positional(), (QVariantList{"Progress", "x", "1", "alice", "IntBackup", "d", "p", "n"}));

    const DaemonMessage noState(QVariantMap{{"type", "Progress"}, {"data", "x"}, {"UserName", "alice"}});
    ASSERT_EQ(noState.count(), 3);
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
