// The storage-service engine's working folder, control files, throttle and
// command lines, and its starts against the transfer-utility stand-in.

#include "engines/ZarnBackupManager.h"
#include "engines/ZarnBackupRestoreHandlerProtocol.h"
#include "engines/ZarnCommandLine.h"

#include "EventLoopWait.h"
#include "FileInspection.h"
#include "RecordingEngineOwner.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Kind = ZarnCommandLine::Kind;

using FileInspection::modeOf;
using FileInspection::readText;

// Keeps the throttle changes in the order they were told, as pairs of value and preference key.
// Turning the value into text lets a number 40 and a string "40" compare equal. The base class's
// version of this callback is not called.
struct Throttles : RecordingEngineOwner {
    QList<QPair<QString, QString>> told;
    void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) override
    {
        told.append({value.toString(), key});
    }
};

// Gives the command line that the cases start from. The short, distinct values make an argument
// easy to trace to its field: outFile "o" becomes "--o=o". The kind is left at its default, which
// the restarted online backup relies on.
ZarnCommandLine base()
{
    ZarnCommandLine l;
    l.executable = "E";
    l.outFile = "o";
    l.errorFile = "e";
    l.throttleFile = "bw";
    // A proxy argument with nothing after the equals sign is left out of the vector, as the plain
    // online backup shows.
    l.proxyArgument = "--proxy=";
    l.privateKey = "key";
    l.password = "pw";
    l.workingFolder = "W/";
    l.port = "--port=443";
    l.cancelFile = "c";
    l.sourceFile = "S";
    l.destinationPath = "/dst";
    l.userName = "Alice";
    l.server = "srv";
    l.backupSourceFolder = "/src";
    return l;
}

class ZarnBackupManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user is shared by the whole process, so values set here outlive the test unless they
        // are set again or cleared.
        User *user = User::sharedUser();
        user->setUserName("Alice");
        user->setZarnServerIP("srv.example");
        user->setPort("--port=443");
        user->setEncodedPwd("encoded-pass");
        user->setISDefaultKey(true);
        manager.setApplicationSupportFolder(env.root() + "/AS");
        manager.setExecutorPath(ZarnStandIn::executablePath());
        // The owner must be set before the control files are created, because creating them
        // already tells it the first throttle value.
        manager.setDelegate(&throttles);
        ServiceTestFiles::prepareTraceFolder();
    }
    void TearDown() override
    {
        User::sharedUser()->setUserName(QString());
        // SetUp doesn't set the private key, so a key left by one test would reach the next one.
        User::sharedUser()->setEncodedPvtKey(QString());
    }

    QString keyPath(const char *key) const { return TextFormat::standardizedPath(HCLocalizedString(key)); }
    void writePreferences(const QVariantMap &entry)
    {
        // The entry is stored under the same account name that SetUp gives the user; under another
        // name the manager would find no entry for this account.
        ASSERT_TRUE(platform::PropertyList::write(keyPath("DeamonPreferencePath"), QVariantMap{{"Alice", entry}}));
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    Throttles throttles;
    ZarnBackupManager manager;
};

} // namespace

// Compares whole lists, so an argument that moves, vanishes or appears twice fails the case just
// as a wrong value does.
TEST(ZarnCommandLineTest, EachKindGivesItsWholeVector)
{
    // RB is built from several fields: user "Alice" in lower case, then server "srv", then "home"
    // followed by the destination "/dst". PD is the same destination with a slash added.
    const QString O = "--o=o", R = "--e=e", BW = "--bw-file=bw", PK = "--pvt-key=key", PW = "--password-file=pw",
                  DL = "--def-local=1", T = "--temp=W/", PORT = "--port=443", C = "--chk-cancel=c", F = "--files-from=S",
                  PD = "--portable-dest=/dst/", RB = "alice@srv::home/dst";
    const QString marker = ZarnCommandLine::kNoRootMarker;
    struct Case {
        const char *name;
        std::function<void(ZarnCommandLine &)> set;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"online backup", [](ZarnCommandLine &l) { l.kind = Kind::OnlineBackup; },
         {"E", O, R, BW, "--relative", "--add-progress", "--xml-output", "--encode", "--timeout=900", T, PORT, PK, PW, C,
          F, "/", RB}},
        {"online backup restarted, no-relative, from its folder, with a proxy",
         [](ZarnCommandLine &l) {
             // Compared with the plain online backup, the root argument "/" becomes the source
             // folder "/src" and --no-relative is added after the port, the throttle and the
             // proxy. --temp moves behind the cancel file.
             l.restart = true;
             l.relativeBackup = true;
             l.performRelative = true;
             l.proxyArgument = "--proxy=http://p:8080";
         },
         {"E", O, R, "--relative", "--add-progress", "--xml-output", "--encode", "--timeout=900", PORT, BW,
          "--proxy=http://p:8080", "--no-relative", PK, PW, C, T, F, "/src", RB}},
        {"local backup to a Wi-Fi device",
         [](ZarnCommandLine &l) {
             l.kind = Kind::LocalBackup;
             l.wifiDevice = true;
         },
         {"E", O, R, BW, DL, "--relative", "--no-versions", "--encode", "--enc-opt", "--add-progress", "--xml-output",
          "--portable", PD, T, PORT, PK, PW, C, F, "/", RB}},
        {"local backup restarted, private key",
         [](ZarnCommandLine &l) {
             l.kind = Kind::LocalBackup;
             l.restart = true;
             // The private key shows as --def-local=0; the Wi-Fi case above keeps the default key
             // and gets --def-local=1.
             l.defaultKey = false;
         },
         {"E", O, R, "--def-local=0", "--encode", "--relative", "--portable", "--enc-opt", PD, "--add-progress",
          "--xml-output", "--timeout=900", PORT, BW, PK, PW, C, T, F, "/", RB}},
        {"local backup with failed checksums",
         [](ZarnCommandLine &l) {
             l.kind = Kind::LocalBackup;
             // With failed checksums the vector has no --def-local at all, neither 0 nor 1.
             l.checksumsValid = false;
         },
         {"E", O, R, BW, "--relative", "--encode", "--enc-opt", "--add-progress", "--xml-output", "--portable", PD, T,
          PORT, PK, PW, C, F, "/", RB}},
        {"online restore of a list without a root",
         [marker](ZarnCommandLine &l) {
             l.kind = Kind::OnlineRestore;
             // The marker stands for "no common root": the remote path ends in "home//" and the
             // list is sent with --no-relative.
             l.restoreRoot = marker;
         },
         {"E", O, R, "--no-relative", "--type", "--add-progress", "--xml-output", "--encode", T, PORT, "--timeout=900",
          PK, PW, C, F, "alice@srv::home//", "/src"}},
        {"online restore restarted with a folder root",
         [](ZarnCommandLine &l) {
             l.kind = Kind::OnlineRestore;
             l.restart = true;
             // A real root is appended after "home/", giving "home/Mac/Users/a/", and --relative
             // takes the place of --no-relative.
             l.restoreRoot = "Mac/Users/a/";
         },
         {"E", O, R, "--relative", "--add-progress", "--type", "--xml-output", "--encode", T, PORT, "--timeout=900", PK,
          PW, C, F, "alice@srv::home/Mac/Users/a/", "/src"}},
        {"local restore from a Wi-Fi device",
         [](ZarnCommandLine &l) {
             l.kind = Kind::LocalRestore;
             l.wifiDevice = true;
             // A local restore puts the destination before the root, so "/dst" and "//" give
             // "home/dst//". The last case leaves the root unset and ends in "home/dst/".
             l.restoreRoot = "//";
         },
         {"E", O, R, "--relative", DL, "--encode", "--enc-opt", "--portable", PD, "--add-progress", "--xml-output", T,
          PORT, "--timeout=900", PK, PW, C, F, "alice@srv::home/dst//", "/src"}},
        {"local restore, no root line, failed checksums",
         [](ZarnCommandLine &l) {
             l.kind = Kind::LocalRestore;
             l.checksumsValid = false;
         },
         {"E", O, R, "--relative", "--encode", "--enc-opt", "--mask-name", "--portable", PD, "--add-progress",
          "--xml-output", T, PORT, "--timeout=900", PK, PW, C, F, "alice@srv::home/dst/", "/src"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's settings out of the next.
        ZarnCommandLine line = base();
        c.set(line);
        EXPECT_EQ(line.arguments(), c.expected);
    }
}

// Follows one run from creating the folder to removing it, checking the cancel file's text at each
// stage.
TEST_F(ZarnBackupManagerTest, TheWorkingFolderIsPrivateAndTheCancelFileFollowsTheRun)
{
    manager.createTempFilePaths();
    const QString W = env.root() + "/AS/Operation/Backup/";
    EXPECT_EQ(manager.workingFolder(), W);
    EXPECT_EQ(modeOf(W), 0700);
    EXPECT_EQ(readText(W + "intCancel"), "0");
    EXPECT_EQ(modeOf(W + "intCancel"), 0600);
    // No entry for the account: the plain setting at its default.
    EXPECT_EQ(readText(W + "HCThrottle"), "100");
    // Creating the files reports the throttle once, together with the key it was read from.
    EXPECT_EQ(throttles.told, (QList<QPair<QString, QString>>{{"100", "BandwidthThrottleKey"}}));
    // The start and the stop rewrite the same cancel file: "0" after creation, "1" once started,
    // "3" once stopped.
    manager.startRSyncOperation();
    EXPECT_EQ(readText(W + "intCancel"), "1");
    manager.stopRSyncOperation();
    EXPECT_EQ(readText(W + "intCancel"), "3");
    // The stem ends in "File", so adding "_0" gives "File_0" inside the working folder, and it is
    // as private as the control files.
    manager.writeFile(manager.listFileStem() + "_0", "/a\n/b");
    EXPECT_EQ(modeOf(W + "File_0"), 0600);
    manager.removeTempFilePaths();
    EXPECT_FALSE(QFileInfo::exists(W));
}

TEST_F(ZarnBackupManagerTest, TheThrottleFollowsTheIdleStateAndTellsEachChangeOnce)
{
    // Different numbers show which preference was used: 40 while the computer is in use, 90 while
    // it is idle. A 10 would mean the plain setting had been taken despite the throttle being
    // enabled.
    writePreferences({{"EnableBandwidthThrottleKey", true},
                      {"BandwidthThrottleAutoPauseKey", 40},
                      {"BandwidthThrottleForIdleKey", 90},
                      {"BandwidthThrottleKey", 10}});
    manager.createTempFilePaths();
    EXPECT_EQ(manager.bandWidthThrottleValue(), "40");
    // The value is still 40, so this second look must not tell the owner again.
    manager.setBandwidthThrottle();
    EXPECT_EQ(throttles.told.size(), 1);
    // The idle state is signalled by the file's existence; its content is empty here.
    platform::AtomicFile::write(keyPath("SystemIdleStateFilePath"), QByteArray());
    // The first call moves the value from 40 to 90 and tells the owner; the second finds 90
    // already in place and stays silent.
    manager.setBandwidthThrottle();
    manager.setBandwidthThrottle();
    EXPECT_EQ(manager.bandWidthThrottleValue(), "90");
    EXPECT_EQ(throttles.told, (QList<QPair<QString, QString>>{{"40", "BandwidthThrottleAutoPauseKey"},
                                                               {"90", "BandwidthThrottleForIdleKey"}}));
    // While paused the file keeps what the pause wrote.
    manager.setPauseState(true);
    manager.setBandwidthThrottleValue("-1");
    // Without the pause, removing the idle file would bring the value back to 40. Finding "-1"
    // afterwards shows that the pause blocks the update.
    QFile::remove(keyPath("SystemIdleStateFilePath"));
    manager.setBandwidthThrottle();
    EXPECT_EQ(manager.bandWidthThrottleValue(), "-1");
}

// The list's first line is taken off and kept as the restore root; the remaining lines become the
// engine's source file.
TEST_F(ZarnBackupManagerTest, ARestoreListsFirstLineBecomesTheRelativeRoot)
{
    manager.setRestore(true);
    manager.setBackupSourceFolder("/target");
    manager.createTempFilePaths();
    const QString list = manager.listFileStem() + "_0";
    manager.writeFile(list, QString(ZarnCommandLine::kNoRootMarker) + "\n/a\n/b");
    // The number picks the engine whose source file is written, the same number later given to
    // sourceFile() and commandLine().
    manager.setSourceFileContents(list, 1);
    EXPECT_EQ(readText(manager.sourceFile(1)), "/a\n/b");
    const QStringList marker = manager.commandLine(1, false).arguments();
    EXPECT_TRUE(marker.contains("--no-relative"));
    // The remote path is the last argument but one, in front of the folder to restore into.
    EXPECT_EQ(marker.at(marker.size() - 2), "alice@srv.example::home//");

    // The same list file is rewritten for engine 2. Its first line "Mac/Users/a/" goes into the
    // remote path, while the entry below it keeps its full path.
    manager.writeFile(list, "Mac/Users/a/\n/Mac/Users/a/x");
    manager.setSourceFileContents(list, 2);
    EXPECT_EQ(readText(manager.sourceFile(2)), "/Mac/Users/a/x");
    const QStringList folder = manager.commandLine(2, false).arguments();
    EXPECT_TRUE(folder.contains("--relative"));
    EXPECT_EQ(folder.at(folder.size() - 2), "alice@srv.example::home/Mac/Users/a/");
    // A missing list changes nothing.
    manager.setSourceFileContents(list + "x", 2);
    EXPECT_EQ(readText(manager.sourceFile(2)), "/Mac/Users/a/x");
}

// Runs two starts on one engine and checks what the utility was given directly, what it got
// through the argument file, and what reached the trace.
TEST_F(ZarnBackupManagerTest, StartsHandTheSecretsOnlyThroughThePrivateArgumentFile)
{
    User::sharedUser()->setEncodedPvtKey("key-secret");
    manager.setProxyArgument("--proxy=pxuser:px-secret@proxy.example:8080");
    manager.createTempFilePaths();
    // With the counters reset, the first start writes to files numbered 0, which the checks below
    // expect.
    manager.resetRunCounters();
    const QString W = manager.workingFolder();
    const QString list = manager.listFileStem() + "_0";
    manager.writeFile(list, "/a\n/b");
    // The arguments are the engine's number as text and the path of its list.
    manager.ZarnfireBackupProcessForEngine({"1", list});
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1 && !manager.engineOne()->isRunning(); }));
    const ZarnStandIn::Received first = zarn.received().at(0);
    EXPECT_EQ(first.argumentFileMode, 0600);
    // "arguments" is what stood on the command line itself, while effectiveArguments() also takes
    // in the argument file. The password must be found in the second and not in the first.
    EXPECT_FALSE(first.arguments.join(' ').contains("encoded-pass"));
    const QStringList arguments = first.effectiveArguments();
    EXPECT_TRUE(arguments.contains("--o=" + W + "OutData_0.txt")) << arguments.join(' ').toStdString();
    EXPECT_TRUE(arguments.contains("--password-file=encoded-pass"));
    EXPECT_TRUE(arguments.contains("--proxy=pxuser:px-secret@proxy.example:8080"));
    EXPECT_FALSE(first.arguments.join(' ').contains("px-secret"));
    EXPECT_EQ(manager.errorFile(1), W + "ErrorData_0.txt");

    // The next start on the same engine gets new output and error files, numbered 2 here, and
    // errorFile(1) then answers with the new name.
    manager.ZarnProcessLoadsharing(manager.engineOne());
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 2 && !manager.engineOne()->isRunning(); }));
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().contains("--o=" + W + "OutData_2.txt"));
    EXPECT_EQ(manager.errorFile(1), W + "ErrorData_2.txt");

    // Flushing first makes sure that both starts have reached the trace file before it is read.
    HCBackupProgressLogger::progressLogger()->flushAll();
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    EXPECT_TRUE(trace.contains("In processloadsharing"));
    // Both starts are traced, every secret masked: the proxy's too.
    EXPECT_EQ(trace.count("--proxy=****@proxy.example:8080"), 2) << trace.toStdString();
    // The proxy's user name counts as a secret too: everything between "--proxy=" and the "@" is
    // replaced by "****", while the host and port stay readable.
    for (const char *secret : {"encoded-pass", "key-secret", "px-secret", "pxuser"})
        EXPECT_FALSE(trace.contains(secret)) << secret;
}
