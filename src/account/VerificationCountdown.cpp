/*
 * Counts a code's lifetime down by measuring the time since start() at each timer tick, so late
 * ticks do not lengthen it. tick() emits either the time left or, once, the expiry.
 */
#include "account/VerificationCountdown.h"

#include <QTime>

VerificationCountdown::VerificationCountdown(QObject *parent)
    : QObject(parent)
{
    mTimer.setInterval(1000);
    connect(&mTimer, &QTimer::timeout, this, &VerificationCountdown::tick);
}

QDateTime VerificationCountdown::now() const
{
    return mClock ? mClock() : QDateTime::currentDateTimeUtc();
}

QString VerificationCountdown::fullTime()
{
    return QTime(0, 0).addSecs(kSeconds).toString(QStringLiteral("mm:ss"));
}

void VerificationCountdown::start()
{
    mStart = now();
    mElapsed = 0;
    mTimer.start();
}

void VerificationCountdown::stop()
{
    mTimer.stop();
    mElapsed = 0;
}

void VerificationCountdown::tick()
{
    // After 60.2 s, 239.8 s remain and "03:59" is emitted; from about 299.1 s on, the countdown
    // expires.
    mElapsed = mStart.msecsTo(now()) / 1000.0;
    const double remaining = kSeconds - mElapsed;
    if (remaining <= kExpiryMargin) {
        // Stops before the signal, so that a slot may call start() and keep the new countdown
        // running.
        stop();
        emit expired();
        return;
    }
    // Whole seconds left, as the clock shows them in UTC.
    emit ticked(QTime(0, 0).addSecs(int(remaining)).toString(QStringLiteral("mm:ss")));
}
