#pragma once

// The longest time the main thread's event loop did not turn while some work
// ran: a 1 ms precise timer notes every interval between its firings.

#include "BestOfRuns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

class MainThreadGaps {
public:
    MainThreadGaps()
    {
        mTick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTick, &QTimer::timeout, [this] {
            const qint64 now = mClock.nsecsElapsed();
            const qint64 gap = now - mLast;
            mLongest = std::max(mLongest, gap);
            if (gap > 100'000'000)
                ++mOver100ms;
            mLast = now;
            ++mTicks;
        });
        mClock.start();
        mLast = mClock.nsecsElapsed();
        mTick.start(1);
    }

    // Until the next tick, so that the work before it counts as one gap.
    void waitForTick()
    {
        const qint64 seen = mTicks;
        while (mTicks == seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Stops watching; the longest gap in milliseconds.
    double finish()
    {
        waitForTick();
        mTick.stop();
        return double(mLongest) / 1e6;
    }

    int gapsOver100ms() const { return mOver100ms; }

private:
    QTimer mTick;
    QElapsedTimer mClock;
    qint64 mLast = 0;
    qint64 mLongest = 0;
    qint64 mTicks = 0;
    int mOver100ms = 0;
};

// The longest gap of the main thread's event loop while some work runs, and
// the work's whole time, in nanoseconds.
struct GapsAndTime {
    qint64 longest = 0;
    qint64 total = 0;
};

// Runs the work from the event loop; the work says it has ended through done().
inline GapsAndTime measureMainThreadGaps(const std::function<void(std::function<void()> done)> &work)
{
    QEventLoop loop;
    QElapsedTimer clock;
    bool ended = false;
    MainThreadGaps watcher;
    clock.start();
    QTimer::singleShot(0, &loop, [&] {
        work([&] {
            ended = true;
            loop.quit();
        });
    });
    if (!ended)
        loop.exec();
    GapsAndTime gaps;
    gaps.total = clock.nsecsElapsed();
    gaps.longest = qint64(watcher.finish() * 1e6);
    return gaps;
}

// The shortest of each side's gaps and of each side's times so far.
inline void keepBestGaps(BestOfRuns &gap, BestOfRuns &total, const GapsAndTime &baseline, const GapsAndTime &measured)
{
    const auto least = [](qint64 best, qint64 now) { return best < 0 ? now : std::min(best, now); };
    gap.baseline = least(gap.baseline, baseline.longest);
    gap.measured = least(gap.measured, measured.longest);
    total.baseline = least(total.baseline, baseline.total);
    total.measured = least(total.measured, measured.total);
}

// Both sides' longest gaps and whole times, under a heading.
inline void reportGaps(const char *what, const char *baselineSide, const char *measuredSide, const BestOfRuns &longest,
                       const BestOfRuns &total)
{
    std::printf("%s\n", what);
    std::printf("  longest main-thread gap: %s %8.1f ms, %s %8.1f ms\n", baselineSide, longest.baseline / 1e6,
                measuredSide, longest.measured / 1e6);
    std::printf("  whole time:              %s %8.1f ms, %s %8.1f ms\n", baselineSide, total.baseline / 1e6,
                measuredSide, total.measured / 1e6);
}
