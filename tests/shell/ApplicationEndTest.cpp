// The application's end: work left on threads of its own ends before the
// process tears down what that work reaches.

#include "platform/WorkerThreads.h"
#include "shell/ApplicationStartUp.h"

#include <QApplication>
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
