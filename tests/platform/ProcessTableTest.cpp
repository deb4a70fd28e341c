/*
 * Reads processes from a small made-up /proc tree and then from the real one. The made-up tree
 * allows exact checks of order, of shortened names and of entries to be skipped, while the real
 * one is compared with what the system calls say about this process. A table that cannot be read
 * is an empty optional, which callers can tell apart from a table with no processes.
 */
#include "FakeProcTree.h"

#include "platform/ProcessTable.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(ProcessTable, ReadsAFakeTreeInIdOrder)
{
    FakeProcTree proc;
    proc.addProcess(300, QStringLiteral("orvane-monitor-helper"), 1000, QStringLiteral("/opt/orvane/orvane-monitor-helper"));
    proc.addProcess(20, QStringLiteral("kworker"), 0);
    // Neither folder may become a row: "self" is not a number, and 77 holds none of the files that
    // describe a process.
    QDir().mkpath(proc.root() + QStringLiteral("/self"));
    QDir().mkpath(proc.root() + QStringLiteral("/77"));

    const auto table = platform::ProcessTable::read();
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 2);
    // 300 was added before 20, so this order comes from the reader and not from the tree.
    EXPECT_EQ(table->at(0).pid, 20);
    EXPECT_TRUE(table->at(0).executablePath.isEmpty());
    EXPECT_EQ(table->at(1).pid, 300);
    // Linux keeps 15 characters of a process name, so "orvane-monitor-helper" is cut after its
    // second hyphen, while the executable path stays whole.
    EXPECT_EQ(table->at(1).shortName, QStringLiteral("orvane-monitor-"));
    EXPECT_EQ(table->at(1).effectiveUid, 1000u);
    EXPECT_EQ(table->at(1).executablePath, QStringLiteral("/opt/orvane/orvane-monitor-helper"));
    EXPECT_FALSE(platform::ProcessTable::record(0).has_value());
    EXPECT_FALSE(platform::ProcessTable::record(77).has_value());

    platform::ProcessTable::setRoot(proc.root() + QStringLiteral("/missing"));
    EXPECT_FALSE(platform::ProcessTable::read().has_value());
}

TEST(ProcessTable, FindsThisProcessInTheRealTable)
{
    const auto self = platform::ProcessTable::record(::getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->effectiveUid, ::geteuid());
    EXPECT_EQ(self->executablePath, QCoreApplication::applicationFilePath());
}

TEST(SystemInfo, MachineFromUnameOrOverride)
{
    EXPECT_FALSE(platform::SystemInfo::machine().isEmpty());
    platform::SystemInfo::setMachineOverride(QStringLiteral("arm64"));
    EXPECT_EQ(platform::SystemInfo::machine(), QStringLiteral("arm64"));
    // The override is shared by the whole process, so it is cleared for the tests that follow.
    platform::SystemInfo::setMachineOverride(QString());
}
