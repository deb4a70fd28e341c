/*
 * Limits floods of trace lines with a single-shot timer: while it runs, note() only counts, and
 * endInterval() writes the count and starts the timer again.
 */
#include "daemonlink/RepeatedTrace.h"

#include "foundation/log/HCBackupProgressLogger.h"

RepeatedTrace::RepeatedTrace(const QString &summary, QObject *parent)
    : QObject(parent)
    , mSummary(summary)
{
    mInterval.setSingleShot(true);
    mInterval.setInterval(kDefaultIntervalMs);
    connect(&mInterval, &QTimer::timeout, this, &RepeatedTrace::endInterval);
}

void RepeatedTrace::note(const QString &text)
{
    if (mInterval.isActive()) {
        ++mPending;
        return;
    }
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
    mInterval.start();
}

void RepeatedTrace::endInterval()
{
    // An interval with nothing counted leaves the timer stopped, so the next note() is written at
    // once.
    if (mPending == 0)
        return;
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(mSummary.arg(mPending), true);
    mPending = 0;
    // Complaints still coming are counted for one more interval.
    mInterval.start();
}
