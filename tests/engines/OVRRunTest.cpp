// Whole runs of the legacy-account engine against the utility's stand-in,
// with scripted outcomes (no server): what each engine was given, and the
// one outcome of each run.

#include "engines/OVRBackupManager.h"

#include "EventLoopWait.h"
#include "FileInspection.h"
#include "RecordingLegacyOwner.h"
#include "RsyncStandIn.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using FileInspection::readText;

// The content is filler. The quota test depends on the exact length, and the link test on a file
// of zero bytes.
void writeBytes(const QString &path, qint64 size)
{
    writeTestFile(path, QByteArray(size, 'x'));
}

// A run that sends nothing and ends well.
RsyncStandIn::Run quietRun()
{
    RsyncStandIn::Run run;
    run.transfer = false;
    run.exitCode = 0;
    return run;
}

// Gives both signs of a lost connection, the exit status and the matching error line. Tests that
// script it expect the list to be started again.
RsyncStandIn::Run connectionLost()
{
    return RsyncStandIn::Run::failing(10, RsyncStandIn::errorLine("error in socket IO", 10));
}

class OVRRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        // The user object is shared by the whole process. Its flags are therefore set explicitly
        // here and put back in TearDown, as some tests turn them on.
        User::sharedUser()->setPassword("secret-pw");
        User::sharedUser()->setZarnUser(false);
        User::sharedUser()->setIsBusinessUser(false);
        ServiceTestFiles::prepareTraceFolder();
        env.setKey("RsyncQuotaFilesFolder", rsync.quotaFolder());
        setPreferences({});
        source = env.root() + "/src";
        newEngine();
        owner.backupSessionLog = env.root() + "/backup-session.log";
        owner.restoreSessionLog = env.root() + "/restore-session.log";
    }
    void TearDown() override
    {
        // The engine goes first, while the account and the owner it was given still exist.
        engine.reset();
        User::sharedUser()->setPassword(QString());
        User::sharedUser()->setIsBusinessUser(false);
        User::sharedUser()->setZarnUser(false);
    }

    // The new engine is built before the old one is destroyed by the assignment. A test calls this
    // between cases when a setting of the last engine, such as its quota, must not carry over.
    void newEngine() { engine = newLegacyEngine(env.root(), RsyncStandIn::executablePath(), &owner); }

    // The daemon preference file: no tunnel unless a test wants one.
    void setPreferences(const QVariantMap &account)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The entry is keyed
        // by "Alice", the account name that also appears in the remote addresses.
        ASSERT_TRUE(platform::PropertyList::write(TextFormat::standardizedPath(HCLocalizedString("DeamonPreferencePath")),
                                                  QVariantMap{{"SKeyL", false}, {"Alice", account}}));
    }

    // Without a folder the files go below the source folder. The number is padded to four digits,
    // f0000.dat to f1900.dat, so that sorting by name keeps the order in which they were made.
    QStringList makeFiles(int count, qint64 size, const QString &folder = {})
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path =
                QStringLiteral("%1/f%2.dat").arg(folder.isEmpty() ? source : folder).arg(i, 4, 10, QLatin1Char('0'));
            writeBytes(path, size);
            paths << path;
        }
        return paths;
    }

    // The restore flag comes before the temp paths, because the run's files lie in a Backup or a
    // Restore folder. The start comes last, when the selection and the paths are set.
    void backup(const QStringList &selection, bool forOB = true)
    {
        engine->setRestore(false);
        engine->setForOB(forOB);
        engine->setFileFolderSetForOperation(QVariantList(selection.begin(), selection.end()));
        engine->createTempFilePaths();
        engine->startBackup();
    }

    // Takes plain remote paths, unlike restoreListed, which passes maps with a type and a name.
    // The source folder setting holds the local target here.
    void restore(const QStringList &remotePaths, const QString &target)
    {
        engine->setRestore(true);
        engine->setForOB(false);
        engine->setBackupSourceFolder(target);
        engine->setFileFolderSetForOperation(QVariantList(remotePaths.begin(), remotePaths.end()));
        engine->createTempFilePaths();
        engine->startRestore();
    }

    // Waits for the outcome and for everything of the run to be idle, then
    // gives anything late its chance to come.
    void waitForEnd()
    {
        ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0; })) << owner.story().toStdString();
        // An outcome alone does not show that both processes and the folder listing have stopped,
        // and the next case may reuse this engine.
        ASSERT_TRUE(waitForCondition([&] {
            return !engine->engineOne()->isRunning() && !engine->engineTwo()->isRunning() && !engine->isListing();
        }));
        QTimer settle;
        bool settled = false;
        // Keeps the event loop turning for another 50 ms, so that a second outcome arriving late
        // is counted by the check below.
        settle.singleShot(50, [&] { settled = true; });
        ASSERT_TRUE(waitForCondition([&] { return settled; }));
        EXPECT_EQ(owner.outcomes(), 1) << owner.story().toStdString();
        EXPECT_TRUE(owner.allOnMainThread());
    }

    // Dry runs and searches are recorded under kinds of their own, so the counts taken from this
    // list leave them out.
    QList<RsyncStandIn::Received> transfers() const { return rsync.received(RsyncStandIn::Kind::Transfer); }

    // A line of the search utility's answer for a file of a listed folder.
    static QByteArray searchRow(const char *name)
    {
        // The name is relative to the searched folder: "a.txt" found below "/Docs" is later sent
        // as "/Docs/a.txt". Every row claims to be a file, even one whose name ends in "/".
        return QByteArray("<item fname=\"") + name + "\" size=\" 12 \" mod_time=\"2024/01/02 03:04:05\" "
               "perm=\"-rw-r--r--\" restype=\"F\"/>\n";
    }
    // A restore of a selection whose folder searches answer these rows; waits for its end.
    void restoreListed(const QVariantList &selection, const QByteArray &rows)
    {
        env.setKey("SearchRefFilePath", env.home() + "/.orvane/SearchRef");
        User::sharedUser()->setLoggedUserName("Alice");
        User::sharedUser()->setLoggedPassword("secret-pw");
        rsync.answerSearch("::halcove", rows);
        rsync.script({quietRun()});
        const QString target = env.root() + "/restored";
        QDir().mkpath(target);
        engine->setRestore(true);
        engine->setForOB(true);
        engine->setBackupSourceFolder(target);
        engine->setFileFolderSetForOperation(selection);
        engine->createTempFilePaths();
        engine->startRestore();
        // Already waits here, so the callers can check the results straight away.
        waitForEnd();
    }

    // Follows the engine's current restore flag, so it names the right folder only after backup()
    // or restore() has been called.
    QString workingFolder() const { return env.root() + "/AS/Operation/" + (engine->restore() ? "Restore" : "Backup"); }

    TestEnvironment env;
    RsyncStandIn rsync{env};
    RecordingLegacyOwner owner;
    QString source;
    std::unique_ptr<OVRBackupManager> engine;
};

} // namespace

// Runs the same backup with three throttles on one engine, so each run must pick up the preference
// written just before it.
TEST_F(OVRRunTest, TheThrottleReachesTheUtilityAndThePasswordOnlyTheChild)
{
    struct Case {
        int throttle;
        QString argument;
    };
    // The throttle is a percentage of 32765, rounded to the nearest whole number: 50 gives 16382.5
    // and so 16383, 1 gives 327.65 and so 328.
    const QList<Case> cases = {{100, "--bwlimit=32765"}, {50, "--bwlimit=16383"}, {1, "--bwlimit=328"}};
    // Two files make one list for each engine, hence the two transfers expected below.
    makeFiles(2, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.throttle);
        owner.clear();
        rsync.clearReceived();
        rsync.script({quietRun()});
        setPreferences({{"BandwidthThrottleKey", c.throttle}});
        backup({source});
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
        // Collected only to make a failed count readable.
        QStringList seen;
        for (const auto &run : transfers())
            seen << QStringLiteral("engine %1: %2").arg(run.engine).arg(run.filesFrom.join(','));
        ASSERT_EQ(transfers().size(), 2) << seen.join('\n').toStdString() << '\n' << owner.story().toStdString();
        QSet<int> engines;
        for (const auto &run : transfers()) {
            engines.insert(run.engine);
            EXPECT_TRUE(run.arguments.contains(c.argument)) << run.arguments.join(' ').toStdString();
            EXPECT_TRUE(run.arguments.contains("--port=65368"));
            EXPECT_EQ(run.arguments.last(), "Alice@srv.example.com::halcove/MyMac");
            EXPECT_EQ(run.rsyncPassword, std::optional<QString>("secret-pw"));
            EXPECT_EQ(run.shell, std::optional<QString>("/bin/sh"));
            // The arguments are joined before the search, so the password would be found inside a
            // longer argument too.
            EXPECT_FALSE(run.arguments.join(' ').contains("secret-pw"));
        }
        EXPECT_EQ(engines, (QSet<int>{1, 2}));
    }
    // The child gets the password through its own environment; the variable must not appear in
    // that of the parent process.
    EXPECT_FALSE(qEnvironmentVariableIsSet("RSYNC_PASSWORD"));
}

TEST_F(OVRRunTest, ARestartWhilePausedWaitsForTheResumeAndKeepsTheThrottle)
{
    setPreferences({{"BandwidthThrottleKey", 50}});
    makeFiles(1, 10);
    // A single file goes to engine two, so only that engine needs a script: one lost connection,
    // then a run that ends well.
    rsync.scriptEngine(2, {connectionLost(), quietRun()});
    backup({source});
    ASSERT_TRUE(waitForCondition([&] { return transfers().size() == 1; }));
    // Pausing comes after the first transfer has been recorded, so the lost connection is handled
    // while the engine is paused.
    engine->pause(true);
    // The retry comes, and waits.
    ASSERT_TRUE(waitForCondition([&] { return !owner.callsNamed("operationStartedRetrying").isEmpty(); }))
        << owner.story().toStdString();
    // One more turn of the event loop gives a restart that did not wait the chance to show up in
    // the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(transfers().size(), 1);
    // While paused, the throttle file holds -1 in place of a percentage.
    EXPECT_EQ(readText(workingFolder() + "/HCThrottle"), "-1");
    engine->pause(false);
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
    ASSERT_EQ(transfers().size(), 2);
    const QStringList restart = transfers().at(1).arguments;
    EXPECT_TRUE(restart.contains("--bwlimit=16383")) << restart.join(' ').toStdString();
    // -327 is what the pause's -1 would give as a percentage of 32765, cut to a whole number. The
    // restart must use the configured 50 instead.
    EXPECT_FALSE(restart.contains("--bwlimit=-327"));
    // A restart names the computer's folder below the module's root.
    EXPECT_EQ(restart.last(), "Alice@srv.example.com::halcove//MyMac");
}

TEST_F(OVRRunTest, ABatchOf1901FilesStartsEngineTwoFirst)
{
    // Empty files will do, because only their number decides how the lists are split.
    makeFiles(1901, 0);
    rsync.script({quietRun()});
    backup({source});
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
    ASSERT_EQ(engine->listsWritten(), 3);
    ASSERT_EQ(transfers().size(), 3);
    // The first list written (engine two's) is what engine two ran first.
    const QStringList firstList = readText(workingFolder() + "/File_0").split('\n');
    // With 950 names in the first list, the remaining 951 take two more, which makes the three
    // lists checked above.
    EXPECT_EQ(firstList.size(), 950);
    // The two engines run side by side, so the list is looked for among all transfers instead of
    // at a fixed place.
    bool engineTwoTookIt = false;
    for (const auto &run : transfers())
        engineTwoTookIt = engineTwoTookIt || (run.engine == 2 && run.filesFrom == firstList);
    EXPECT_TRUE(engineTwoTookIt);
    // And engine two was started before engine one.
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    // The error file tells the engines apart in the trace: ErrorB belongs to engine two, ErrorA to
    // engine one.
    const qsizetype two = trace.indexOf("--errlog-from=" + workingFolder() + "/ErrorB");
    const qsizetype one = trace.indexOf("--errlog-from=" + workingFolder() + "/ErrorA");
    // indexOf gives -1 for a text that is not there. Without the check for two >= 0, a missing
    // engine two would pass as having started first.
    EXPECT_TRUE(two >= 0 && one > two) << two << " " << one;
    QMap<QString, int> seen;
    for (const auto &run : transfers())
        for (const QString &path : run.filesFrom)
            ++seen[path];
    // 1901 different paths, each counted once, mean that no file was lost or sent twice across the
    // lists.
    EXPECT_EQ(seen.size(), 1901);
    for (int count : seen)
        EXPECT_EQ(count, 1);
}

TEST_F(OVRRunTest, AStopWhileBothEnginesRunEndsWithOneCancel)
{
    makeFiles(2, 10);
    RsyncStandIn::Run hold = quietRun();
    // The processes stay alive until they are cancelled, so the stop is sure to meet both engines
    // at work.
    hold.holdUntilCancel = true;
    struct Case {
        const char *name;
        std::function<void()> stop;
    };
    // The two ways to stop must look the same from outside: one cancel, the same content in the
    // cancel file, no retry and no further transfer.
    const QList<Case> cases = {
        {"the owner's stop", [&] { engine->CancelBackupProcess(); }},
        {"the cancel file", [&] { engine->stopRSyncOperation(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.clear();
        rsync.clearReceived();
        rsync.script({hold});
        backup({source});
        ASSERT_TRUE(waitForCondition([&] {
            return transfers().size() == 2 && engine->engineOne()->isRunning() && engine->engineTwo()->isRunning();
        }));
        c.stop();
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidCancel"}) << owner.story().toStdString();
        EXPECT_EQ(readText(workingFolder() + "/intCancel"), "3");
        // A process ended by the stop must not be taken for a lost connection, which would start
        // its list again.
        EXPECT_TRUE(owner.callsNamed("operationStartedRetrying").isEmpty());
        EXPECT_EQ(transfers().size(), 2);
    }
}

TEST_F(OVRRunTest, ASourceFileGoneAtARestartEndsTheRun)
{
    makeFiles(1, 10);
    // The second run is scripted but must not be reached; if it were, the transfer count at the
    // end would be 2.
    rsync.scriptEngine(2, {connectionLost(), quietRun()});
    backup({source});
    ASSERT_TRUE(waitForCondition([&] { return transfers().size() == 1; }));
    // SourceB belongs to engine two. It is removed after the first transfer has begun, so the
    // first run had it and the restart does not.
    ASSERT_TRUE(QFile::remove(workingFolder() + "/SourceB"));
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    EXPECT_EQ(transfers().size(), 1);
}

TEST_F(OVRRunTest, ConnectionErrorsRetryThenFailOnce)
{
    makeFiles(1, 10);
    // The one scripted run serves for every start, so each attempt loses its connection.
    rsync.script({connectionLost()});
    backup({source});
    waitForEnd();
    EXPECT_EQ(owner.failureMessage(),
              "Unable to continue the operation. Reason: Connection Failed. Unable to connect to the server. Try later");
    // Nine restarts after the long wait; the engine alone gets no short ones.
    EXPECT_EQ(owner.callsNamed("operationStartedRetrying").size(), 9);
    // The first start and the nine restarts make ten.
    EXPECT_EQ(transfers().size(), 10);
    for (const auto &run : transfers())
        EXPECT_TRUE(run.arguments.contains("--port=65368"));
}

TEST_F(OVRRunTest, ARestoreWithFailedFilesReportsOnceAndLogsThem)
{
    const QString target = env.root() + "/restored";
    QDir().mkpath(target);
    RsyncStandIn::Run failed = RsyncStandIn::Run::failing(23, RsyncStandIn::linkStatLine("/Docs/a.txt") +
                                                                  RsyncStandIn::errorLine("some files could not be transferred", 23));
    // Engine two's first list fails with status 23, which means failed files and not a lost
    // connection. The run therefore goes on with the remaining lists and does not retry.
    rsync.scriptEngine(2, {failed, quietRun()});
    rsync.scriptEngine(1, {quietRun()});
    restore({"/Docs/a.txt", "/Docs/b.txt", "/Pics/c.jpg"}, target);
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    EXPECT_EQ(owner.failureMessage(), "Sync down completed**");
    EXPECT_TRUE(owner.callsNamed("operationStartedRetrying").isEmpty());
    // One list per remote folder; a folder change flushes both.
    EXPECT_EQ(engine->listsWritten(), 3);
    // A list starts with its remote folder, and the names below it are relative to that folder.
    // The two files of "/Docs" are shared out between the engines, one list each.
    EXPECT_EQ(readText(workingFolder() + "/File_0"), "/Docs\nb.txt");
    EXPECT_EQ(readText(workingFolder() + "/File_1"), "/Docs\na.txt");
    EXPECT_EQ(readText(workingFolder() + "/File_2"), "/Pics\nc.jpg");
    ASSERT_EQ(transfers().size(), 3);
    QStringList remotes;
    for (const auto &run : transfers())
        remotes << run.arguments.value(run.arguments.size() - 2);
    // Which engine's transfer is recorded first is not fixed, so the addresses are sorted before
    // they are compared.
    remotes.sort();
    // The third list goes to an engine that finished: a direct restart
    // names its folder without the closing "/".
    EXPECT_EQ(remotes.join(' ').toStdString(), "Alice@srv.example.com::halcove/Docs/ Alice@srv.example.com::halcove/Docs/ "
                                               "Alice@srv.example.com::halcove/Pics");
    // The path and the reason come from the link_stat line the failed process wrote, without its
    // trailing error number.
    EXPECT_TRUE(readText(owner.restoreSessionLog).contains("Error: /Docs/a.txt Reason: No such file or directory"))
        << readText(owner.restoreSessionLog).toStdString();
}

// An engine reports its process's end a moment after it (its errors read
// then). The other engine, ending meanwhile with no list left, waits for
// that report: the run does not end as a success before the failure is read.
TEST_F(OVRRunTest, TheRunWaitsForTheEndReportOfAFailedList)
{
    ZarnTiming slowReports;
    // Stretches the engine's scaled second to 500 ms, so that the 250 ms pause set below falls
    // within the wait for a report.
    slowReports.msPerSecond = 500;
    engine->setTiming(slowReports);
    const QString target = env.root() + "/restored";
    QDir().mkpath(target);
    // Engine two's process ends well after engine one's, and well before
    // engine one's end is reported.
    RsyncStandIn::Run failed = RsyncStandIn::Run::failing(23, RsyncStandIn::linkStatLine("/Docs/a.txt") +
                                                                  RsyncStandIn::errorLine("some files could not be transferred", 23));
    failed.pauseMs = 250;
    rsync.scriptEngine(2, {failed});
    rsync.scriptEngine(1, {quietRun()});
    restore({"/Docs/a.txt", "/Docs/b.txt"}, target);
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    // Each list was sent once: the failed file caused neither a retry nor the loss of the other
    // list.
    EXPECT_EQ(transfers().size(), 2);
    EXPECT_TRUE(readText(owner.restoreSessionLog).contains("Error: /Docs/a.txt Reason: No such file or directory"))
        << readText(owner.restoreSessionLog).toStdString();
}

TEST_F(OVRRunTest, StorageServiceRowsBecomeWholePathsBelowTheRoot)
{
    // With this flag the lists carry whole paths and the remote address stays at the module's
    // root. In the restore of a.txt and b.txt without it, the address holds the folder and the
    // lists hold bare names.
    User::sharedUser()->setZarnUser(true);
    const QString target = env.root() + "/restored";
    QDir().mkpath(target);
    rsync.script({quietRun()});
    restore({"/Docs/a.txt", "/Docs/b.txt"}, target);
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
    ASSERT_EQ(transfers().size(), 2);
    QStringList files;
    for (const auto &run : transfers()) {
        files += run.filesFrom;
        // The remote source is the last argument but one in a restore; in a backup the remote
        // address comes last.
        EXPECT_EQ(run.arguments.value(run.arguments.size() - 2), "Alice@srv.example.com::halcove//");
    }
    files.sort();
    EXPECT_EQ(files, (QStringList{"/Docs/a.txt", "/Docs/b.txt"}));
}

// Each case sends the same three files of 1 MB. A dry run takes place only with a known quota on
// an account that is not a business one.
TEST_F(OVRRunTest, TheQuotaTrimsABackupOnlyWhenKnown)
{
    const QStringList files = makeFiles(3, 1024 * 1024);
    struct Case {
        const char *name;
        bool business;
        std::optional<double> quota;
        bool dryRun;
        QString outcome;
        int sent;              // files of the list sent
        int dryRunExit = 0;
    };
    // With 2.0 MB for 3 MB one file has to go, so two are sent and the run ends as over quota.
    // With 2.6, rounding gives 3 against 3, and the list stays whole.
    const QList<Case> cases = {
        {"unknown quota", false, std::nullopt, false, "operationDidFinishSuccessfully", 3},
        {"business account", true, 1.0, false, "operationDidFinishSuccessfully", 3},
        {"fits", false, 10.0, true, "operationDidFinishSuccessfully", 3},
        // 3 MB against 2.6 rounded up: equal, nothing trimmed.
        {"rounded equality", false, 2.6, true, "operationDidFinishSuccessfully", 3},
        {"trimmed", false, 2.0, true, "operationDidFailWithOverQuota", 2},
        // What a dry run that failed wrote is part of a measure at best: the
        // list goes unmeasured, whole, and the service keeps the quota.
        {"dry runs that failed", false, 2.0, true, "operationDidFinishSuccessfully", 3, 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, since a quota set on the last one would otherwise still be
        // known in the next.
        newEngine();
        User::sharedUser()->setIsBusinessUser(c.business);
        if (c.quota)
            engine->setTotalAvailableQuota(*c.quota);
        owner.clear();
        rsync.clearReceived();
        rsync.script({quietRun()});
        // Both engines get a dry run script because each measures its own list. In the last case
        // both exit with 23.
        for (int engineNumber : {1, 2}) {
            RsyncStandIn::DryRun dryRun;
            dryRun.exitCode = c.dryRunExit;
            rsync.scriptDryRun(engineNumber, dryRun);
        }
        // Two lists (one file for engine one, two for engine two), each
        // measured by its own dry run as the listed files' bytes.
        backup(files, false);
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{c.outcome}) << owner.story().toStdString();
        EXPECT_EQ(!rsync.received(RsyncStandIn::Kind::DryRun).isEmpty(), c.dryRun);
        int sent = 0;
        for (const auto &run : transfers())
            sent += int(run.filesFrom.size());
        QStringList sentFiles;
        for (const auto &run : transfers())
            sentFiles << run.filesFrom;
        EXPECT_EQ(sent, c.sent) << sentFiles.join(' ').toStdString();
        if (c.outcome == "operationDidFailWithOverQuota") {
            EXPECT_EQ(owner.callsNamed("operationDidFailWithOverQuota").value(0).arguments.value(0), "Quota Exceeded");
        }
    }
}

TEST_F(OVRRunTest, ALinkInAQuotaFilesPlaceIsNeverFollowed)
{
    const QStringList files = makeFiles(1, 10);
    const QString victim = env.root() + "/victim.txt";
    writeBytes(victim, 0);
    // These are engine two's three quota files, the ones a backup of a single file uses. Each
    // place is taken by a link to the victim before the run.
    for (const char *kind : {"List", "Size", "IncList"})
        ASSERT_TRUE(QFile::link(victim, QStringLiteral("%1/ApplicationFilePathInteractiveBackup%2B.txt")
                                            .arg(rsync.quotaFolder(), kind)));
    // Without a known quota there would be no dry run, and the files would not be touched at all.
    engine->setTotalAvailableQuota(100);
    rsync.script({quietRun()});
    backup(files, false);
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
    // The victim was created empty, so a single byte written through one of the links would show.
    EXPECT_EQ(QFileInfo(victim).size(), 0);
    EXPECT_FALSE(QFileInfo(rsync.quotaFolder() + "/ApplicationFilePathInteractiveBackupSizeB.txt").isSymLink());
}

// The in-sync bytes shown are the run's own: a restore after a backup does
// not count the backup's files in sync.
TEST_F(OVRRunTest, EachRunShowsOnlyItsOwnBytesInSync)
{
    // A progress line needs a minimum length. The 8 characters of the time column become 40
    // blanks, which adds 32 without changing a value the test looks at.
    const auto padded = [](QString line) {
        // The remaining-time column takes the padding a progress line needs.
        return (line.replace("[00:00:01]", "[" + QString(40, ' ') + "]") + "\n").toUtf8();
    };
    makeFiles(1, 10);
    RsyncStandIn::Run backupRun = quietRun();
    backupRun.stdoutChunks = {padded("[0][4096][0][4096][0][100][1.0MB/s][00:00:01][SYNC][f][m][e][src/f0000.dat]")};
    rsync.script({backupRun});
    backup({source});
    waitForEnd();
    ASSERT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
    // Makes sure the backup did count its file in sync; otherwise the check on the restore would
    // prove nothing.
    ASSERT_EQ(engine->syncFileCount(), 1);

    // Only the records are cleared. The engine stays the same, because the test is about what it
    // might carry from one run into the next.
    owner.clear();
    rsync.clearReceived();
    RsyncStandIn::Run restoreRun = quietRun();
    // A restore line goes straight from the mode to the name, without the three columns a backup
    // line has between them.
    restoreRun.stdoutChunks = {padded("[0][1000][1000][1000][0][100][1.0MB/s][00:00:01][FULL][Docs/a.txt]")};
    rsync.script({restoreRun});
    const QString target = env.root() + "/restored";
    QDir().mkpath(target);
    restore({"/Docs/a.txt"}, target);
    waitForEnd();
    const auto reports = owner.callsNamed("operationDidReceiveData");
    ASSERT_FALSE(reports.isEmpty()) << owner.story().toStdString();
    // The restore's own 1000 bytes. With the backup's 4096 still counted in, the report would show
    // 5096.
    EXPECT_EQ(reports.last().arguments.value(0).toMap().value("cumulativetransfersize").toString(),
              HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(1000))));
}

// A selected folder of a legacy account is listed by a search; its files go
// out in lists of whole paths below the module, beside the selected files.
TEST_F(OVRRunTest, AFolderOfARestoreIsListedThenSent)
{
    // The row "sub/" ends in a slash and must not become an entry of a list, although "sub/b.txt"
    // below it does.
    restoreListed({QVariantMap{{"FileType", "Folder"}, {"FileName", "/Docs"}},
                   QVariantMap{{"FileType", "File"}, {"FileName", "/Pics/c.jpg"}, {"fileSize", 5}}},
                  searchRow("a.txt") + searchRow("sub/b.txt") + searchRow("sub/"));
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"}) << owner.story().toStdString();
    const auto searches = rsync.received(RsyncStandIn::Kind::Search);
    // One search covers the folder with everything below it; the "sub/" row does not start
    // another.
    ASSERT_EQ(searches.size(), 1);
    // The folder, below the module (the utility takes repeated "/" as one).
    const QString remote = searches.first().arguments.filter("::halcove").value(0);
    EXPECT_TRUE(remote.startsWith("Alice@srv.example.com::halcove/") && remote.endsWith("/Docs/")) << remote.toStdString();
    EXPECT_EQ(owner.callsNamed("operationDidFinishFileListGeneration").size(), 1);
    QStringList sent;
    for (const auto &run : transfers())
        sent += run.filesFrom;
    sent.sort();
    // The separately selected c.jpg is written as a whole path too, since it shares its lists with
    // the files of the listed folder.
    EXPECT_EQ(sent.join(' ').toStdString(), "/Docs/a.txt /Docs/sub/b.txt /Pics/c.jpg");
}


// The server chooses the names of a folder's rows: one that climbs out of
// the folder never reaches a list, and the run does not end as a success.
TEST_F(OVRRunTest, ARowClimbingOutOfItsFolderIsRefused)
{
    // Three of the five rows are refused. "sub/./x" is among them although it would stay inside
    // the folder: a "." step is refused just as ".." is.
    restoreListed({QVariantMap{{"FileType", "Folder"}, {"FileName", "/Docs"}}},
                  searchRow("a.txt") + searchRow("../../../etc/cron.d/evil") + searchRow("sub/./x") +
                      searchRow("sub/../../y") + searchRow("sub/b.txt"));
    // The two good files are still sent, yet the refused rows make the run end with an error.
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
    EXPECT_EQ(engine->failureFileCount(), 3);
    QStringList sent;
    for (const auto &run : transfers())
        sent += run.filesFrom;
    sent.sort();
    EXPECT_EQ(sent.join(' ').toStdString(), "/Docs/a.txt /Docs/sub/b.txt");
    const QString log = readText(owner.restoreSessionLog);
    // The log shows the refused name joined to its folder as it came, with the ".." steps left in,
    // so the user can see which row was meant.
    EXPECT_TRUE(log.contains("/Docs/../../../etc/cron.d/evil")) << log.toStdString();
    EXPECT_TRUE(log.contains("/Docs/sub/../../y")) << log.toStdString();
}

// The names the user ticks are the server's: one that is not one line never
// reaches a list, and the run does not end as a success.
TEST_F(OVRRunTest, TickedNamesThatAreNotOneLineAreRefused)
{
    // The NUL is built from a QChar, because in a plain C string literal it would end the text and
    // leave the breaker empty.
    const QList<QPair<const char *, QString>> breakers = {
        {"a line feed", "\n"}, {"a carriage return", "\r"}, {"a NUL", QString(QChar(0))}, {"an ESC", "\x1b"}};
    for (const auto &[name, text] : breakers) {
        SCOPED_TRACE(name);
        owner.clear();
        rsync.clearReceived();
        // A file and a folder carry the breaker, and a third entry is good and must still go out.
        restoreListed({QVariantMap{{"FileType", "File"}, {"FileName", "/Pics/x" + text + "/etc/passwd"}, {"fileSize", 5}},
                       QVariantMap{{"FileType", "Folder"}, {"FileName", "/Docs" + text + "/etc"}},
                       QVariantMap{{"FileType", "File"}, {"FileName", "/Pics/c.jpg"}, {"fileSize", 5}}},
                      QByteArray());
        EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFailWithError"}) << owner.story().toStdString();
        // The refused file and the refused folder. The same engine serves all four passes, so the
        // count has to start again with each run.
        EXPECT_EQ(engine->failureFileCount(), 2);
        // The only folder was refused, so nothing is left to search for.
        EXPECT_TRUE(rsync.received(RsyncStandIn::Kind::Search).isEmpty());
        QStringList sent;
        for (const auto &run : transfers())
            sent += run.filesFrom;
        // With no folder accepted, the file is sent by its bare name. Beside a listed folder it
        // would be "/Pics/c.jpg".
        EXPECT_EQ(sent, QStringList{"c.jpg"});
        const QString log = readText(owner.restoreSessionLog);
        // The breaking character is logged as "?", which keeps the name on one line of the log.
        EXPECT_TRUE(log.contains("/Pics/x?/etc/passwd")) << log.toStdString();
        EXPECT_FALSE(log.contains(QChar(0x1b))) << log.toStdString();
    }
}
