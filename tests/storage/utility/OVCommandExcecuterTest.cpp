/*
 * Tests OVCommandExcecuter, which runs the transfer utility as a child process, against
 * ZarnStandIn, which plays scripted outcomes and records the arguments of each start. A run goes
 * one of two ways: excecuteWithProcessID blocks and returns the output, while
 * performAsynchronousExecutionForWriteOutPutAt returns at once and later calls the delegate, so
 * its tests must turn the event loop. The cases follow argument passing, reruns after network
 * errors, stopping and pausing, chunk files, and the verdict held in UtilityRunEnd. Since a run
 * must end just once, several tests turn the loop again before they count callbacks.
 */
#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "storage/utility/OVCommandDelegate.h"
#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <unistd.h>

namespace {

// Delegate that records what the runner reports. finished counts the endings, so a test can tell
// one callback from two; out and err hold the latest reported run, while progress and chunkFiles
// add up.
class Owner : public QObject, public OVCommandDelegate {
public:
    void zarnTaskFinished(OVCommandExcecuter *runner) override
    {
        ++finished;
        out = runner->outStr();
        err = runner->errorStr();
    }
    void readOutPut(OVCommandExcecuter *) override { ++chunkFiles; }
    void updateProgressOfEngine(const QString &text, OVCommandExcecuter *) override { progress << text; }
    QString errorFilePath() override { return errorPath; }
    QString outFilePath() override { return outPath; }

    int finished = 0;
    int chunkFiles = 0;
    QString out;
    QString err;
    QStringList progress;
    // Both paths stay null unless a test names files for the thumbnail run.
    QString errorPath;
    QString outPath;
};

class OVCommandExcecuterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points temporary files at the test's own folder, which is where privateFolderEntries
        // looks for leftover argument files.
        qputenv("TMPDIR", QFile::encodeName(env.root()));
        User *user = User::sharedUser();
        user->setUserName("alice");
        user->setEncodedPwd("PWDENC");
        user->setEncodedPvtKey("KEYENC");
        // Server name and numeric address differ, so the arguments of a rerun show which of the
        // two was used.
        user->setZarnServerIP("srv.example.com");
        user->setServerIP("10.1.2.3");
        user->setPort("--port=6000");
        runner.setCommandString(HCLocalizedString("ExecuterPathZarn"));
        runner.setDelegate(&owner);
    }
    void TearDown() override { qunsetenv("TMPDIR"); }

    // A listing command as the controllers build it: it carries the password.
    QStringList listingArguments()
    {
        // The list ends with the port option and then the remote address, which contains the
        // server name; the rerun tests count from the end to find them.
        return OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            10, false, QVariantMap{{"filepath", "Docs"}}, true);
    }

    QStringList privateFolderEntries() const
    {
        // A folder that does not exist also gives an empty list, so callers need not care whether
        // the run made one.
        return QDir(env.root() + QStringLiteral("/orvane-%1").arg(::getuid())).entryList(QDir::Files);
    }

    // Prints "begun", works for a while and prints "done": "done" in the
    // output means the stand-in finished its work, so a stop was lost.
    static ZarnStandIn::Run slowRun(int pauseMs = 1500)
    {
        ZarnStandIn::Run run = ZarnStandIn::Run::printing({"begun\n", "done\n"});
        run.pauseMs = pauseMs;
        return run;
    }

    // The state letter of a process in /proc ("T" when suspended).
    static QByteArray processState(qint32 pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray text = file.readAll();
        // The command name stands in parentheses and may itself hold blanks or brackets, so the
        // search is for the last one. In "123 (sh) T 1" it is at 7, and the state letter two
        // places on, at 9.
        return text.mid(text.lastIndexOf(')') + 2, 1);
    }

    // Runs a short command to its end: the earlier run had no ending of its
    // own left to deliver if the count then goes up by exactly one.
    void expectNoSecondEnding()
    {
        const int before = owner.finished;
        zarn.script({ZarnStandIn::Run::printing({"next\n"})});
        runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
        ASSERT_TRUE(waitForCondition([&] { return owner.finished > before; }));
        EXPECT_EQ(owner.out, "next\n");
        // An ending left over from the earlier run would make this before + 2.
        EXPECT_EQ(owner.finished, before + 1);
    }

    // The order counts: zarn is built from env, and runner, declared last, is destroyed first,
    // while its delegate still exists.
    TestEnvironment env;
    ZarnStandIn zarn{env};
    Owner owner;
    OVCommandExcecuter runner;
};

TEST_F(OVCommandExcecuterTest, PlainCommandGoesAsAnArgumentVector)
{
    zarn.script({ZarnStandIn::Run::printing({"<a fname=\"x\" />\n"})});
    // The blank in "a b" would split it in two if a shell took part.
    runner.setCommandArguments({"--db-type", "a b", "--port=6000"});
    QString error = "untouched";
    qint32 pid = 0;
    EXPECT_EQ(runner.excecuteWithProcessID(&error, &pid), "<a fname=\"x\" />\n");
    // A run without error text leaves the caller's string as it was.
    EXPECT_EQ(error, "untouched");
    EXPECT_GT(pid, 0);
    ASSERT_EQ(zarn.received().size(), 1);
    EXPECT_EQ(zarn.received().at(0).arguments, (QStringList{"--db-type", "a b", "--port=6000"}));
}

TEST_F(OVCommandExcecuterTest, SecretsTravelInAPrivateArgumentFileRemovedAfterTheRun)
{
    zarn.script({ZarnStandIn::Run::printing({"ok\n"})});
    const QStringList arguments = listingArguments();
    runner.setCommandArguments(arguments);
    QString error;
    runner.excecuteWithProcessID(&error, nullptr);
    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().at(0);
    // The command line shows just the command string and the path of the argument file; the real
    // list is inside that file.
    EXPECT_EQ(run.arguments.size(), 2);
    EXPECT_EQ(run.arguments.at(0), runner.commandString());
    EXPECT_TRUE(run.arguments.at(1).startsWith("--utf8-cmd="));
    EXPECT_FALSE(run.arguments.join(' ').contains("PWDENC"));
    EXPECT_EQ(run.effectiveArguments(), arguments);
    EXPECT_EQ(run.argumentFileMode, 0600);
    EXPECT_TRUE(run.argumentFile.startsWith(env.root()));
    EXPECT_FALSE(QFile::exists(run.argumentFile));
    EXPECT_TRUE(privateFolderEntries().isEmpty());
}

TEST_F(OVCommandExcecuterTest, SynchronousLookupFailureRerunsWithTheServerAddress)
{
    // Two lookup failures, the second in capitals, then success. The first rerun swaps the server
    // name for the numeric address, and the second has nothing left to swap and repeats the same
    // list.
    zarn.script({ZarnStandIn::Run::failing("ovzarn: getaddrinfo srv.example.com failed\n"),
                 ZarnStandIn::Run::failing("ovzarn: GETADDRINFO failed\n"), ZarnStandIn::Run::printing({"done\n"})});
    runner.setCommandArguments(listingArguments());
    QString error = "before";
    EXPECT_EQ(runner.excecuteWithProcessID(&error, nullptr), "done\n");
    // Neither the text of the failed runs nor the caller's own "before" is left once a rerun
    // succeeds.
    EXPECT_TRUE(error.isNull());
    const auto runs = zarn.received();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].effectiveArguments().last(), "alice@srv.example.com::home/Docs");
    EXPECT_EQ(runs[1].effectiveArguments().last(), "alice@10.1.2.3::home/Docs");
    EXPECT_EQ(runs[2].effectiveArguments(), runs[1].effectiveArguments());
    EXPECT_EQ(runner.retryCount(), 2);
    EXPECT_TRUE(privateFolderEntries().isEmpty());
}

TEST_F(OVCommandExcecuterTest, SynchronousTimeoutsStopAfterFourRuns)
{
    // A single scripted run is replayed for every start, so each attempt times out: one run and
    // three reruns.
    zarn.script({ZarnStandIn::Run::failing("Operation timed out\n")});
    runner.setCommandArguments(listingArguments());
    QString error;
    runner.excecuteWithProcessID(&error, nullptr);
    EXPECT_EQ(error, "Operation timed out\n");
    const auto runs = zarn.received();
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].effectiveArguments().at(runs[0].effectiveArguments().size() - 2), "--port=6000");
    // The first rerun moves from port 6000 to 4437; the later ones keep that list.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(runs[i].effectiveArguments(), runs[1].effectiveArguments());
    EXPECT_EQ(runs[1].effectiveArguments().at(runs[1].effectiveArguments().size() - 2), "--port=4437");

    // A fresh command gets its own three reruns.
    zarn.clearReceived();
    runner.setCommandArguments(listingArguments());
    runner.excecuteWithProcessID(&error, nullptr);
    EXPECT_EQ(zarn.received().size(), 4);
}

TEST_F(OVCommandExcecuterTest, OwnerArgumentFileIsRewrittenForEveryRerun)
{
    const QString file = env.root() + "/owner-args.txt";
    runner.setIsUtf8Commnd(true);
    // The last entry here is not an argument but the path of the file the owner wants the
    // arguments in.
    runner.setCommandArguments(listingArguments() + QStringList{file});
    zarn.script({ZarnStandIn::Run::failing("ovzarn: getaddrinfo\n"), ZarnStandIn::Run::printing({"x\n"})});
    QString error;
    runner.excecuteWithProcessID(&error, nullptr);
    const auto runs = zarn.received();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].argumentFile, file);
    EXPECT_TRUE(runs[0].argumentFileContent.endsWith("alice@srv.example.com::home/Docs"));
    // The changed address exists only inside the file, so a rerun that reused the old content
    // would ask for the same server name again.
    EXPECT_TRUE(runs[1].argumentFileContent.endsWith("alice@10.1.2.3::home/Docs"));
    EXPECT_FALSE(QFile::exists(file));

    // The asynchronous run does the same.
    zarn.clearReceived();
    zarn.script({ZarnStandIn::Run::failing("Network is down\n"), ZarnStandIn::Run::printing({"x\n"})});
    runner.setCommandArguments(listingArguments() + QStringList{file});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    // The blocking run above made no callback, so the count starts at zero.
    ASSERT_TRUE(waitForCondition([&] { return owner.finished == 1; }));
    ASSERT_EQ(zarn.received().size(), 2);
    EXPECT_TRUE(zarn.received()[1].argumentFileContent.contains("--port=4437"));
}

TEST_F(OVCommandExcecuterTest, AsynchronousRunWholeLinesAcrossChunksAndRerunsOnSplitErrors)
{
    // This letter takes two bytes in UTF-8. The chunks below cut between them, so decoding each
    // chunk by itself would spoil it.
    const QByteArray e = QStringLiteral("\u00e9").toUtf8();
    ZarnStandIn::Run first;
    // The error text that asks for a rerun arrives in two pieces.
    first.stderrChunks = {"ovzarn: getad", "drinfo failed\n"};
    ZarnStandIn::Run second;
    second.stdoutChunks = {"<i fname=\"caf" + e.left(1), e.mid(1) + "\" />\n<i fname=\"b\"", " />"};
    second.stderrChunks = {"warn", "ing"};
    zarn.script({first, second});
    runner.setCommandArguments(listingArguments());
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::FolderListing, QString());
    EXPECT_TRUE(runner.isRunning());
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.finished, 1);
    EXPECT_EQ(zarn.received().size(), 2);
    EXPECT_EQ(owner.out, QStringLiteral("<i fname=\"caf\u00e9\" />\n<i fname=\"b\" />"));
    // Only the second run's text, joined from its two pieces; the first run's error is dropped.
    EXPECT_EQ(owner.err, "warning");
    EXPECT_FALSE(runner.isRunning());
    EXPECT_TRUE(privateFolderEntries().isEmpty());
}

TEST_F(OVCommandExcecuterTest, AsynchronousNetworkFailuresEndAfterFourRunsWithOneCallback)
{
    zarn.script({ZarnStandIn::Run::failing("io timeout after 30 seconds\n")});
    runner.setCommandArguments(listingArguments());
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    // Gives a second callback time to arrive; without it the count of one would prove little.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(owner.finished, 1);
    EXPECT_EQ(zarn.received().size(), 4);
    EXPECT_EQ(owner.err, "io timeout after 30 seconds\n");
}

TEST_F(OVCommandExcecuterTest, HangingRunIsStoppedAndReportedOnce)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    runner.setCommandArguments({"--get-quota"});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    // Waits until the child has recorded its start, so that the pause and the stop meet a running
    // process.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    const QString stat = QStringLiteral("/proc/%1/stat").arg(runner.processId());
    auto state = [&] {
        QFile file(stat);
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1);
    };
    runner.pause(true);
    EXPECT_TRUE(waitForCondition([&] { return state() == "T"; }));
    runner.pause(false);
    EXPECT_TRUE(waitForCondition([&] { return state() != "T"; }));
    runner.pause(true);
    // A suspended child is still stopped for good.
    runner.stopProcess();
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(owner.finished, 1);
    // An ending the caller asked for counts neither as a crash nor as an error.
    EXPECT_FALSE(runner.didCrash());
    EXPECT_EQ(owner.err, "");
    EXPECT_EQ(zarn.received().size(), 1);
    // Nothing is signalled once the child is gone, and nothing is kept for
    // the next run.
    runner.stopProcess();
    runner.pause(true);
    EXPECT_FALSE(runner.isRunning());
    zarn.script({ZarnStandIn::Run::printing({"next\n"})});
    // Had the late pause been remembered, this child would be suspended and the second ending
    // would not come.
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    ASSERT_TRUE(waitForCondition([&] { return owner.finished == 2; }));
    EXPECT_EQ(owner.out, "next\n");
}

TEST_F(OVCommandExcecuterTest, StopFromAnotherThreadEndsASynchronousRun)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    runner.setCommandArguments({"--get-quota"});
    // The blocking call holds the test's own thread and the child does not end by itself, so the
    // stop must come from a second thread.
    std::thread stopper([&] {
        waitForCondition([&] { return zarn.received().size() == 1; }, 5000);
        runner.stopProcess();
    });
    QString error;
    runner.excecuteWithProcessID(&error, nullptr);
    // The thread uses locals by reference, and destroying a std::thread that has not been joined
    // ends the program.
    stopper.join();
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(zarn.received().size(), 1);
}

TEST_F(OVCommandExcecuterTest, StopInTheSameTurnAsTheStartEndsTheRunOnce)
{
    // Qt reports the child as starting until the next turn of the loop: the
    // stop comes before that.
    const struct {
        const char *name;
        // Called in the same turn as the start. The last two cases check orders: a resume must not
        // take back a stop, and a pause must not hold one up.
        std::function<void(OVCommandExcecuter &)> calls;
    } cases[] = {
        {"stop", [](OVCommandExcecuter &r) { r.stopProcess(); }},
        {"stop for restore", [](OVCommandExcecuter &r) { r.stopProcessForRestore(); }},
        {"resume after the stop", [](OVCommandExcecuter &r) { r.stopProcess(); r.pause(false); }},
        {"pause then stop", [](OVCommandExcecuter &r) { r.pause(true); r.stopProcess(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        owner.finished = 0;
        zarn.script({slowRun()});
        runner.setCommandArguments({"--get-quota"});
        runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
        c.calls(runner);
        ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
        EXPECT_FALSE(owner.out.contains("done"));
        EXPECT_EQ(owner.err, "");
        EXPECT_FALSE(runner.didCrash());
        EXPECT_FALSE(runner.didFail());
        EXPECT_FALSE(runner.isRunning());
        // The entry in /proc stays until an ended child has been waited for, so its absence shows
        // that no zombie is left.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(runner.processId())));
        expectNoSecondEnding();
    }
}

TEST_F(OVCommandExcecuterTest, PauseRightAfterTheStartSuspendsTheChildOnceItRuns)
{
    zarn.script({slowRun(300)});
    runner.setCommandArguments({"--get-quota"});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    // Asked for before the child is reported as running, so the runner has to keep the request and
    // carry it out later.
    runner.pause(true);
    const qint32 pid = runner.processId();
    ASSERT_TRUE(waitForCondition([&] { return processState(pid) == "T"; }, 4000));
    EXPECT_EQ(owner.finished, 0);
    runner.pause(false);
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    // Suspending only delays the output; both pieces are there after the resume.
    EXPECT_EQ(owner.out, "begun\ndone\n");
    expectNoSecondEnding();
}

TEST_F(OVCommandExcecuterTest, StopFromAnotherThreadWhileASynchronousRunStarts)
{
    zarn.script({slowRun()});
    runner.setCommandArguments({"--get-quota"});
    // The runner's thread waits for the child to start; the stop comes from
    // another thread before that wait is over.
    QObject::connect(&runner, &OVCommandExcecuter::childLaunched, &runner, [&] {
        // The direct connection runs this inside the blocking call, and join holds the runner's
        // thread until stopProcess returns. stopProcess must therefore not wait for that thread,
        // or both would stand still.
        std::thread stopper([&] { runner.stopProcess(); });
        stopper.join();
    }, Qt::DirectConnection);
    QString error = "untouched";
    const QString output = runner.excecuteWithProcessID(&error, nullptr);
    EXPECT_FALSE(output.contains("done"));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(runner.didCrash());
    EXPECT_FALSE(runner.isRunning());
    EXPECT_LE(zarn.received().size(), 1);
}

TEST_F(OVCommandExcecuterTest, CrashAfterANetworkErrorIsNotRerun)
{
    // The error text alone would ask for a rerun; the crash has to win.
    ZarnStandIn::Run crash = ZarnStandIn::Run::crashing();
    crash.stderrChunks = {"Network is down\n"};
    const struct {
        const char *name;
        // Each way returns the error text it ends with, so one set of checks serves both.
        std::function<QString(OVCommandExcecuter &)> run;
    } paths[] = {
        {"synchronous",
         [](OVCommandExcecuter &r) {
             QString error;
             r.excecuteWithProcessID(&error, nullptr);
             return error;
         }},
        {"asynchronous",
         [this](OVCommandExcecuter &r) {
             owner.finished = 0;
             r.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
             waitForCondition([&] { return owner.finished > 0; });
             return owner.err;
         }},
    };
    for (const auto &path : paths) {
        SCOPED_TRACE(path.name);
        zarn.clearReceived();
        zarn.script({crash, ZarnStandIn::Run::printing({"rerun\n"})});
        runner.setCommandArguments({"--get-quota"});
        const QString error = path.run(runner);
        // The child's own words come first, and the runner's note on the crash follows.
        EXPECT_TRUE(error.startsWith("Network is down\n"));
        EXPECT_TRUE(error.contains("terminated abnormally"));
        EXPECT_TRUE(runner.didCrash());
        EXPECT_TRUE(runner.didFail());
        EXPECT_EQ(zarn.received().size(), 1);
    }
}

TEST_F(OVCommandExcecuterTest, ChunkFileThatCannotBeWrittenFailsTheRunAndKeepsTheOutput)
{
    const QByteArray line = "<item fname=\"" + QByteArray(80, 'n') + "\" />\n";
    QByteArray all;
    // Twice the threshold makes sure that a chunk file falls due.
    while (all.size() < 2 * OVCommandExcecuter::kChunkFileThreshold)
        all += line;
    ZarnStandIn::Run run = ZarnStandIn::Run::printing({all.left(all.size() / 2), all.mid(all.size() / 2)});
    run.pauseMs = 2;
    zarn.script({run});
    // The folder cannot be made: a file stands where its parent should be.
    QFile blocker(env.root() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    runner.setCommandArguments({"--search"});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::Search, env.root() + "/blocker/chunks");
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    // A write that failed is not announced through readOutPut, and the text meant for the file
    // stays in outStr, as the last check on the output shows.
    EXPECT_EQ(owner.chunkFiles, 0);
    EXPECT_TRUE(runner.didFail());
    EXPECT_FALSE(runner.didCrash());
    EXPECT_TRUE(owner.err.startsWith("Could not write the transfer utility's output into"));
    EXPECT_EQ(owner.out, QString::fromUtf8(all));
    expectNoSecondEnding();
}

TEST_F(OVCommandExcecuterTest, CrashIsReportedOnceAsAFailure)
{
    zarn.script({ZarnStandIn::Run::crashing()});
    runner.setCommandArguments({"--get-quota"});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(owner.finished, 1);
    EXPECT_TRUE(runner.didCrash());
    EXPECT_FALSE(owner.err.isEmpty());
    EXPECT_EQ(zarn.received().size(), 1);
}

TEST_F(OVCommandExcecuterTest, MissingUtilityEndsOnceWithAnError)
{
    runner.setCommandString(env.root() + "/no-such-utility");
    runner.setCommandArguments({"--get-quota"});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(owner.finished, 1);
    EXPECT_TRUE(owner.err.contains("Could not start"));
    QString error;
    // The blocking way reports the same failure through its error string and returns no output.
    EXPECT_EQ(runner.excecuteWithProcessID(&error, nullptr), "");
    EXPECT_TRUE(error.contains("Could not start"));
}

TEST_F(OVCommandExcecuterTest, LineBreakInAnArgumentIsRefused)
{
    // The argument file holds one argument a line: a search key or path
    // with any of these would add lines of its own.
    const QStringList breakers{"bad\nline", "bad\rline", QStringLiteral("bad") + QChar(0) + "line", "bad\x1b[2Jline"};
    for (const QString &bad : breakers) {
        SCOPED_TRACE(QString(bad).toHtmlEscaped().toStdString());
        owner.finished = 0;
        owner.err.clear();
        // listingArguments carries the password, so the list goes by way of the argument file,
        // where the bad entry matters.
        runner.setCommandArguments(listingArguments() + QStringList{bad});
        QString error;
        runner.excecuteWithProcessID(&error, nullptr);
        EXPECT_TRUE(error.contains("line break"));
        // Refused before any child is started.
        EXPECT_TRUE(zarn.received().isEmpty());
        runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
        // The refusal comes in a later turn of the loop, so an owner is not called back from
        // inside its own start call.
        EXPECT_EQ(owner.finished, 0);
        ASSERT_TRUE(waitForCondition([&] { return owner.finished == 1; }));
        EXPECT_TRUE(owner.err.contains("line break"));
    }
}

TEST_F(OVCommandExcecuterTest, SearchOutputIsCutIntoChunkFilesOfWholeLines)
{
    QByteArray line = "<item fname=\"" + QByteArray(80, 'n') + "\" />\n";
    QList<QByteArray> chunks;
    QByteArray all;
    // Reads of at most a pipe's capacity: 300,000 characters make at least two files.
    for (int i = 0; i < 30; ++i) {
        QByteArray chunk;
        // A line has 98 bytes, so 103 lines make 10,094. The cut at 9999 falls three bytes into
        // the last of them, and 30 rounds give 302,820 bytes.
        while (chunk.size() < 10000)
            chunk += line;
        chunks << chunk.left(9999) << chunk.mid(9999);
        all += chunk;
    }
    chunks << "<item fname=\"last\" />";
    all += "<item fname=\"last\" />";
    ZarnStandIn::Run run = ZarnStandIn::Run::printing(chunks);
    run.pauseMs = 2;
    zarn.script({run});
    const QString folder = env.root() + "/chunks";
    runner.setCommandArguments({"--search"});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::Search, folder);
    ASSERT_TRUE(waitForCondition([&] { return owner.finished > 0; }));
    EXPECT_GE(owner.chunkFiles, 2);
    QString joined;
    // Sorting by name has to give the order of writing, or the joined text below would not match.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), owner.chunkFiles);
    for (const QString &name : files) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // A cut inside a line would show as a shorter piece, and a line break at the end of a file
        // as an empty one.
        for (const QString &piece : text.split('\n'))
            EXPECT_EQ(piece, QString::fromUtf8(line).trimmed());
        joined += text + "\n";
    }
    // What follows the last file, with the final line that has no break, is left in outStr.
    EXPECT_EQ(joined + owner.out, QString::fromUtf8(all));
}

TEST_F(OVCommandExcecuterTest, SynchronousProgressAndFileReportingRun)
{
    zarn.script({ZarnStandIn::Run::printing({"a\nb", "\n"})});
    runner.shouldShowprogress(true);
    runner.setCommandArguments({"-v"});
    QString error;
    EXPECT_EQ(runner.excecuteWithProcessID(&error, nullptr), "a\nb\n");
    // Compared as joined text, because how it is cut into progress calls does not matter.
    EXPECT_EQ(owner.progress.join(QString()), "a\nb\n");

    owner.errorPath = env.root() + "/thumb-err.txt";
    owner.outPath = env.root() + "/thumb-out.txt";
    ZarnStandIn::Run thumb;
    thumb.errFileChunks = {"quota exceeded"};
    thumb.outFileChunks = {"done"};
    zarn.script({thumb});
    // The same two paths go to the utility as options and to the runner through the owner's
    // errorFilePath and outFilePath, so both sides must name the same files.
    runner.setCommandArguments({"--o=" + owner.outPath, "--e=" + owner.errorPath});
    runner.executeThumbnailBackup(&error);
    EXPECT_EQ(error, "quota exceeded");
    EXPECT_FALSE(QFile::exists(owner.errorPath));
    EXPECT_FALSE(QFile::exists(owner.outPath));
}

TEST(OVCommandExcecuterRetry, AdaptsTheListForTheNextRun)
{
    User *user = User::sharedUser();
    user->setZarnServerIP("srv.example.com");
    user->setServerIP("10.1.2.3");
    user->setPort("--port=6000");
    // The failure decides what changes: an unreachable network swaps the port for 4437, while a
    // failed lookup swaps the server name for the numeric address and keeps the port.
    const QStringList list{"--encode", "--port=6000", "alice@srv.example.com::home/x"};
    EXPECT_EQ(OVCommandExcecuter::argumentsForRetry(list, false, "Network is unreachable"),
              (QStringList{"--encode", "--port=4437", "alice@srv.example.com::home/x"}));
    EXPECT_EQ(OVCommandExcecuter::argumentsForRetry(list, false, "ovzarn: getaddrinfo"),
              (QStringList{"--encode", "--port=6000", "alice@10.1.2.3::home/x"}));
    // The server name outside the remote address.
    EXPECT_EQ(OVCommandExcecuter::argumentsForRetry({"--server=srv.example.com", "--port=6000", "tail", "/args"}, true,
                                                    "ovzarn: getaddrinfo"),
              (QStringList{"--server=10.1.2.3", "--port=6000", "tail", "/args"}));
    // The port found elsewhere in the list.
    EXPECT_EQ(OVCommandExcecuter::argumentsForRetry({"x --port=6000", "a", "b"}, false, "Network is down"),
              (QStringList{"--port=4437", "a", "b"}));
    // Without a port there is nothing to swap, and the list comes back as it was.
    EXPECT_EQ(OVCommandExcecuter::argumentsForRetry({"a", "b"}, false, "Network is down"), (QStringList{"a", "b"}));
    EXPECT_TRUE(OVCommandExcecuter::isNetworkError("x NETWORK IS UNREACHABLE y"));
    EXPECT_FALSE(OVCommandExcecuter::isNetworkError("Permission denied"));
}

} // namespace

namespace {

// The one verdict on a run, the same from both kinds of run: how the child
// ended decides it before anything its output says.
TEST_F(OVCommandExcecuterTest, EveryRunEndsWithOneVerdict)
{
    using Kind = UtilityRunEnd::Kind;
    // Takes the run by value, so a factory's result can be changed in place within the table.
    const auto with = [](ZarnStandIn::Run run, auto change) {
        change(run);
        return run;
    };
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        Kind kind;
        QString cause;
    };
    // Text on standard error alone is no failure. A crash outranks good rows, and so does a
    // failure status: 4 without words gets the standard message, 2 with words keeps them. With
    // status 0 an error line decides, but only as a line of its own; the same words inside an
    // fname are data.
    const QList<Case> cases = {
        {"rows", ZarnStandIn::Run::printing({"<a fname=\"x\" />\n"}), Kind::Succeeded, QString()},
        {"a warning on standard error",
         with(ZarnStandIn::Run::printing({"<a fname=\"x\" />\n"}), [](auto &r) { r.stderrChunks = {"slow link\n"}; }),
         Kind::Succeeded, QString()},
        {"rows then a crash", with(ZarnStandIn::Run::printing({"<a fname=\"x\" />\n"}), [](auto &r) { r.crash = true; }),
         Kind::Crashed, QStringLiteral("Transfer utility terminated abnormally\n")},
        {"rows and a failure status", ZarnStandIn::Run::printing({"<a fname=\"x\" />\n"}, 4), Kind::FailureStatus,
         UtilityRunEnd::kFailureStatusMessage.arg(4)},
        {"a failure status with its words", ZarnStandIn::Run::failing("quota service unavailable\n", 2),
         Kind::FailureStatus, QStringLiteral("quota service unavailable\n")},
        {"an error line on standard output only, status 0",
         ZarnStandIn::Run::printing({"<a fname=\"x\" />\n", "  ovzarn ERROR: denied\n"}), Kind::ErrorLine,
         QStringLiteral("ovzarn ERROR: denied")},
        {"an error line on standard error, status 0", ZarnStandIn::Run::failing("@ERROR: auth failed\n", 0),
         Kind::ErrorLine, QStringLiteral("@ERROR: auth failed\n")},
        {"a record that names an error", ZarnStandIn::Run::printing({"<a fname=\"ovzarn error: x\" />\n"}),
         Kind::Succeeded, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zarn.script({c.run});
        runner.setCommandArguments({"--db-type"});
        const int before = owner.finished;
        runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
        ASSERT_TRUE(waitForCondition([&] { return owner.finished > before; }));
        EXPECT_EQ(runner.runEnd().kind(), c.kind) << runner.runEnd().kindText().toStdString();
        EXPECT_EQ(runner.runEnd().cause(), c.cause);
        // Success is the one sound verdict; the others in the table all name a cause.
        EXPECT_EQ(runner.runEnd().isSound(), c.kind == Kind::Succeeded);

        // The blocking run judges the same child the same way.
        QString error;
        runner.excecuteWithProcessID(&error, nullptr);
        EXPECT_EQ(runner.runEnd().kind(), c.kind);
        EXPECT_EQ(runner.runEnd().cause(), c.cause);
    }
}

TEST_F(OVCommandExcecuterTest, AStoppedOrUnstartedRunIsJudgedSo)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    // The child must be running before the stop, so that this is a cancelled run and not one that
    // never started.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    runner.stopProcess();
    ASSERT_TRUE(waitForCondition([&] { return owner.finished == 1; }));
    EXPECT_EQ(runner.runEnd().kind(), UtilityRunEnd::Kind::Cancelled);

    runner.setCommandString(env.root() + QStringLiteral("/no-such-utility"));
    runner.performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::General, QString());
    ASSERT_TRUE(waitForCondition([&] { return owner.finished == 2; }));
    // The new run replaces the verdict; nothing of the cancelled one remains.
    EXPECT_EQ(runner.runEnd().kind(), UtilityRunEnd::Kind::NotRun);
    EXPECT_TRUE(runner.runEnd().cause().startsWith(QStringLiteral("Could not start the transfer utility")));
}

TEST(UtilityRunEnd, ErrorLinesAreTheUtilitysOwnGivingUp)
{
    // The words count at the start of a line, after blanks and in either case. Within a record, or
    // as part of a longer word such as IOERROR, they do not.
    const std::pair<const char *, bool> lines[] = {
        {"ovzarn error: some files could not be transferred", true},
        {"  ovzarn ERROR: password mismatch", true},
        {"@ERROR: protocol version mismatch", true},
        {"ERROR: quota service unavailable", true},
        {"Error: busy", true},
        {"rsync error: timeout (code 30)", true},
        {"<item fname=\"ovzarn error: a\" />", false},
        {"IOERROR [/Mac/x] Reason: No such file or directory", false},
        {"the account is under maintenance", false},
        {"", false},
    };
    for (const auto &[line, isError] : lines)
        EXPECT_EQ(UtilityRunEnd::isErrorLine(QString::fromUtf8(line)), isError) << line;
    // Skips lines that hold only blanks and trims the one it returns.
    EXPECT_EQ(UtilityRunEnd::firstLineOf(QStringLiteral("\n  \n first \nsecond")), QStringLiteral("first"));
    EXPECT_TRUE(UtilityRunEnd::firstLineOf(QStringLiteral(" \n")).isEmpty());
}

} // namespace
