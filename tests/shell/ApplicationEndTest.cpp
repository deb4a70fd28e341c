// The application's end: work left on threads of its own ends before the
// process tears down what that work reaches.

#include "FileInspection.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include "platform/WorkerThreads.h"
#include "shell/ApplicationStartUp.h"

#include <QApplication>
#include <QProcess>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// A work that runs until it is let go.
struct HeldWork {
    QMutex lock;
    QWaitCondition letGo;
    bool free = false;
    std::atomic<bool> ended{false};

    void start()
    {
        platform::WorkerThreads::start([this] {
            {
                QMutexLocker locker(&lock);
                while (!free)
                    letGo.wait(&lock);
            }
            ended = true;
        });
    }
    void release()
    {
        QMutexLocker locker(&lock);
        free = true;
        letGo.wakeAll();
    }
};

} // namespace

TEST(ApplicationEnd, WaitsForTheWorkLeftOnItsThreads)
{
    HeldWork work;
    {
        ApplicationStartUp startUp(*qApp);
        work.start();
        work.release();
    }
    EXPECT_TRUE(work.ended);
}

TEST(ApplicationEnd, AWorkThatNeverEndsIsWaitedForOnlyUntilTheTimeIsUp)
{
    HeldWork work;
    work.start();
    EXPECT_FALSE(platform::WorkerThreads::waitForAll(1));
    work.release();
    EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000));
    EXPECT_TRUE(work.ended);
}

// Any program's application object, a test program's too, waits for that
// work as it goes: left running, the work met the statics' teardown (a
// thread's network managers were left behind, a mutex went while locked).
TEST(ApplicationEnd, AnyProgramsApplicationObjectWaitsForTheWorkAsItGoes)
{
    TestEnvironment env;
    const QString report = env.root() + QStringLiteral("/report");
    QProcess program;
    program.start(testStandInsDir() + QStringLiteral("/orvane-worker-end"), {report});
    ASSERT_TRUE(program.waitForFinished(60000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(FileInspection::readText(report).toStdString(), "ended");
}
