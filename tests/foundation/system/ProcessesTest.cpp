/*
 * Checks the process lookup, shell command and system information helpers against surroundings the
 * tests control: a fake process tree, a temporary seat folder, configured keys and a local HTTP
 * server. ProcessFixture fills the tree before each of its tests, and the lookups are then asked
 * about those pids. The console user, seat folder and machine overrides are static and outlive a
 * test, so they are put back in TearDown or in the test's last lines.
 */
#include "FakeProcTree.h"
#include "TestEnvironment.h"

#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/system/ProcessLookup.h"
#include "foundation/system/ShellTask.h"
#include "foundation/system/WorkspaceExtensions.h"
#include "platform/ConsoleUser.h"
#include "platform/ProcessTable.h"
#include "platform/ProcessUser.h"
#include "platform/SystemInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// root (0) and nobody own the fake processes.
const uid_t kNobody = *platform::ConsoleUser::uidForName(QStringLiteral("nobody"));

// The five processes differ in what a lookup can trip over: one name under two users (10, 11), a
// name longer than the kernel keeps (12), a name unlike its executable (13) and a process without
// an executable path (14).
class ProcessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        proc.addProcess(10, QStringLiteral("orvane-monitor"), 0, QStringLiteral("/opt/orvane/orvane-monitor"));
        proc.addProcess(11, QStringLiteral("orvane-monitor"), kNobody, QStringLiteral("/opt/orvane/orvane-monitor"));
        proc.addProcess(12, QStringLiteral("a-very-long-process-name"), 0, QStringLiteral("/usr/bin/a-very-long-process-name"));
        proc.addProcess(13, QStringLiteral("sh"), 0, QStringLiteral("/usr/bin/dash"));
        proc.addProcess(14, QStringLiteral("kthreadd"), 0);
    }
    // The override is static, so one left set would decide the console user for later tests too.
    void TearDown() override { platform::ConsoleUser::clearOverride(); }

    FakeProcTree proc;
};

} // namespace

// The return codes seen here: 0 for a match, -1 for none, -2 for a bad argument, -3 for a process
// table that cannot be read, -5 for more matches than the array holds.
TEST_F(ProcessFixture, AllIdsForAName)
{
    pid_t ids[4] = {};
    // The starting values of count and error are ones the call must overwrite, so the checks below
    // prove that it writes both.
    size_t count = 99;
    int error = -1;
    EXPECT_EQ(GetAllPIDsForProcessName("orvane-monitor", ids, 4, &count, &error), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 11);
    EXPECT_EQ(error, 0);

    // Only the characters the kernel keeps are compared.
    EXPECT_EQ(GetAllPIDsForProcessName("a-very-long-process-name-and-more", ids, 4, &count), 0);
    EXPECT_EQ(ids[0], 12);

    // A search without a match still writes count; a stale 1 from the call above would show here.
    EXPECT_EQ(GetAllPIDsForProcessName("nothing", ids, 4, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetAllPIDsForProcessName(nullptr, ids, 4, &count), -2);
    EXPECT_EQ(GetAllPIDsForProcessName("sh", nullptr, 4, &count), -2);
    EXPECT_EQ(GetAllPIDsForProcessName("sh", ids, 0, &count), -2);
    EXPECT_EQ(GetAllPIDsForProcessName("sh", ids, 4, nullptr), -2);
    EXPECT_EQ(GetAllPIDsForProcessName("orvane-monitor", ids, 1, &count), -5);

    // The single lookup answers -1 both for no match and for an ambiguous one: pids 10 and 11
    // share this name.
    EXPECT_EQ(GetPIDForProcessName("orvane-monitor"), -1);
    EXPECT_EQ(GetPIDForProcessName("sh"), 13);
    EXPECT_EQ(GetPIDForProcessName("nothing"), -1);

    // Has to stay the last step, since no lookup in this test can succeed once the root points to
    // a folder that does not exist.
    platform::ProcessTable::setRoot(proc.root() + QStringLiteral("/missing"));
    EXPECT_EQ(GetAllPIDsForProcessName("sh", ids, 4, &count, &error), -3);
    EXPECT_NE(error, 0);
}

TEST_F(ProcessFixture, ProcessesByUser)
{
    EXPECT_EQ(processIDsForUserName(QStringLiteral("orvane-monitor"), QStringLiteral("root")), 1);
    EXPECT_EQ(processIDsForUserName(QStringLiteral("orvane-monitor"), QStringLiteral("nobody")), 1);
    // This lookup goes by the file name of the executable, not by the kernel's name: pid 13 is
    // found as "dash" and not as "sh", the reverse of GetPIDForProcessName above.
    EXPECT_EQ(processIDsForUserName(QStringLiteral("dash"), QStringLiteral("root")), 1);
    EXPECT_EQ(processIDsForUserName(QStringLiteral("sh"), QStringLiteral("root")), 0);
    EXPECT_EQ(processIDsForUserName(QStringLiteral("orvane-monitor"), QStringLiteral("no-such-user")), 0);

    platform::ConsoleUser::setOverride(QStringLiteral("nobody"));
    // Without a user argument the console user decides, so root's pid 10 is left out.
    EXPECT_EQ(processIDsForName(QStringLiteral("orvane-monitor")), QList<qint64>{11});
    EXPECT_TRUE(processIDsForName(QStringLiteral("sh")).isEmpty());
    platform::ConsoleUser::setOverride(QStringLiteral(""));
    // With no console user the list holds a single -1, where no match gives an empty list. A
    // caller must not take that entry for a pid.
    EXPECT_EQ(processIDsForName(QStringLiteral("orvane-monitor")), QList<qint64>{-1});
    // Nobody at the seat: this program still runs as its own user.
    EXPECT_EQ(HCUtility::currentConsoleUserName(), platform::ConsoleUser::nameForUid(::geteuid()));

    EXPECT_TRUE(HCUtility::isApplicationRunningForUserUser(QStringLiteral("orvane-monitor"), QStringLiteral("nobody")));
    EXPECT_FALSE(HCUtility::isApplicationRunningForUserUser(QStringLiteral("dash"), QStringLiteral("nobody")));
    EXPECT_FALSE(HCUtility::isApplicationRunningForUserUser(QStringLiteral("dash"), QStringLiteral("no-such-user")));

    EXPECT_EQ(fullNameForPID(13), QStringLiteral("dash"));
    // Pid 14 has no executable path, so its kernel name is the answer; for pid 13 the executable's
    // name wins over "sh".
    EXPECT_EQ(fullNameForPID(14), QStringLiteral("kthreadd"));
    EXPECT_TRUE(fullNameForPID(99).isNull());
}

// Another user holds the screen (fast user switching, or this user works
// through a remote desktop): the profile of this program's messages and the
// monitor it looks for stay those of the user who runs it.
TEST(ProcessUser, AnotherUserAtTheSeatLeavesThisProgramsUser)
{
    FakeProcTree proc;
    proc.addProcess(21, QStringLiteral("orvane-monitor"), kNobody, QStringLiteral("/opt/orvane/orvane-monitor"));
    QTemporaryDir seats;
    ASSERT_TRUE(seats.isValid());
    QFile seat(seats.path() + QStringLiteral("/seat0"));
    ASSERT_TRUE(seat.open(QIODevice::WriteOnly));
    // Key=value lines as systemd-logind writes them for a seat; the uid makes nobody the active
    // user.
    seat.write("ACTIVE=c2\nACTIVE_UID=" + QByteArray::number(kNobody) + "\n");
    // Closing flushes QFile's buffer, so the lookup below finds the full text.
    seat.close();
    platform::ConsoleUser::setSeatFolder(seats.path());

    // The checks below need the tests to run as someone other than nobody, who owns both the seat
    // and pid 21.
    const QString me = platform::ConsoleUser::nameForUid(::geteuid());
    EXPECT_EQ(platform::ConsoleUser::name(), QStringLiteral("nobody"));
    EXPECT_EQ(platform::ProcessUser::name(), me);
    EXPECT_EQ(platform::ProcessUser::uid(), ::geteuid());
    EXPECT_EQ(HCUtility::currentConsoleUserName(), me);
    // The seat's user runs a monitor; this user runs none.
    EXPECT_EQ(processIDsForUserName(QStringLiteral("orvane-monitor"), HCUtility::currentConsoleUserName()), 0);
    EXPECT_FALSE(HCUtility::isApplicationRunningForUserUser(QStringLiteral("orvane-monitor"),
                                                             HCUtility::currentConsoleUserName()));
    // The temporary folder goes when the test returns, so the static setting must not keep
    // pointing to it.
    platform::ConsoleUser::setSeatFolder(QString());
}

TEST_F(ProcessFixture, ApplicationListAndOwnProcesses)
{
    // The list holds kernel names, cut to 15 characters, and leaves out kthreadd, which has no
    // executable path.
    EXPECT_EQ(HCUtility::getBSDProcessList(),
              (QStringList{QStringLiteral("orvane-monitor"), QStringLiteral("orvane-monitor"),
                           QStringLiteral("a-very-long-pro"), QStringLiteral("sh")}));
    const auto info = HCUtility::infoForPID(13);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->value(QStringLiteral("CFBundleExecutable")).toString(), QStringLiteral("/usr/bin/dash"));
    EXPECT_FALSE(HCUtility::infoForPID(14).has_value());

    // Only this user's processes are ours to stop.
    const QList<qint64> own = WorkspaceExtensions::getAllProcessIDsWithName(QStringLiteral("orvane-monitor"));
    // The monitor with pid 10 belongs to root, so it counts as our own only when the tests run as
    // root.
    EXPECT_EQ(own, ::geteuid() == 0 ? QList<qint64>{10} : QList<qint64>{});
    // To kill(2), 0 means the caller's own process group, which would include this test run, and
    // -4 means group 4.
    EXPECT_EQ(HCUtility::killProcess(0), 0);
    EXPECT_EQ(HCUtility::killProcess(-4), 0);
}

TEST(ShellCommands, OutputOfBothStreamsAndOfTheOutputFile)
{
    TestEnvironment env;
    // The streams are checked with contains() because their order in the joined text is not fixed
    // here.
    const QString both = ShellTask::executeShellCommandSynchronously(QStringLiteral("echo a; echo b >&2"));
    EXPECT_TRUE(both.contains(QStringLiteral("a\n")));
    EXPECT_TRUE(both.contains(QStringLiteral("b\n")));
    EXPECT_EQ(ShellTask::executeShellCommandSynchronously(QStringLiteral("true")), QStringLiteral(""));

    const QString out = env.root() + QStringLiteral("/out.txt");
    // The command itself writes the file, and the answer is what the file then holds.
    EXPECT_EQ(HCUtility::executCommandCommand(out, QStringLiteral("printf 'one\\ntwo' > '") + out + QStringLiteral("'")),
              QStringLiteral("one\ntwo"));
    // The file was filled by the call above, yet an empty command answers with empty text and not
    // with the old contents.
    EXPECT_EQ(HCUtility::executCommandCommand(out, QString()), QStringLiteral(""));
    // A file that was not created gives a null string, which tells it from an empty one.
    EXPECT_TRUE(HCUtility::executCommandCommand(env.root() + QStringLiteral("/none"), QStringLiteral("true")).isNull());

    // The task comes back configured but not started; starting it is left to the caller.
    const auto task = HCUtility::taskForShellCommand(QStringLiteral("echo x"));
    EXPECT_EQ(task->program(), QStringLiteral("/bin/sh"));
    EXPECT_EQ(task->arguments(), (QStringList{QStringLiteral("-c"), QStringLiteral("echo x")}));
    EXPECT_EQ(task->state(), QProcess::NotRunning);
}

TEST(SystemInformation, VersionsCompareAsVersionTuples)
{
    TestEnvironment env;
    struct Case {
        const char *configured;
        const char *shortVersion;
        const char *allDigits;
        bool mojave;
        bool ventura;
    };
    // The short version keeps two parts and the long one is filled up to three. Parts compare as
    // numbers: 10.9 comes before 10.14, though as a decimal or as text it would come after. Text
    // that is no version counts as 0.0.0, below both thresholds.
    const Case cases[] = {
        {"10.15.7", "10.15", "10.15.7", true, false},
        {"10.9", "10.9", "10.9.0", false, false},
        {"10.14", "10.14", "10.14.0", true, false},
        {"13.0.0", "13.0", "13.0.0", true, true},
        {"14.2.1", "14.2", "14.2.1", true, true},
        {"garbage", "0.0", "0.0.0", false, false},
    };
    for (const Case &c : cases) {
        env.setKey(QStringLiteral("SystemVersion"), QString::fromLatin1(c.configured));
        EXPECT_EQ(HCUtility::MacOSVersion(), QString::fromLatin1(c.shortVersion)) << c.configured;
        EXPECT_EQ(HCUtility::MacOSVersionWithAllDigits(), QString::fromLatin1(c.allDigits)) << c.configured;
        EXPECT_EQ(HCUtility::isMojaveOrLaterOS(), c.mojave) << c.configured;
        EXPECT_EQ(HCUtility::isVenturaOrLaterOS(), c.ventura) << c.configured;
    }
    // The loop leaves "garbage" in the key.
    env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("10.15.7"));
    EXPECT_EQ(HCUtility::getOSVersion(), QStringLiteral("10.15.7"));

    platform::SystemInfo::setMachineOverride(QStringLiteral("arm64"));
    EXPECT_EQ(HCUtility::systemArchitecture(), QStringLiteral("arm64"));
    EXPECT_FALSE(HCUtility::optimizeCpuDefaultValue());
    platform::SystemInfo::setMachineOverride(QStringLiteral("x86_64"));
    EXPECT_TRUE(HCUtility::optimizeCpuDefaultValue());
    platform::SystemInfo::setMachineOverride(QString());
}

TEST(SystemInformation, InternetAvailabilityIsAFetchOfTheHomePage)
{
    TestEnvironment env;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The server lives in the calling thread, so these handlers run only if the fetch keeps
    // processing events while it waits.
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
            socket->disconnectFromHost();
        });
    });
    env.setKey(QStringLiteral("WebApplicationHostURL"), QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    EXPECT_TRUE(HCUtility::isActiveInternetAvailable());

    // Read before close(), after which serverPort() gives 0. The second fetch then meets a port
    // where nobody listens.
    const quint16 port = server.serverPort();
    server.close();
    env.setKey(QStringLiteral("WebApplicationHostURL"), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_FALSE(HCUtility::isActiveInternetAvailable());
    env.setKey(QStringLiteral("WebApplicationHostURL"), QStringLiteral("not a url"));
    EXPECT_FALSE(HCUtility::isActiveInternetAvailable());
}
