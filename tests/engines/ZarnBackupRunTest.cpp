// Whole runs of the storage-service engine against the transfer-utility
// stand-in, with a recording owner: lists, engines, retries, stops and the
// one outcome of each run.

#include "engines/ThumbnailHandOver.h"
#include "engines/ZarnBackupManager.h"
#include "engines/ZarnCommandLine.h"

#include "EventLoopWait.h"
#include "RecordingEngineOwner.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/log/HCBackupProgressLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A file that cannot be opened gives "<missing>", not an empty string, so a comparison with
// expected text fails visibly. An empty file still gives "".
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// Opening for writing truncates, so an older file of the same name is replaced. A size of 0 skips
// the resize. A fatal assertion leaves this helper alone: the calling test runs on with the
// failure recorded, which is why the helper returns nothing.
void writeBytes(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sparse: no disk used.
    ASSERT_TRUE(size == 0 || file.resize(size));
}

// The lock covers calls that come from a thread other than the test's. The test reads both fields
// without it, which holds as long as it has first waited for the listing to go idle.
struct Thumbnails : ThumbnailHandOver {
    QMutex lock;
    QStringList found;
    int batches = 0;
    void checkAndConstructSourceFiles(const QString &path) override
    {
        QMutexLocker hold(&lock);
        found << path;
    }
    void generateAndBackupThumbnails() override
    {
        QMutexLocker hold(&lock);
        ++batches;
    }
};

class ZarnBackupRunTest : public ::testing::Test {
protected:
    // The engine has to exist before setSecond() can hand it a timing. Both session logs lie under
    // the environment's root, so a test can read back what its own run logged.
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        ServiceTestFiles::prepareTraceFolder();
        source = env.root() + "/src";
        engine = std::make_unique<ZarnBackupManager>();
        engine->setApplicationSupportFolder(env.root() + "/AS");
        engine->setExecutorPath(ZarnStandIn::executablePath());
        engine->setDelegate(&owner);
        // A nominal second lasts 5 ms here, so a wait of 60 of them takes about 300 ms.
        setSecond(5);
        owner.backupSessionLog = env.root() + "/backup-session.log";
        owner.restoreSessionLog = env.root() + "/restore-session.log";
    }
    // The engine was given the plain address of owner, so it is destroyed while owner still
    // exists. CHANGEABLE_VALUE is static and outlives the engine; without the reset, a value
    // changed in one test would carry over into the next.
    void TearDown() override
    {
        engine.reset();
        ZarnBackupManager::CHANGEABLE_VALUE = 950;
    }

    // Replaces the whole timing: everything but the length of a second goes back to its default.
    void setSecond(int ms)
    {
        ZarnTiming timing;
        timing.msPerSecond = ms;
        engine->setTiming(timing);
    }

    // Numbers are padded to four digits (7 gives f0007.dat), so for up to 10000 files the order of
    // creation is also the sorted order, and the returned list can be compared with a sorted one.
    // Files already in the folder stay, so tests that loop over cases clear it themselves when the
    // count matters.
    QStringList makeFiles(int count, qint64 size, const QString &folder = {})
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/f%2.dat").arg(folder.isEmpty() ? source : folder).arg(i, 4, 10, QLatin1Char('0'));
            writeBytes(path, size);
            paths << path;
        }
        return paths;
    }

    // Returns while the run is still under way, possibly still listing. A test must therefore wait
    // before it checks anything, and can step in with a stop straight after the call.
    void backup(const QStringList &selection)
    {
        engine->setForOB(true);
        engine->setFileFolderSetForOperation(QVariantList(selection.begin(), selection.end()));
        engine->createTempFilePaths();
        engine->startBackup();
    }

    // Waits for the outcome and for both engines and the listing to be idle.
    void waitForEnd()
    {
        // The outcome can reach the owner before the engines have reported their own end, so there
        // are two waits. The call list is added to the message to show how far a run that hangs
        // had come.
        ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0; })) << calls().toStdString();
        ASSERT_TRUE(waitForCondition([&] {
            return !engine->engineOne()->isRunning() && !engine->engineTwo()->isRunning() && !engine->isListing();
        }));
        // Delivers events that are already queued, so that a wrong second outcome is recorded
        // before the test counts them.
        QCoreApplication::processEvents();
    }

    // The two names left out are reports made while a run goes on, and they could fall between any
    // other calls. Without them the rest keep an order a test can compare.
    QString calls() const
    {
        QStringList names;
        for (const auto &call : owner.calls())
            if (call.name != "operationElapsedTimeString" && call.name != "operationDidReceiveData")
                names << call.name;
        return names.join(',');
    }

    // Every path any run was given, with how often.
    QMap<QString, int> transferred() const
    {
        QMap<QString, int> seen;
        for (const auto &run : zarn.received())
            for (const QString &path : run.filesFrom)
                ++seen[path];
        return seen;
    }

    // Ends in a slash, so file names are appended directly. It has to agree with the application
    // support folder given to the engine in SetUp().
    QString workingFolder() const { return env.root() + "/AS/Operation/Backup/"; }

    // The logger is flushed first, since lines it still holds would be absent from the file that
    // is read.
    static QString trace()
    {
        HCBackupProgressLogger::progressLogger()->flushAll();
        return ServiceTestFiles::appInterfaceTrace();
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    RecordingEngineOwner owner;
    QString source;
    std::unique_ptr<ZarnBackupManager> engine;
};

TEST_F(ZarnBackupRunTest, AFolderGoesToBothEnginesAndTheRunEndsOnce)
{
    const QStringList files = makeFiles(4, 100) + makeFiles(2, 5000, source + "/sub");
    // A script with one run answers both engines' starts; the last scripted run serves every later
    // start too.
    zarn.script({ZarnStandIn::Run::transferring({})});
    backup({source});
    waitForEnd();

    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
    // The throttle is reported before the start, and nothing but elapsed time or progress may come
    // between the two.
    EXPECT_TRUE(calls().startsWith("bandwidthThrottleValueDidChanged,operationDidStart,")) << calls().toStdString();
    EXPECT_EQ(owner.calls().last().name, "operationDidFinishSuccessfully");
    EXPECT_TRUE(owner.allOnMainThread());
    // value(0) gives a default when the call never came, so the check then compares 0 with 10400
    // and fails instead of crashing.
    EXPECT_EQ(owner.callsNamed("operationDidFinishFileListGeneration").value(0).arguments.value(0).toLongLong(),
              4 * 100 + 2 * 5000);
    ASSERT_EQ(zarn.received().size(), 2);
    // Comparing whole maps catches a file left out, a file sent twice and a path that should not
    // have been sent.
    QMap<QString, int> expected;
    for (const QString &file : files)
        expected[file] = 1;
    EXPECT_EQ(transferred(), expected);
    // Balanced by bytes: the two large files do not share a list.
    for (const auto &run : zarn.received())
        EXPECT_LE(run.filesFrom.filter("/sub/").size(), 1);
    EXPECT_EQ(engine->succesFileCount(), 6);
    // Read a second time: asking for the count must not reset or change it.
    EXPECT_EQ(engine->succesFileCount(), 6);
    EXPECT_TRUE(QFileInfo::exists(workingFolder() + "File_0"));
    EXPECT_TRUE(QFileInfo::exists(workingFolder() + "File_1"));
    // Six files are one batch, and one batch is split into at most two lists.
    EXPECT_FALSE(QFileInfo::exists(workingFolder() + "File_2"));
    // A stopped run leaves "3" in this file instead.
    EXPECT_EQ(readText(workingFolder() + "intCancel"), "1");
    // Completed files were reported, each as done.
    QSet<QString> done;
    // A set, because a file may be reported as done more than once; what counts is that all six
    // appear.
    for (const auto &call : owner.callsNamed("operationDidReceiveData")) {
        const QVariantMap progress = call.arguments.value(0).toMap();
        if (progress.value("fileTransferedStatus") == "Done")
            done.insert(progress.value("filename").toString());
    }
    EXPECT_EQ(done, QSet<QString>(files.begin(), files.end()));
}

// The engine must report success by itself when no list is written, as there is no run of the
// utility whose end could do it.
TEST_F(ZarnBackupRunTest, NothingToBackUpEndsWithoutAnEngine)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QStringList selection;
    };
    const QList<Case> cases = {
        {"empty selection", [] {}, {}},
        {"all excluded",
         [&] {
             makeFiles(3, 10);
             // The excluded path is the selected folder itself, so everything below it drops out
             // with it.
             ASSERT_TRUE(ExclusionStore::write({{"Alice", QVariantMap{{"User specified Exclusion", QVariantMap{{source, true}}}}}}));
         },
         {source}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.clear();
        c.arrange();
        backup(c.selection);
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
        // The record is not cleared between the cases, so it proves that neither of them started
        // the utility.
        EXPECT_TRUE(zarn.received().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(workingFolder() + "File_0"));
    }
    EXPECT_TRUE(engine->isExcludedFromBackupSet());
    // One skip, not three: the folder is counted, not the files in it.
    EXPECT_EQ(engine->excludedFilesCount(), 1u);
}

// 2 x 950 files make one batch, split when the last is found; empty files
// all weigh nothing and go to one list, which must still end the run.
TEST_F(ZarnBackupRunTest, ExactlyOneBatchEndsOnceWithOneOrTwoLists)
{
    struct Case {
        qint64 size;
        int lists;
    };
    // With 1 byte each, the 1900 files balance into two lists. With 0 bytes the weights never
    // differ, so the second list stays empty and no engine may be started for it.
    for (const Case c : {Case{1, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.size);
        owner.clear();
        zarn.clearReceived();
        QDir(source).removeRecursively();
        const QStringList files = makeFiles(1900, c.size);
        zarn.script({ZarnStandIn::Run::transferring({})});
        backup({source});
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
        EXPECT_EQ(engine->listsWritten(), c.lists);
        EXPECT_EQ(zarn.received().size(), c.lists);
        // 1900 different paths, each with a count of 1, rule out both losses and repeats at the
        // point where the batch is split.
        EXPECT_EQ(transferred().size(), 1900);
        for (int count : transferred())
            EXPECT_EQ(count, 1);
    }
}

TEST_F(ZarnBackupRunTest, ALocalRunTakesEveryListOnEngineOneInOrder)
{
    makeFiles(3, 10);
    makeFiles(3, 10, source + "/b");
    engine->setIsLocalBackup(true);
    engine->setDestinationPath("/Volumes/Drive");
    // One batch, two lists: engine two never starts, engine one takes both.
    zarn.script({ZarnStandIn::Run::transferring({})});
    backup({source});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
    ASSERT_EQ(zarn.received().size(), engine->listsWritten());
    EXPECT_EQ(engine->listsWritten(), 2);
    int list = 0;
    for (const auto &run : zarn.received()) {
        // Both runs must carry SourceA, the list file of engine one. The counter in the next
        // comparison also fixes the order: the first run had the content of File_0, the second
        // that of File_1.
        const QStringList arguments = run.effectiveArguments();
        EXPECT_TRUE(arguments.contains("--portable"));
        EXPECT_TRUE(arguments.contains("--files-from=" + workingFolder() + "SourceA")) << "engine one only";
        EXPECT_EQ(run.filesFrom.join('\n'), readText(QStringLiteral("%1File_%2").arg(workingFolder()).arg(list++)));
    }
    EXPECT_EQ(transferred().size(), 6);
}

TEST_F(ZarnBackupRunTest, ConnectionErrorsRestartEngineOneThenTheRunFails)
{
    // With 2 ms to the second, a wait of 60 s takes about 120 ms and nine of them a little over
    // one second.
    setSecond(2);
    // One file makes one list, so engine two has no work and every run counted below belongs to
    // engine one.
    makeFiles(1, 10);
    ZarnStandIn::Run failing;
    failing.errFileChunks = {"ovzarn error: failed to connect\n"};
    failing.exitCode = 1;
    failing.pauseMs = 0;
    // The single scripted run answers each start, so no restart can succeed.
    zarn.script({failing});
    backup({source});
    waitForEnd();
    // Nine restarts after 60 s; the tenth would wait 10 s only while engine
    // two was retrying too.
    EXPECT_EQ(zarn.received().size(), 10);
    // One less than the runs, since the first start is not a retry. The argument checked in the
    // loop is the number of the engine that restarts.
    EXPECT_EQ(owner.callsNamed("operationStartedRetrying").size(), 9);
    for (const auto &call : owner.callsNamed("operationStartedRetrying"))
        EXPECT_EQ(call.arguments.value(0).toInt(), 1);
    EXPECT_GE(owner.callsNamed("makeScriptCallForObject").size(), 10);
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << calls().toStdString();
    EXPECT_EQ(owner.failureMessage(),
              "Unable to continue the operation. Reason: Connection Failed. Unable to connect to the server. Try later");
    // A restart names its files with the run's own counter.
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().contains("--o=" + workingFolder() + "OutData_2.txt"));
}

TEST_F(ZarnBackupRunTest, ARetryThatSucceedsEndsTheRun)
{
    makeFiles(1, 10);
    ZarnStandIn::Run failing;
    failing.errFileChunks = {"ovzarn error: Connection refused\n"};
    failing.exitCode = 1;
    failing.pauseMs = 0;
    // Its default exit code stands for a normal end, and no transfer is scripted for it.
    ZarnStandIn::Run quiet;
    quiet.pauseMs = 0;
    // The second run transfers nothing and writes nothing: it still ends the run.
    zarn.script({failing, quiet});
    backup({source});
    waitForEnd();
    EXPECT_EQ(zarn.received().size(), 2);
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
}

TEST_F(ZarnBackupRunTest, AStopEndsTheRunOnceWhereverItComes)
{
    // runsBefore is the number of runs started by the time of the stop. It is compared again after
    // a long wait, so any start after the stop shows as a higher number.
    struct Case {
        const char *name;
        std::function<void()> reachThePoint;
        int runsBefore;
    };
    // Keeps a run alive until the cancel reaches it, so the engines cannot finish before the test
    // stops them.
    ZarnStandIn::Run::Transfer hold;
    hold.holdUntilCancel = true;
    ZarnStandIn::Run failing;
    failing.errFileChunks = {"ovzarn error: failed to connect\n"};
    failing.exitCode = 1;
    failing.pauseMs = 0;
    const QList<Case> cases = {
        {"while both engines run",
         [&] {
             zarn.script({ZarnStandIn::Run::transferring(hold)});
             makeFiles(2, 10);
             backup({source});
             // Waiting for the two runs is not enough: the stop has to meet both engines while
             // they run, or this case would test a half-started run.
             ASSERT_TRUE(waitForCondition([&] {
                 return zarn.received().size() == 2 && engine->engineOne()->isRunning() && engine->engineTwo()->isRunning();
             }));
         },
         2},
        {"during the enumeration",
         [&] {
             // No wait here: backup() returns before the listing has led to a run, so the stop
             // comes first and no list reaches the utility.
             makeFiles(2, 10);
             backup({source});
         },
         0},
        {"while waiting to retry",
         [&] {
             // A longer second stretches the 60 s wait from 300 ms to about 1.2 s, which leaves
             // room to stop the run inside it.
             setSecond(20);
             zarn.script({failing});
             makeFiles(1, 10);
             backup({source});
             // The three conditions together mean that the run has failed, its failure has been
             // handled and the engine is idle, so a restart is pending.
             ASSERT_TRUE(waitForCondition([&] {
                 return zarn.received().size() == 1 && !owner.callsNamed("makeScriptCallForObject").isEmpty() &&
                        !engine->engineOne()->isRunning();
             }));
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.clear();
        zarn.clearReceived();
        // The cases differ in their number of files. Left in place, f0001.dat from an earlier case
        // would give the retry case a second list and a second run, where it expects one.
        QDir(source).removeRecursively();
        c.reachThePoint();
        engine->CancelBackupProcess();
        waitForEnd();
        EXPECT_EQ(readText(workingFolder() + "intCancel"), "3");
        // Past any retry or re-check the stop could have left behind.
        bool passed = false;
        // One nominal second longer than kRetryLong, measured in the case's own seconds. That is
        // why the timing is put back only at the end of the loop.
        QTimer::singleShot(engine->timing().ms(ZarnTiming::kRetryLong + 1), [&] { passed = true; });
        ASSERT_TRUE(waitForCondition([&] { return passed; }));
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidCancel"}) << calls().toStdString();
        // Unchanged since the stop: a restart that still fired would have added a run.
        EXPECT_EQ(zarn.received().size(), c.runsBefore);
        setSecond(5);
    }
}

TEST_F(ZarnBackupRunTest, QuotaAndAccountErrorsEndTheRunOnce)
{
    struct Case {
        const char *text;
        const char *outcome;
        const char *message;
    };
    // The last row fails on one file rather than on the account. It ends the run with an error
    // too, but its first argument is empty.
    const QList<Case> cases = {
        {"ovzarn error: some files could not be transferred due to quota over limit", "operationDidFailWithOverQuota",
         "Quota Exceeded"},
        {"@ERROR: account has been cancelled", "operationDidFailWithError", "Error: Account has been cancelled"},
        {"ovzarn: account is under maintenance", "operationDidFailWithError", "Account is under maintenance"},
        {"IOERROR: [FILE], :read failed", "operationDidFailWithError", ""},
    };
    makeFiles(4, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        owner.clear();
        zarn.clearReceived();
        const QString failing = source + "/f0000.dat";
        // The replacement is case sensitive, so it changes the bracketed FILE of the last row and
        // leaves "some files" in the first alone.
        QString text = QString(c.text).replace("FILE", failing);
        ZarnStandIn::Run::Transfer transfer;
        // The first of four files fails with the text while the others transfer, so the error
        // arrives in the middle of a run that has work left.
        transfer.results = {{failing, "fail:" + text}};
        transfer.pathPauseMs = 10;
        zarn.script({ZarnStandIn::Run::transferring(transfer)});
        backup({source});
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{c.outcome}) << calls().toStdString();
        // The outcome must also be the last call of all: no progress or retry may be reported
        // after it.
        const auto ending = owner.calls().last();
        EXPECT_EQ(ending.name, c.outcome);
        EXPECT_EQ(ending.arguments.value(0).toString(), c.message);
    }
}

// The owner starts the next backup as soon as a run's outcome comes. What the
// ended run still had under way (an engine's finish, a restart that waits)
// must not act in the next one, whose engine one fails once and succeeds on
// its one restart; engine two has no list in it.
TEST_F(ZarnBackupRunTest, WhatAnEndedRunLeftUnderWayNeverActsInTheNext)
{
    struct Case {
        const char *name;
        std::function<void()> endFirstRun;
    };
    // Fails at once with a text that the engine answers with a restart.
    ZarnStandIn::Run connectionLost;
    connectionLost.errFileChunks = {"ovzarn error: failed to connect\n"};
    connectionLost.exitCode = 1;
    connectionLost.pauseMs = 0;
    ZarnStandIn::Run::Transfer hold;
    hold.holdUntilCancel = true;
    const QString second = source + "/f0001.dat";
    const QList<Case> cases = {
        {"engine two killed by an account error",
         [&] {
             // The two files go to one engine each. The one with f0001.dat reports the account
             // error while the other is held until the cancel, so an engine is still busy when the
             // outcome comes.
             ZarnStandIn::Run::Transfer ending = hold;
             ending.results = {{second, "fail:@ERROR: account has been cancelled"}};
             zarn.script({ZarnStandIn::Run::transferring(ending)});
             backup({source});
         }},
        {"engine two stopped while waiting to restart",
         [&] {
             // Answers are chosen by the list file in the arguments, so each engine gets its own
             // whichever starts first. A plain script is handed out in the order of the starts.
             zarn.answer({"SourceA"}, ZarnStandIn::Run::transferring(hold));
             zarn.answer({"SourceB"}, connectionLost);
             // The trace goes on growing from run to run. Searching only past its earlier length
             // keeps an older retry line from ending the wait too soon.
             const qsizetype traced = trace().size();
             backup({source});
             ASSERT_TRUE(waitForCondition([&] { return trace().mid(traced).contains("Retrying block -- 2"); }));
             engine->CancelBackupProcess();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zarn.clearReceived();
        owner.clear();
        QDir(source).removeRecursively();
        makeFiles(2, 10);
        c.endFirstRun();
        // No further: the ended run's engines have not reported their end yet.
        ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0 && !engine->isListing(); }))
            << calls().toStdString();

        // From here on the records belong to the second run. An outcome or retry that the first
        // run still sends would be added to them and break the counts below.
        owner.clear();
        zarn.clearReceived();
        // One file left means one list, so the second run needs engine one alone and any sign of
        // engine two comes from the first.
        QFile::remove(second);
        // The answers tied to SourceA and SourceB belong to the first run; the script that follows
        // has to decide what engine one gets now.
        zarn.clearAnswers();
        zarn.script({connectionLost, ZarnStandIn::Run::transferring({})});
        backup({source});
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << calls().toStdString();
        QList<int> restarted;
        for (const auto &call : owner.callsNamed("operationStartedRetrying"))
            restarted << call.arguments.value(0).toInt();
        // Exactly one entry: a 2 would be the old restart of engine two, a second 1 a restart made
        // twice.
        EXPECT_EQ(restarted, QList<int>{1}) << calls().toStdString();
        EXPECT_EQ(zarn.received().size(), 2);
    }
}

TEST_F(ZarnBackupRunTest, PauseHoldsTheTransferAndResumeRestoresTheExactValue)
{
    makeFiles(2, 10);
    ZarnStandIn::Run::Transfer slow;
    slow.pathPauseMs = 20;
    zarn.script({ZarnStandIn::Run::transferring(slow)});
    // The steps of backup() are written out here, because the throttle has to be set and paused
    // after the working files exist and before the run starts.
    engine->createTempFilePaths();
    engine->setBandwidthThrottleValue("37");
    engine->pause(true);
    EXPECT_EQ(readText(workingFolder() + "HCThrottle"), "-1");
    engine->setForOB(true);
    engine->setFileFolderSetForOperation({source});
    engine->startBackup();
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 2; }));
    // Paused: the utility waits, the once-a-second check leaves the file.
    bool passed = false;
    // Five nominal seconds, or 25 ms, give the repeated check several chances to overwrite the
    // file wrongly.
    QTimer::singleShot(engine->timing().ms(5), [&] { passed = true; });
    ASSERT_TRUE(waitForCondition([&] { return passed; }));
    EXPECT_EQ(readText(workingFolder() + "HCThrottle"), "-1");
    EXPECT_EQ(owner.outcomes(), 0);
    engine->pause(false);
    // The value set before the pause comes back as it was, not a default and not a rounded one.
    EXPECT_EQ(readText(workingFolder() + "HCThrottle"), "37");
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"});
}

TEST_F(ZarnBackupRunTest, AFat32DriveTakesFilesUpTo4GiBLessOneByte)
{
    // 4294967295 is 2^32 - 1, the largest size a FAT32 file can have; one byte more must be left
    // out. Both files are sparse, so the test needs no 8 GiB of disk.
    writeBytes(source + "/fits.bin", 4294967295LL);
    writeBytes(source + "/too-big.bin", 4294967296LL);
    engine->setIsLocalBackup(true);
    engine->setIsFatFS(true);
    zarn.script({ZarnStandIn::Run::transferring({})});
    backup({source});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"});
    EXPECT_EQ(transferred().keys(), QStringList{source + "/fits.bin"});
    HCBackupProgressLogger::progressLogger()->flushAll();
    // The run still counts as a success, so the session log is where the user learns that the file
    // was skipped.
    EXPECT_TRUE(readText(owner.backupSessionLog).contains("[Skipped] File: " + source + "/too-big.bin"));
}

TEST_F(ZarnBackupRunTest, AnAttachedThumbnailJobSeesEveryFoundFileAndEachBatch)
{
    Thumbnails thumbnails;
    engine->setThumbnailController(&thumbnails);
    const QStringList files = makeFiles(3, 10);
    zarn.script({ZarnStandIn::Run::transferring({})});
    backup({source});
    waitForEnd();
    // Sorted because the order in which the folder is walked is not part of what is tested; the
    // padded names make files sorted already.
    QStringList found = thumbnails.found;
    found.sort();
    EXPECT_EQ(found, files);
    // Three files are far from filling a batch, so the one call comes for the remainder at the end
    // of the listing.
    EXPECT_EQ(thumbnails.batches, 1);
    EXPECT_EQ(engine->thumbController(), &thumbnails);
}

} // namespace
