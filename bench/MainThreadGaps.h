#pragma once

// The longest time the main thread's event loop did not turn while some work
// ran: a 1 ms precise timer notes every interval between its firings.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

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
