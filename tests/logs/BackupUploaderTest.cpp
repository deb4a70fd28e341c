// The uploader's command lines as the transfer utility receives them, where
// its secrets travel, and which endings count as failures.

#include "logs/Backup.h"

#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "platform/AtomicFile.h"
#include "platform/WorkerThreads.h"

#include <QDir>
#include <QFile>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// The tests look for these two texts in the recorded command lines, so neither may be part of any
// other argument.
const QString kPassword = "s3cret-pass";
const QString kKey = "my-private-key";

class BackupUploaderTest : public ::testing::Test {
protected:
    // The port set here returns as --port=65368 in the legacy vector. The folder keeps its closing
    // slash because file names are appended to it directly. The error log starts empty, since text
    // in it makes a legacy run count as failed.
    void SetUp() override
    {
        env.setKey("NonSSLPort", "65368");
        folder = env.root() + "/TEMP01/";
        QDir().mkpath(folder);
        errorLog = folder + "error.rtf";
        platform::AtomicFile::write(errorLog, QByteArray());
        listFile = folder + "list.txt";
        platform::AtomicFile::write(listFile, "/Mac/a.xml");
        ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(3128)));
    }

    // The account name is given as "Alice" with a capital, while the expected destinations have
    // "alice": the uploader lowers it.
    std::unique_ptr<Backup> uploader(bool zarn, bool defaultKey, bool local, bool ssl = false)
    {
        return std::make_unique<Backup>(ZarnStandIn::executablePath(), "Alice", kPassword, "--port=443", "srv.example",
                                        errorLog, folder, "/logs/", ssl, zarn, defaultKey, kKey, local);
    }

    // The vector the utility acted on, with the run's own file names and the
    // proxy option in place of O, E and X.
    QStringList received(int run = 0)
    {
        // Effective arguments include those that went through the private argument file, so the
        // secrets can be checked in their places here although the plain command line does not
        // show them.
        const QStringList given = zarn.received().at(run).effectiveArguments();
        QStringList named;
        for (const QString &argument : given) {
            if (argument.startsWith("--o=") && argument.contains("/outFile_"))
                named << "O";
            else if (argument.startsWith("--e=") && argument.contains("/errorFile_"))
                named << "E";
            else if (argument == proxy)
                named << "X";
            else
                named << argument;
        }
        return named;
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    QString folder, errorLog, listFile;
    // The proxy of the settings file written at set-up.
    const QString proxy = "--proxy=:@127.0.0.1:3128";
};

} // namespace

TEST_F(BackupUploaderTest, EachAccountAndFlagGivesItsVector)
{
    const QString Q = "--port=443", W = "--password-file=" + kPassword, K = "--pvt-key=" + kKey;
    // B has no closing slash, because cleanPath removes it, while G is the same folder with the
    // slash kept.
    const QString B = "--temp=" + QDir::cleanPath(folder), A = "--files-from=" + listFile, G = folder;
    const QString R = "alice@srv.example::home/logs/", D = "--portable-dest=/logs/";
    struct Case {
        const char *name;
        bool zarn, defaultKey, local;
        std::function<void(Backup &)> flags;
        QStringList expected;
    };
    // With no flag touched the uploader makes a session upload.
    const auto none = [](Backup &) {};
    // The vectors are compared whole, so the order of the options counts too. A private key adds K
    // directly before W, and a local destination puts its own options in front while the rest keep
    // their order.
    const QList<Case> cases = {
        {"session upload, online, default key", true, true, false, none,
         {"--backup-log", "--relative", "--add-progress", "--timeout=120", "--encode", Q, W, "O", "E", "X", B, A, G, R}},
        {"session upload, online, private key", true, false, false, none,
         {"--backup-log", "--relative", "--add-progress", "--timeout=120", "--encode", Q, K, W, "O", "E", "X", B, A, G, R}},
        {"session upload, local, default key", true, true, true, none,
         {"--encode", "--no-versions", D, "--portable", "--enc-opt", "--backup-log", "--relative", "--add-progress",
          "--timeout=120", Q, W, "O", "E", "X", B, A, G, R}},
        {"session upload, local, private key", true, false, true, none,
         {"--encode", "--no-versions", D, "--portable", "--enc-opt", "--backup-log", "--relative", "--add-progress",
          "--timeout=120", Q, K, W, "O", "E", "X", B, A, G, R}},
        {"thumbnails", true, true, false,
         [](Backup &b) {
             // The log flag is on by default and has to be cleared; --backup-log then goes and
             // --thumbnail appears behind the error file.
             b.setUploadLogFlag(false);
             b.setThumbnailUploadFlag(true);
         },
         {"--relative", "--add-progress", "--timeout=120", "--encode", Q, W, "O", "E", "--thumbnail", "X", B, A, G, R}},
        {"metadata", true, true, false,
         [](Backup &b) {
             // Metadata runs have --attrib-ornt2 in place of --relative and --add-progress, and no
             // folder before the destination.
             b.setUploadLogFlag(false);
             b.setshouldUpdateIMD(true);
         },
         {"--attrib-ornt2", "--timeout=120", "--encode", Q, W, "O", "E", "X", B, A, R}},
        {"time machine", true, true, false,
         [](Backup &b) {
             // The other two flags are set as well to show that the time machine flag wins:
             // neither --thumbnail nor --attrib-ornt2 appears.
             b.setThumbnailUploadFlag(true);
             b.setshouldUpdateIMD(true);
             b.setTimeMachineBackup(true);
         },
         {"--timeout=120", "--encode", Q, W, "O", "E", "X", B, A, R}},
        {"legacy account", false, true, false, none,
         {"--relative", "-z", "--compress", "-v", "-t", "--inplace", "--bwlimit=32765", "--timeout=900", "--port=65368",
          "--errlog-from=" + errorLog, "--progress", "--block-size=30720", A, G, "alice@srv.example::halcove/logs/"}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.name);
        std::unique_ptr<Backup> backup = uploader(c.zarn, c.defaultKey, c.local);
        c.flags(*backup);
        // The second argument must have no effect; it turns up in none of the expected vectors.
        EXPECT_EQ(backup->BackupData(listFile, "/ignored/"), 0);
        ASSERT_EQ(zarn.received().size(), i + 1);
        EXPECT_EQ(received(i), c.expected);
        const ZarnStandIn::Received run = zarn.received().at(i);
        if (c.zarn) {
            // Secrets only in the private argument file.
            EXPECT_EQ(run.argumentFileMode, 0600);
            // These check the command line as it was started, which other processes can read, and
            // not the effective arguments.
            EXPECT_FALSE(run.arguments.join(' ').contains(kPassword));
            EXPECT_FALSE(run.arguments.join(' ').contains(kKey));
            // The argument file holds the secrets, so it must be gone once the run is over.
            EXPECT_FALSE(QFile::exists(run.argumentFile));
        } else {
            EXPECT_TRUE(run.argumentFile.isEmpty());
            EXPECT_FALSE(run.arguments.join(' ').contains(kPassword));
            // A legacy run gets its password through its own environment instead of an argument
            // file.
            EXPECT_EQ(run.rsyncPassword, kPassword);
        }
    }
    // A legacy account over the tunnel goes to the local end.
    std::unique_ptr<Backup> tunnel = uploader(false, true, false, true);
    EXPECT_EQ(tunnel->BackupData(listFile, QString()), 0);
    // The table used runs 0 to cases.size() - 1, so this index is the tunnel's run.
    EXPECT_EQ(received(cases.size()).last(), "alice@localhost::halcove/logs/");
    // This process never holds the legacy password in its environment.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("RSYNC_PASSWORD"));
}

TEST_F(BackupUploaderTest, EveryFailureIsMinusOne)
{
    // This run sets error text and nothing else, so the text alone has to turn the result into -1.
    ZarnStandIn::Run errorText;
    errorText.errFileChunks = {"upload failed\n"};
    ZarnStandIn::Run legacyLog;
    legacyLog.errFileChunks = {"rsync: connection refused\n"};
    struct Case {
        const char *name;
        bool zarn;
        ZarnStandIn::Run run;
        int result;
    };
    // Exit codes are not passed on: 3, 5 and a crash all come back as -1.
    const QList<Case> cases = {
        {"clean run", true, ZarnStandIn::Run::printing({}), 0},
        {"error file text", true, errorText, -1},
        {"non-zero exit", true, ZarnStandIn::Run::failing("", 3), -1},
        {"crash", true, ZarnStandIn::Run::crashing(), -1},
        {"legacy clean run", false, ZarnStandIn::Run::printing({}), 0},
        {"legacy error log", false, legacyLog, -1},
        {"legacy non-zero exit", false, ZarnStandIn::Run::failing("", 5), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The legacy error log outlives a run. Text left by the "legacy error log" case would make
        // the next case fail for the wrong reason.
        platform::AtomicFile::write(errorLog, QByteArray());
        zarn.clearReceived();
        zarn.script({c.run});
        EXPECT_EQ(uploader(c.zarn, true, false)->BackupData(listFile, QString()), c.result);
        // The run's own output and error files go with it.
        EXPECT_EQ(QDir(folder).entryList({"outFile_*", "errorFile_*"}, QDir::Files), QStringList());
    }

    // The program does not exist, so nothing can be started; that too is reported as -1.
    std::unique_ptr<Backup> missing = std::make_unique<Backup>(env.root() + "/no-such-utility", "Alice", kPassword,
                                                               "--port=443", "srv", errorLog, folder, "/logs/", false,
                                                               true, true, kKey, false);
    EXPECT_EQ(missing->BackupData(listFile, QString()), -1);
}

TEST_F(BackupUploaderTest, ListsGoToTheFirstFreeName)
{
    std::unique_ptr<Backup> backup = uploader(true, true, false);
    // The number is the first one whose file is not there yet: the first list creates Backup_0, so
    // the second goes to Backup_1 and leaves the first untouched.
    EXPECT_EQ(backup->ListInFile({"/a", "/b"}), folder + "Backup_0");
    EXPECT_EQ(backup->ListInFile({"/c"}), folder + "Backup_1");
    QFile file(folder + "Backup_0");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Paths are joined by line breaks, with none after the last.
    EXPECT_EQ(file.readAll(), "/a\n/b");
    EXPECT_FALSE(backup->ParseServerListing("anything"));
}

// An upload runs its utility on a worker of its own; a program whose end
// gives up waiting for its workers stops that child, so the worker ends.
TEST_F(BackupUploaderTest, AProgramEndThatGivesUpStopsTheUploadsChild)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    std::unique_ptr<Backup> backup = uploader(true, true, false);
    // Starts at 1, which is neither success nor failure, so the -1 at the end can only come from
    // the upload.
    std::atomic<int> result{1};
    // The worker uses the uploader, the result and the list's name by reference, so it has to end
    // before this test returns.
    platform::WorkerThreads::start([&] { result = backup->BackupData(listFile, QString()); });
    // Waits until the utility is really running; otherwise the program's end could come before
    // there is a child to stop.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    // The child hangs, so 50 milliseconds are certain to run out and the wait has to stop it. True
    // means the worker ended after that.
    const bool ended = platform::WorkerThreads::waitAtProgramEnd(50);
    if (!ended) {
        // Let the held worker go before its objects do.
        backup->stopProcess();
        platform::WorkerThreads::waitForAll(30000);
    }
    EXPECT_TRUE(ended);
    // A stopped child counts as a failed upload.
    EXPECT_EQ(result.load(), -1);
}
