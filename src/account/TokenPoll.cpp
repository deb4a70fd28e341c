#include "account/TokenPoll.h"

#include <QPointer>

TokenPoll::TokenPoll(QObject *parent)
    : QObject(parent)
{
    mTimer.setInterval(kIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, &TokenPoll::tick);
}

void TokenPoll::start(Work work)
{
    mWork = std::move(work);
    mTicks = 0;
    mTimer.start();
}

void TokenPoll::stop()
{
    mTimer.stop();
}

void TokenPoll::tick()
{
    // A stopped poll ignores a tick that was already on its way.
    if (mBusy || !mWork || !mTimer.isActive())
        return;
    mBusy = true;
    const QPointer<TokenPoll> self(this);
    // The work may stop the poll, start a new one or delete this object.
    const Work work = mWork;
    work(++mTicks);
    if (self)
        mBusy = false;
}
