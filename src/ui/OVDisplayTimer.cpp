/*
 * Implements the display timer with a single-shot QTimer that calls a stored function. The caller
 * owns the timer it gets from create, and destroying it ends the wait.
 */
#include "ui/OVDisplayTimer.h"

#include <QTimer>

namespace {

class EventLoopDisplayTimer : public OVDisplayTimer {
public:
    EventLoopDisplayTimer()
    {
        mTimer.setSingleShot(true);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (mFire)
                mFire();
        });
    }
    void start(std::chrono::milliseconds interval, std::function<void()> fire) override
    {
        mFire = std::move(fire);
        // Starting a running QTimer restarts it with the full interval.
        mTimer.start(interval);
    }
    void stop() override
    {
        mTimer.stop();
        mFire = nullptr;
    }

private:
    QTimer mTimer;
    std::function<void()> mFire;
};

} // namespace

std::unique_ptr<OVDisplayTimer> OVDisplayTimer::create()
{
    return std::make_unique<EventLoopDisplayTimer>();
}
