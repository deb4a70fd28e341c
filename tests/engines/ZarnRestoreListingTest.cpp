// Restores of the storage-service engine: how a selection becomes lists,
// through server searches played by the utility stand-in, and the one
// outcome of each run.

#include "platform/WorkerThreads.h"
#include "engines/ZarnBackupManager.h"
#include "engines/ZarnCommandLine.h"

#include "DriveFixture.h"
#include "EventLoopWait.h"
#include "RecordingEngineOwner.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include <QFile>

#include <cstring>

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

#include "storage/sqlcipher/DriveQueryThread.h"

#include <gtest/gtest.h>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    // A list that was never written reads as "<missing>", so it cannot pass for an empty one and
    // shows up plainly in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// The name goes in first and unescaped, so a name with a quote or a percent sign followed by a
// digit would alter the row. A folder's row differs from a file's only by the slash at the end of
// its name, as restype stays "F" here.
QByteArray row(const QString &name, int version = 1, int size = 10)
{
    return QStringLiteral("<item fname=\"%1\" restype=\"F\" file_ver=\"%2\" size=\"%3\" mod_time=\"t\" thumb=\"0\" "
                          "in_trash=\"0\" ref_id=\"1\" />\n")
        .arg(name)
        .arg(version)
        .arg(size)
        .toUtf8();
}

QVariantMap item(const QString &type, const QString &name, qint64 size = 0)
{
    return {{"FileType", type}, {"FileName", name}, {"fileSize", size}};
}

// Each test scripts what the utility prints, calls restore(), waits in waitForEnd(), and then
// compares the list files, the runs the utility received and the calls the owner got.
class ZarnRestoreListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        ServiceTestFiles::prepareTraceFolder();
        engine = std::make_unique<ZarnBackupManager>();
        engine->setApplicationSupportFolder(env.root() + "/AS");
        engine->setExecutorPath(ZarnStandIn::executablePath());
        engine->setBackupSourceFolder(env.root() + "/target");
        engine->setDelegate(&owner);
        engine->setRestore(true);
        engine->setForOB(true);
        ZarnTiming timing;
        // Shrinks the engine's second to 5 ms, so its timed waits do not hold up the tests.
        timing.msPerSecond = 5;
        engine->setTiming(timing);
    }
    void TearDown() override
    {
        // The engine goes first and the worker threads are awaited after it, while the environment
        // and the owner still exist. Left to the destructors alone, a worker could still be
        // running when the test's folders are removed.
        engine.reset();
        EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000));
    }

    // Starts a run and leaves its end to waitForEnd(). The table tests call this repeatedly on one
    // engine, so whatever a case changes on the engine has to be set again before each call.
    void restore(const QVariantList &selection)
    {
        engine->setFileFolderSetForOperation(selection);
        engine->createTempFilePaths();
        engine->startRestore();
    }
    void waitForEnd()
    {
        // A failed ASSERT leaves only this helper and not the test, so the checks after
        // waitForEnd() still run. The recorded calls in the message tell how far the run came.
        ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0; })) << calls().toStdString();
        // The outcome can come while a utility process is still ending. Waiting for both engines
        // keeps a late process out of the checks and out of the next case of a table.
        ASSERT_TRUE(waitForCondition(
            [&] { return !engine->engineOne()->isRunning() && !engine->engineTwo()->isRunning(); }));
        // Events still queued are delivered before the count, so a second outcome posted late is
        // caught here.
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.outcomes(), 1) << calls().toStdString();
    }
    QString calls() const
    {
        QStringList names;
        // Leaves out the elapsed time and the progress data, which would bury the other calls in a
        // failure message.
        for (const auto &call : owner.calls())
            if (call.name != "operationElapsedTimeString" && call.name != "operationDidReceiveData")
                names << call.name;
        return names.join(',');
    }
    QString list(int number) const
    {
        // The folder follows from the application support folder given to the engine in SetUp().
        // Lists are numbered from 0.
        return readText(QStringLiteral("%1/AS/Operation/Restore/File_%2").arg(env.root()).arg(number));
    }
    // The paths of every list written, sorted; each list opens with "//".
    QStringList listedPaths() const
    {
        QStringList listed;
        for (int i = 0; i < engine->listsWritten(); ++i) {
            // A list "//\nMac/F1/enc-a.txt" gives just "Mac/F1/enc-a.txt". Which list a file lands
            // in is not part of the check, hence the sorting over all of them.
            const QStringList lines = list(i).split('\n');
            EXPECT_EQ(lines.first(), "//");
            listed << lines.mid(1);
        }
        listed.sort();
        return listed;
    }
    QList<ZarnStandIn::Received> transfers() const
    {
        QList<ZarnStandIn::Received> found;
        // Searches and transfers are received alike. Only a transfer is given a list of files, so
        // that tells the two apart.
        for (const auto &run : zarn.received())
            if (!run.filesFrom.isEmpty())
                found << run;
        return found;
    }

    // The order of these members matters: the scripted utility is built from the environment, and
    // the owner must exist before SetUp() hands it to the engine.
    TestEnvironment env;
    ZarnStandIn zarn{env};
    RecordingEngineOwner owner;
    std::unique_ptr<ZarnBackupManager> engine;
};

TEST_F(ZarnRestoreListingTest, SingleFilesGoWithoutARootAndNoSearch)
{
    const QString marker = ZarnCommandLine::kNoRootMarker;
    // A script's last run is played again for every later start, so this single entry serves both
    // transfers.
    zarn.script({ZarnStandIn::Run::transferring({})});
    restore({item("File", "/Mac/a.txt", 5), item("File", "/Mac/b.txt", 7)});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"});
    // The two files are divided over two lists. Each opens with the marker in place of a root, and
    // the full path follows.
    EXPECT_EQ(list(0), marker + "\n/Mac/a.txt");
    EXPECT_EQ(list(1), marker + "\n/Mac/b.txt");
    ASSERT_EQ(zarn.received().size(), 2) << "no search";
    for (const auto &run : zarn.received()) {
        // Without a root the source is the bare "home//", and --no-relative goes with it. Both are
        // checked on each run, as either engine could be given other arguments.
        EXPECT_TRUE(run.effectiveArguments().contains("--no-relative"));
        EXPECT_TRUE(run.effectiveArguments().contains("alice@srv.example.com::home//"))
            << run.effectiveArguments().join(' ').toStdString();
    }
    EXPECT_EQ(engine->filesConsideredForBackup(), 2u);
}

TEST_F(ZarnRestoreListingTest, FoldersAreListedBySearchesAndKeepTheirRoot)
{
    // Transfers of the first folder's lists may start before the second
    // folder is searched: every later run prints the second folder's rows
    // (a search reads them, a transfer does not) and transfers its list.
    ZarnStandIn::Run later = ZarnStandIn::Run::transferring({});
    // The row is added to a run that also transfers, so the same entry answers whichever kind of
    // start comes next.
    later.stdoutChunks = {row("/Mac/Pics/c.jpg")};
    zarn.script({ZarnStandIn::Run::printing({row("/Mac/Docs/a.txt") + row("/Mac/Docs/sub/") + row("/Mac/Docs/b.txt")}),
                 later});
    restore({item("Folder", "/Mac/Docs"), item("Folder", "/Mac/Pics")});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
    // One pair of lists per folder, each with the folder's parent as root.
    EXPECT_EQ(list(0), "/Mac/\nDocs//a.txt");
    // The path is split at the searched folder: "/Mac/Docs/b.txt" becomes the root "/Mac/" and the
    // line "Docs//b.txt". The row "/Mac/Docs/sub/" is a folder and gets no line, which leaves one
    // file for each of the first two lists.
    EXPECT_EQ(list(1), "/Mac/\nDocs//b.txt");
    EXPECT_EQ(list(2), "/Mac/\nPics//c.jpg");
    EXPECT_EQ(transfers().size(), 3);
    for (const auto &run : transfers())
        EXPECT_TRUE(run.effectiveArguments().contains("alice@srv.example.com::home//Mac/"));
    // Three files of 10 bytes make 30. The folder row also carries size 10 and would make it 40 if
    // it were counted.
    EXPECT_EQ(owner.callsNamed("operationDidFinishFileListGeneration").value(0).arguments.value(0).toLongLong(), 30);
}

TEST_F(ZarnRestoreListingTest, AFolderVersionNamesTheVersionsInRange)
{
    // The suffix is the row's version less the folder version 2, in three digits: 3 gives 001, 11
    // gives 009 and 12 gives 010. A difference of 0 adds no suffix, and neither does the 30 of
    // version 32, which lies beyond the range.
    engine->setIsFolderVersionRestore(true);
    engine->setFolderVersion(2);
    engine->setMirrorRestore(false);
    zarn.script({ZarnStandIn::Run::printing({row("/Mac/D/one", 3) + row("/Mac/D/nine", 11) + row("/Mac/D/ten", 12) +
                                             row("/Mac/D/old", 32) + row("/Mac/D/same", 2)}),
                 ZarnStandIn::Run::transferring({})});
    restore({item("Folder", "/Mac/D")});
    waitForEnd();
    // The five files are spread over two lists. Joining them, dropping the root lines and sorting
    // makes the check independent of which list took which file.
    QStringList paths = (list(0) + "\n" + list(1)).split('\n');
    paths.removeAll("/Mac/");
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"D//nine_HCVER009", "D//old", "D//one_HCVER001", "D//same", "D//ten_HCVER010"}));
}

TEST_F(ZarnRestoreListingTest, EmptyAndFailedListingsEndClearly)
{
    struct Case {
        const char *name;
        QList<ZarnStandIn::Run> script;
        bool folderVersion;
        const char *outcome;
        const char *message;
    };
    const QList<Case> cases = {
        {"an empty folder", {ZarnStandIn::Run::printing({})}, false, "operationDidFinishSuccessfully", ""},
        {"an empty folder of an older version",
         {ZarnStandIn::Run::printing({})},
         true,
         "operationDidFailWithError",
         "Failed to continue the Restore operation. Reason : There are no files to restore"},
        {"a failed search",
         {ZarnStandIn::Run::failing("ovzarn error: failed to connect\n")},
         false,
         "operationDidFailWithError",
         "ovzarn error: failed to connect"},
    };
    // One engine runs through all cases, so the recordings, the script and the folder version are
    // set anew each time. Otherwise the version of the second case would carry over into the
    // failed search.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.clear();
        zarn.clearReceived();
        zarn.script(c.script);
        engine->setIsFolderVersionRestore(c.folderVersion);
        engine->setFolderVersion(c.folderVersion ? 1 : 0);
        restore({item("Folder", "/Mac/Empty")});
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{c.outcome}) << calls().toStdString();
        EXPECT_TRUE(owner.failureMessage().contains(c.message)) << owner.failureMessage().toStdString();
        EXPECT_TRUE(transfers().isEmpty());
        const bool reportedEmpty = !owner.callsNamed("operationDidReceiveErrors").isEmpty();
        // Only the plain empty folder is told as an error, although its run ends as a success. The
        // same empty listing for an older version ends as a failure instead.
        EXPECT_EQ(reportedEmpty, QString(c.name) == "an empty folder");
    }
    // The owner was cleared at the start of the last case, so this looks at the failed search
    // alone: its cause comes with the outcome and not as a file error.
    EXPECT_EQ(owner.callsNamed("operationDidReceiveErrors").size(), 0);
}

// A folder whose listing breaks off is not restored whole: the restore goes
// on with what was listed, tells the folder and the cause, and ends as a
// failure, never as a complete restore.
TEST_F(ZarnRestoreListingTest, AListingCutShortEndsTheRestoreAsAFailure)
{
    ZarnStandIn::Run cut = ZarnStandIn::Run::printing({row("/Mac/Pics/c.jpg")});
    // The row is printed before the crash, so the listing has a usable beginning and no proper
    // end.
    cut.crash = true;
    zarn.script({ZarnStandIn::Run::transferring({})});
    // The answers are tied to the search arguments and not to the order of starts, because a
    // transfer of the first folder's files may start before the second folder is searched. The
    // script is left for the transfers.
    zarn.answer({QStringLiteral("--search"), QStringLiteral("/Mac/Docs")},
                ZarnStandIn::Run::printing({row("/Mac/Docs/a.txt")}));
    zarn.answer({QStringLiteral("--search"), QStringLiteral("/Mac/Pics")}, cut);
    restore({item("Folder", "/Mac/Docs"), item("Folder", "/Mac/Pics")});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << calls().toStdString();
    const auto errors = owner.callsNamed("operationDidReceiveErrors");
    ASSERT_EQ(errors.size(), 1) << calls().toStdString();
    const QString told = errors.at(0).arguments.value(0).toString();
    EXPECT_TRUE(told.contains("/Mac/Pics") && told.contains("terminated abnormally")) << told.toStdString();
    EXPECT_FALSE(transfers().isEmpty());
}

TEST_F(ZarnRestoreListingTest, RowsOutsideTheSearchedFolderNeverReachAList)
{
    // The server chooses the paths of a folder's rows: a climbing, an
    // absolute, an unselected, a look-alike and a dotted path, and one with a
    // control character, beside two good rows.
    const QByteArray refused = row("/Mac/Docs/../../../../etc/cron.d/evil") + row("/etc/passwd") +
                               row("/Mac/Other/secret.txt") + row("/Mac/DocsX/c.txt") + row("/Mac/Docs/./d.txt") +
                               row("/Mac/Docs/e\tf.txt");
    // The refused rows are the same six in every case, so the failure count stays 6 while the good
    // rows and the mode change. "/Mac/DocsX/c.txt" is among them because it begins with the text
    // "/Mac/Docs" without lying in that folder.
    struct Case {
        const char *name;
        bool mirror;
        QByteArray rows;
        QStringList listed;
        const char *outcomeText;
    };
    const QList<Case> cases = {
        {"beside good rows", false, row("/Mac/Docs/a.txt") + refused + row("/Mac/Docs/sub/b.txt"),
         {"Docs//a.txt", "Docs//sub/b.txt"}, ""},
        {"in a mirror restore", true, row("/Mac/Docs/a.txt") + refused + row("/Mac/Docs/sub/b.txt"),
         {"/Mac/Docs/a.txt", "/Mac/Docs/sub/b.txt"}, ""},
        {"alone", false, refused, {}, "Unable to restore"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.clear();
        zarn.clearReceived();
        zarn.script({ZarnStandIn::Run::printing({c.rows}), ZarnStandIn::Run::transferring({})});
        engine->setMirrorRestore(c.mirror);
        restore({item("Folder", "/Mac/Docs")});
        waitForEnd();
        QStringList listed;
        // A mirror restore's lists hold full paths and no root line, so nothing is dropped there.
        // In the other mode the first line is the root and is no file.
        for (int i = 0; i < engine->listsWritten(); ++i) {
            const QStringList lines = list(i).split('\n');
            listed << (c.mirror ? lines : lines.mid(1));
        }
        listed.sort();
        EXPECT_EQ(listed, c.listed);
        // Each good file gets its own list and transfer here: two files, two transfers. With
        // refused rows alone nothing is listed and no transfer starts.
        EXPECT_EQ(transfers().size(), c.listed.size());
        // Refused rows are failed files: never a plain success.
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << calls().toStdString();
        // The failed files were told one by one; a run that took none says why.
        EXPECT_EQ(owner.failureMessage().left(int(strlen(c.outcomeText))), QString(c.outcomeText))
            << owner.failureMessage().toStdString();
        EXPECT_EQ(engine->failureFileCount(), 6);
        QStringList named;
        for (const auto &call : owner.callsNamed("operationDidReceiveErrors"))
            named << call.arguments.value(1).toString();
        // Refused paths are told in the order of their rows, each as the second argument. The tab
        // in the last one is shown as a question mark, so the message itself stays on one line.
        EXPECT_EQ(named, (QStringList{"/Mac/Docs/../../../../etc/cron.d/evil", "/etc/passwd", "/Mac/Other/secret.txt",
                                      "/Mac/DocsX/c.txt", "/Mac/Docs/./d.txt", "/Mac/Docs/e?f.txt"}));
    }
}

TEST_F(ZarnRestoreListingTest, TickedNamesThatAreNotOneLineNeverReachAList)
{
    // The server names the files and folders the user ticks: a name holding
    // a line break would add its own line to the utility's list.
    struct Breaker {
        const char *name;
        QString text;
    };
    // The NUL is built from a QChar, because a string literal would end at it and leave the text
    // empty. The list covers more than line breaks: an ESC is refused in the same way.
    const QList<Breaker> breakers = {{"a line feed", "\n"}, {"a carriage return", "\r"},
                                     {"a NUL", QString(QChar(0))}, {"an ESC", "\x1b"}};
    for (const Breaker &breaker : breakers) {
        for (const bool mirror : {false, true}) {
            SCOPED_TRACE(std::string(breaker.name) + (mirror ? " in a mirror restore" : " in a plain restore"));
            owner.clear();
            zarn.clearReceived();
            zarn.script({ZarnStandIn::Run::transferring({})});
            engine->setMirrorRestore(mirror);
            // With a line feed in the middle, the rest of this name would stand in the list as the
            // line "/../../../../etc/cron.d/evil".
            const QString file = "/Mac/x" + breaker.text + "/../../../../etc/cron.d/evil";
            const QString folder = "/Mac/D" + breaker.text + "/etc";
            restore({item("File", file, 5), item("Folder", folder), item("File", "/Mac/a.txt", 7)});
            waitForEnd();
            QStringList listed;
            // Every line is kept, the first one too, so a line smuggled in by a name would show up
            // as an entry of its own. Only the marker that opens a plain list is taken out.
            for (int i = 0; i < engine->listsWritten(); ++i)
                listed << list(i).split('\n');
            listed.removeAll(ZarnCommandLine::kNoRootMarker);
            EXPECT_EQ(listed, QStringList{"/Mac/a.txt"});
            EXPECT_EQ(transfers().size(), 1);
            EXPECT_EQ(zarn.received().size(), 1) << "no search for the refused folder";
            EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << calls().toStdString();
            // The refused file and folder are the two failures, and only a.txt counts as
            // considered.
            EXPECT_EQ(engine->failureFileCount(), 2);
            EXPECT_EQ(engine->filesConsideredForBackup(), 1u);
            QStringList named;
            for (const auto &call : owner.callsNamed("operationDidReceiveErrors"))
                named << call.arguments.value(1).toString();
            EXPECT_EQ(named, (QStringList{"/Mac/x?/../../../../etc/cron.d/evil", "/Mac/D?/etc"}));
        }
    }
}

TEST_F(ZarnRestoreListingTest, AStopWhileListingEndsOnceAndStartsNothing)
{
    // The first search never ends by itself, so the stop is certain to fall into the listing. Any
    // further start would be played the second entry and be recorded.
    zarn.script({ZarnStandIn::Run::hanging(), ZarnStandIn::Run::transferring({})});
    restore({item("Folder", "/Mac/Docs"), item("Folder", "/Mac/Pics")});
    // The stop has to wait until the search has really started, or it would test a run that had
    // not begun listing.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    engine->CancelBackupProcess();
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidCancel"});
    // The search's own end comes later and changes nothing.
    bool passed = false;
    // Waits a little longer than the engine's own recheck, so anything the engine still had
    // planned has had its turn before the counts are taken again.
    QTimer::singleShot(engine->timing().ms(ZarnTiming::kRecheck + 1), [&] { passed = true; });
    ASSERT_TRUE(waitForCondition([&] { return passed; }));
    EXPECT_EQ(owner.outcomes(), 1);
    EXPECT_EQ(zarn.received().size(), 1) << "no further folder listed";
}

TEST_F(ZarnRestoreListingTest, ALocalRestoreListsItsFoldersInTheDriveDatabase)
{
    const QString drive = env.mountRoot() + "/Drive";
    buildDriveFixture(drive);
    engine->setIsLocalRestore(true);
    engine->setDestinationPath(drive);
    // A local restore takes its selection from here, which is why restore() gets an empty list
    // below.
    engine->setFolderSetForRelativeRestore({"/Mac/Docs"});
    zarn.script({ZarnStandIn::Run::transferring({})});
    restore({});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
    EXPECT_TRUE(owner.callsNamed("operationDidReceiveErrors").isEmpty());
    // The lists name the files as they are stored on the drive, under Mac/F1, and not by the
    // selected path "/Mac/Docs".
    EXPECT_EQ(listedPaths(), (QStringList{"Mac/F1/enc-a.txt", "Mac/F1/enc-b.txt"}));
    // Engine one alone works through every list.
    EXPECT_EQ(transfers().size(), engine->listsWritten());
    // Every run reads the same file name, SourceA, and writes to the drive through
    // --portable-dest.
    for (const auto &run : transfers()) {
        EXPECT_TRUE(run.effectiveArguments().contains("--files-from=" + engine->workingFolder() + "SourceA"));
        EXPECT_TRUE(run.effectiveArguments().contains("--portable-dest=" + drive + "/"));
    }
}

TEST_F(ZarnRestoreListingTest, ALocalRestoreFromAWifiDeviceWalksItsStructureTree)
{
    const QString drive = env.mountRoot() + "/Wifi";
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(drive, nullptr);
    // The records lie under the user's name, the device's name and one more folder. That last
    // folder is left out of selections and lists: the record "/Users/a/Docs/x.txt" is listed as
    // "/MAC1/Users/a/Docs/x.txt".
    const QString device = drive + "/OrvaneLocal/WIFI/" + User::sharedUser()->UserName() + "/MAC1/6D8E774E749";
    const auto record = [&](const QString &path, int size) {
        ASSERT_TRUE(platform::PropertyList::write(device + path, QVariantMap{{"Filesize", size}}));
    };
    // The sizes tell which records were counted: 10 and 20 from Docs and 5 for the picture make
    // 35. The 40 of the unselected folder would stand out.
    record("/Users/a/Docs/x.txt", 10);
    record("/Users/a/Docs/sub/y.txt", 20);
    record("/Users/a/Other/z.txt", 40);
    record("/Users/a/Pics/p.jpg", 5);
    struct Case {
        const char *name;
        QStringList folders;
        QString badRecord;
        const char *outcome;
        QStringList listed;
        qint64 bytes;
    };
    const QList<Case> cases = {
        {"a folder and a file", {"/MAC1/Users/a/Docs"}, QString(), "operationDidFinishSuccessfully",
         {"/MAC1/Users/a/Docs/sub/y.txt", "/MAC1/Users/a/Docs/x.txt", "/MAC1/Users/a/Pics/p.jpg"}, 35},
        // A selection that climbs and a record named with a control
        // character are files not restored.
        {"with refusals", {"/MAC1/Users/a/Docs", "/MAC1/../../etc"}, "/Users/a/Docs/bad\tname", "operationDidFailWithError",
         {"/MAC1/Users/a/Docs/sub/y.txt", "/MAC1/Users/a/Docs/x.txt", "/MAC1/Users/a/Pics/p.jpg"}, 35},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.clear();
        zarn.clearReceived();
        // The record stays on the drive once it is written, so the case with refusals has to come
        // last.
        if (!c.badRecord.isEmpty())
            record(c.badRecord, 1);
        engine->setIsLocalRestore(true);
        engine->setIsWifiDevice(true);
        engine->setDestinationPath(drive);
        engine->setFolderSetForRelativeRestore(c.folders);
        engine->setFileSetForRestore({"/MAC1/Users/a/Pics/p.jpg"});
        zarn.script({ZarnStandIn::Run::transferring({})});
        restore({});
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{c.outcome}) << calls().toStdString();
        EXPECT_EQ(listedPaths(), c.listed);
        EXPECT_EQ(owner.callsNamed("operationDidFinishFileListGeneration").value(0).arguments.value(0).toLongLong(),
                  c.bytes);
        // The two failures are the climbing selection and the record with a tab in its name.
        // Neither adds to the listed bytes, which stay at 35.
        EXPECT_EQ(engine->failureFileCount(), c.badRecord.isEmpty() ? 0 : 2);
        // The device's own names: no stored names to unmask.
        for (const auto &run : transfers())
            EXPECT_FALSE(run.effectiveArguments().contains("--mask-name"));
        EXPECT_FALSE(engine->isListing());
    }
}

TEST_F(ZarnRestoreListingTest, ASelectionWithoutPathsCannotGetItsList)
{
    // SetUp() turns this setting on for the other tests. Turned off and with nothing selected, the
    // run must still end with one outcome, a failure whose message opens with this sentence.
    engine->setForOB(false);
    restore({});
    waitForEnd();
    EXPECT_TRUE(owner.failureMessage().startsWith("Unable to get the filelist due to following reasons:"));
}

} // namespace
