/*
 * Checks how the machine's names and the user at the console are read from small system files.
 * Both classes keep their settings in static state, so each test points them at a temporary
 * folder, writes the files there and puts the default back at its end. A test that left its root,
 * seat folder or override in place would change the answers of the tests after it in the same
 * process.
 */
#include "platform/ConsoleUser.h"
#include "platform/MachineIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes the parent folders first, by dropping the last part of the path: "/r/etc/hostname" needs
// "/r/etc". A failed open ends only this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(MachineIdentity, ReadsIdentityFilesBelowItsRoot)
{
    QTemporaryDir root;
    platform::MachineIdentity::setRoot(root.path());
    // The root is still empty here, so a missing file must give a null string.
    EXPECT_TRUE(platform::MachineIdentity::serialNumber().isNull());
    EXPECT_TRUE(platform::MachineIdentity::computerName().isNull());
    EXPECT_TRUE(platform::MachineIdentity::localHostName().isNull());

    writeFile(root.path() + QStringLiteral("/etc/machine-id"), "0123abcd\n");
    writeFile(root.path() + QStringLiteral("/etc/hostname"), "labhost\n");
    writeFile(root.path() + QStringLiteral("/proc/sys/kernel/hostname"), "labhost.local\n");
    // The files end in a newline, which must not become part of the value.
    EXPECT_EQ(platform::MachineIdentity::serialNumber(), QStringLiteral("0123abcd"));
    EXPECT_EQ(platform::MachineIdentity::computerName(), QStringLiteral("labhost"));
    EXPECT_EQ(platform::MachineIdentity::localHostName(), QStringLiteral("labhost.local"));

    // The pretty name, as people typed it, comes first.
    writeFile(root.path() + QStringLiteral("/etc/machine-info"), "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Lab's Laptop\"\n");
    EXPECT_EQ(platform::MachineIdentity::computerName(), QStringLiteral("Lab's Laptop"));
    // An empty root goes back to the real machine, which has a host name.
    platform::MachineIdentity::setRoot(QString());
    EXPECT_FALSE(platform::MachineIdentity::localHostName().isEmpty());
}

TEST(ConsoleUser, ActiveSeatOwnerOrOverride)
{
    QTemporaryDir seats;
    platform::ConsoleUser::setSeatFolder(seats.path());
    writeFile(seats.path() + QStringLiteral("/seat0"), "# comment\nACTIVE=c1\nACTIVE_UID=0\n");
    // Uid 0 is a valid owner and must not be mistaken for "nobody at the console", hence the
    // optional.
    EXPECT_EQ(platform::ConsoleUser::uid(), std::optional<uid_t>(0));
    EXPECT_EQ(platform::ConsoleUser::name(), QStringLiteral("root"));

    platform::ConsoleUser::setOverride(QStringLiteral(""));
    EXPECT_FALSE(platform::ConsoleUser::uid().has_value());
    EXPECT_TRUE(platform::ConsoleUser::name().isNull());
    platform::ConsoleUser::setOverride(QStringLiteral("nobody"));
    // The seat file still names uid 0, so this shows that the override wins over it.
    EXPECT_EQ(platform::ConsoleUser::name(), QStringLiteral("nobody"));
    EXPECT_EQ(platform::ConsoleUser::uid(), platform::ConsoleUser::uidForName(QStringLiteral("nobody")));
    platform::ConsoleUser::clearOverride();

    EXPECT_EQ(platform::ConsoleUser::homeFolder(QStringLiteral("root")), QStringLiteral("/root"));
    EXPECT_TRUE(platform::ConsoleUser::homeFolder(QStringLiteral("no-such-user-here")).isNull());
    EXPECT_TRUE(platform::ConsoleUser::nameForUid(4000000).isNull());
    platform::ConsoleUser::setSeatFolder(QString());
}
