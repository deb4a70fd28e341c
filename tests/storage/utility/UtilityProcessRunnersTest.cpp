#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "storage/utility/OVRProcessLib.h"
#include "storage/utility/OVRProcessLibController.h"
#include "storage/utility/OrvaneProcessLib.h"
#include "storage/utility/OrvaneProcessLibController.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Appends like a program still writing its file, so that the runner's read position is put to the
// test: a later read must go on where the last one ended.
void append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

// Keeps each piece of text as its own list entry, so that a test can check where the runner cut
// the text and not just the joined result.
struct EngineController : OrvaneProcessLibController {
    void updateProgressOfEngine(const QString &text, OrvaneProcessLib *) override { output << text; }
    void getErrorOfEngine(const QString &text, OrvaneProcessLib *) override { errors << text; }
    void processFinishedOfEngine(OrvaneProcessLib *) override { ++finished; }
    QStringList output;
    QStringList errors;
    int finished = 0;
};

struct RsyncController : OVRProcessLibController {
    void updateProgressOfEngine(const QString &text, OVRProcessLib *) override { output << text; }
    void getErrorOfEngine(const QString &text, OVRProcessLib *) override { errors << text; }
    void processFinishedOfEngine(OVRProcessLib *) override { ++finished; }
    QStringList output;
    QStringList errors;
    int finished = 0;
};

class EngineRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Argument files go to the private folder under the test root.
        qputenv("TMPDIR", QFile::encodeName(env.root()));
        outPath = env.root() + "/out.txt";
        errPath = env.root() + "/err.txt";
        runner.setOutDataText(outPath);
        runner.setErrorDataText(errPath);
        runner.setIntervalsMs(40, 40);
    }
    void TearDown() override { qunsetenv("TMPDIR"); }
    TestEnvironment env;
    EngineController controller;
    OrvaneProcessLib runner{&controller};
    QString outPath;
    QString errPath;
};

TEST_F(EngineRunner, EachReadSendsOnlyWholeLines)
{
    runner.readData(); // no files yet
    EXPECT_TRUE(controller.output.isEmpty());
    append(outPath, "a\nb");
    runner.readData();
    append(outPath, "c\n");
    runner.readData();
    append(outPath, "ab");
    runner.readData();
    append(outPath, "c\nx\n\ny\n");
    runner.readData();
    // Read by read: "a\nb" sends "a\n" and keeps "b"; "c\n" completes "bc\n"; "ab" sends nothing,
    // not even an empty piece; the last bytes complete "abc" and send four lines as one piece.
    EXPECT_EQ(controller.output, (QStringList{"a\n", "bc\n", "abc\nx\n\ny\n"}));
}

TEST_F(EngineRunner, SplitCharactersAndGrowingErrorsArriveWholeAndOnce)
{
    const QByteArray e = QStringLiteral("\u00e9\n").toUtf8();
    append(outPath, e.left(1));
    runner.readData();
    append(outPath, e.mid(1));
    runner.readData();
    EXPECT_EQ(controller.output, (QStringList{QStringLiteral("\u00e9\n")}));

    append(errPath, "first ");
    runner.readData();
    append(errPath, "error\nsecond\n");
    runner.readData();
    // A read with no new bytes must not send the errors again.
    runner.readData();
    EXPECT_EQ(controller.errors, (QStringList{"first error\nsecond\n"}));
}

TEST_F(EngineRunner, RunDeliversTheLastLineDeletesBothFilesAndFinishesOnce)
{
    ZarnStandIn zarn(env);
    ZarnStandIn::Run run;
    // The chunks break inside "[10]" and the last line has no newline, so the runner must join the
    // halves and still deliver the end, with a newline added, when the run is over.
    run.outFileChunks = {"[0][10]\n[1", "0][20]"};
    run.errFileChunks = {"warn\n"};
    run.pauseMs = 60;
    zarn.script({run});
    // The reindex command carries the password: it goes through an argument file.
    runner.setArguments({ZarnStandIn::executablePath(), "--troveldb-recreate", "--password-file=SECRET", "--o=" + outPath,
                         "--e=" + errPath});
    runner.startProcess();
    EXPECT_TRUE(runner.isRunning());
    ASSERT_TRUE(waitForCondition([&] { return controller.finished > 0; }));
    // Lets events already queued run, so that a second finish call would show up in the count.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(controller.finished, 1);
    EXPECT_EQ(controller.output.join(QString()), "[0][10]\n[10][20]\n");
    EXPECT_EQ(controller.errors, (QStringList{"warn\n"}));
    EXPECT_FALSE(QFile::exists(outPath));
    EXPECT_FALSE(QFile::exists(errPath));
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(runner.terminationStatus(), 0);
    ASSERT_EQ(zarn.received().size(), 1);
    // The command line the child was started with must not show the password; the effective
    // arguments, which include those from the argument file, must.
    EXPECT_FALSE(zarn.received().at(0).arguments.join(' ').contains("SECRET"));
    EXPECT_TRUE(zarn.received().at(0).effectiveArguments().contains("--password-file=SECRET"));
    EXPECT_TRUE(zarn.received().at(0).argumentFile.startsWith(env.root()));
    EXPECT_FALSE(QFile::exists(zarn.received().at(0).argumentFile));
}

TEST_F(EngineRunner, StoppedRunWithoutFinishCallEndsQuietly)
{
    ZarnStandIn zarn(env);
    zarn.script({ZarnStandIn::Run::hanging()});
    runner.setArguments({ZarnStandIn::executablePath(), "--o=" + outPath});
    runner.startProcess();
    // Turned off after the start, so the switch must also hold for a run already under way.
    runner.setFinishCall(false);
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    runner.stopProcess();
    ASSERT_TRUE(waitForCondition([&] { return !runner.isRunning(); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 150);
    EXPECT_EQ(controller.finished, 0);
    runner.stopProcess(); // the child is gone: nothing to signal
}

TEST_F(EngineRunner, StopInTheSameTurnAsTheStartEndsTheRunOnce)
{
    ZarnStandIn zarn(env);
    // "done" in the output file means the stand-in finished its work.
    ZarnStandIn::Run run;
    run.outFileChunks = {"begun\n", "done\n"};
    // The pause leaves 1.5 seconds between the two chunks, so a stop that works ends the child
    // well before "done".
    run.pauseMs = 1500;
    zarn.script({run});
    runner.setArguments({ZarnStandIn::executablePath(), "--o=" + outPath});
    runner.startProcess();
    runner.stopProcess();
    ASSERT_TRUE(waitForCondition([&] { return controller.finished > 0; }));
    EXPECT_FALSE(controller.output.join(QString()).contains("done"));
    EXPECT_NE(runner.terminationStatus(), 0);
    EXPECT_FALSE(runner.isRunning());
    // A second run ends once too: nothing of the first was left over.
    zarn.script({ZarnStandIn::Run::printing({})});
    runner.setArguments({ZarnStandIn::executablePath()});
    runner.startProcess();
    ASSERT_TRUE(waitForCondition([&] { return controller.finished > 1; }));
    EXPECT_EQ(controller.finished, 2);
}

TEST_F(EngineRunner, MissingExecutableStillEndsTheRun)
{
    runner.setArguments({env.root() + "/missing"});
    runner.startProcess();
    ASSERT_TRUE(waitForCondition([&] { return controller.finished == 1; }));
    EXPECT_FALSE(runner.isRunning());
    // A failed start must reach the controller as an error text as well as a finish, or a caller
    // waiting for the finish would hang.
    EXPECT_FALSE(controller.errors.isEmpty());
}

TEST(RsyncRunner, RelaysWholeLinesAndErrorsAndFinishesOnce)
{
    TestEnvironment env;
    ZarnStandIn zarn(env);
    ZarnStandIn::Run run;
    // The chunks cut through lines: "li" and "ne1\nli" give "line1\n" with "li" kept for the next
    // chunk, and "tail" gets no newline from the child.
    run.stdoutChunks = {"li", "ne1\nli", "ne2\n", "tail"};
    run.stderrChunks = {"err", "or\n"};
    zarn.script({run});
    RsyncController controller;
    OVRProcessLib runner(&controller);
    runner.setFinishDelayMs(30);
    runner.setArguments({ZarnStandIn::executablePath(), "-a"});
    runner.startProcess();
    ASSERT_TRUE(waitForCondition([&] { return controller.finished > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(controller.finished, 1);
    // Reads may merge under load; each one still carries whole lines only.
    EXPECT_EQ(controller.output.join(QString()), "line1\nline2\ntail\n");
    for (const QString &piece : controller.output)
        EXPECT_TRUE(piece.endsWith('\n')) << piece.toStdString();
    // Two pieces are the least, however the reads merge: the whole lines, then the tail, which can
    // be taken for a line only once the output has ended.
    EXPECT_GE(controller.output.size(), 2);
    EXPECT_EQ(controller.errors, (QStringList{"error\n"}));
    EXPECT_EQ(zarn.received().at(0).arguments, (QStringList{"-a"}));
}

TEST(RsyncRunner, StopInTheSameTurnAsTheStartOrFromAnotherThreadEndsTheRunOnce)
{
    TestEnvironment env;
    ZarnStandIn zarn(env);
    ZarnStandIn::Run run = ZarnStandIn::Run::printing({"begun\n", "done\n"});
    run.pauseMs = 1500;
    zarn.script({run});
    // The thread is joined inside its case, so the stop call has returned before the test goes on,
    // and the runner outlives the thread.
    const struct {
        const char *name;
        std::function<void(OVRProcessLib &)> stop;
    } cases[] = {
        {"same turn", [](OVRProcessLib &r) { r.stopProcess(); }},
        {"another thread", [](OVRProcessLib &r) { std::thread([&] { r.stopProcess(); }).join(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RsyncController controller;
        OVRProcessLib runner(&controller);
        runner.setFinishDelayMs(30);
        runner.setArguments({ZarnStandIn::executablePath()});
        runner.startProcess();
        c.stop(runner);
        ASSERT_TRUE(waitForCondition([&] { return controller.finished > 0; }));
        EXPECT_FALSE(controller.output.join(QString()).contains("done"));
        EXPECT_NE(runner.terminationStatus(), 0);
        // The finish call is the last thing a run sends: a second run's
        // finish comes after anything the first could still send.
        runner.setArguments({ZarnStandIn::executablePath()});
        // Replaces the slow script so that the second run ends at once; the slow one is put back
        // for the next case.
        zarn.script({ZarnStandIn::Run::printing({})});
        runner.startProcess();
        ASSERT_TRUE(waitForCondition([&] { return controller.finished > 1; }));
        EXPECT_EQ(controller.finished, 2);
        zarn.script({run});
    }
}

TEST(RsyncRunner, StopEndsAHangingProcessWithTheFinishCall)
{
    TestEnvironment env;
    ZarnStandIn zarn(env);
    zarn.script({ZarnStandIn::Run::hanging()});
    RsyncController controller;
    OVRProcessLib runner(&controller);
    runner.setFinishDelayMs(30);
    runner.setArguments({ZarnStandIn::executablePath()});
    runner.startProcess();
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    runner.stopProcess();
    ASSERT_TRUE(waitForCondition([&] { return controller.finished == 1; }));
    EXPECT_FALSE(runner.isRunning());
    // A run ended by a stop has to be told apart from a normal end, which gives 0.
    EXPECT_NE(runner.terminationStatus(), 0);
}

} // namespace
