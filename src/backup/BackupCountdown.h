#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>

// The last minute before a scheduled backup, counted down in seconds by one
// timer of the main thread. A start while it runs does nothing; stop() is
// safe from any thread, and once it returns no tick runs the action again.
class BackupCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSeconds = 59;

    explicit BackupCountdown(QObject *parent = nullptr);

    // The action of each tick; it may call stop().
    void setTickAction(std::function<void()> action) { mAction = std::move(action); }
    // The time between ticks; tests use a long one and tick by hand.
    void setIntervalMs(int milliseconds) { mTimer.setInterval(milliseconds); }

    // False when a countdown already runs. Main thread.
    bool start();
    void stop();
    bool isRunning() const { return mRunning.load(); }
    // The seconds left; decrement() takes one and answers the rest.
    qint64 count() const { return mCount.load(); }
    qint64 decrement() { return --mCount; }

    // One tick: the action, unless the countdown has stopped.
    void tick();

private:
    QTimer mTimer;
    std::function<void()> mAction;
    std::atomic<bool> mRunning{false};
    std::atomic<qint64> mCount{0};
    // Held by a tick and by stop(), so that a stop from another thread waits
    // for a running tick and every later tick sees it.
    std::recursive_mutex mTickLock;
};
