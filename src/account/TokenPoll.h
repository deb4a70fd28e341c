#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The poll of a browser sign-in: a tick every ten seconds, counted, until
// stopped. A tick that comes while the previous one is still waiting for
// its (blocking) request is skipped and not counted.
class TokenPoll : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10 * 1000;
    // The tick's work, given its number (1 for the first).
    using Work = std::function<void(qint64 tick)>;

    explicit TokenPoll(QObject *parent = nullptr);

    void start(Work work);
    void stop();
    bool isRunning() const { return mTimer.isActive(); }
    qint64 ticks() const { return mTicks; }
    // One tick now; the timer calls it.
    void tick();

private:
    QTimer mTimer;
    Work mWork;
    qint64 mTicks = 0;
    bool mBusy = false;
};
