/*
 * Keeps outgoing messages in one list split by mWritten: entries before it are written and await
 * confirmation, those from it on still wait. takeWaiting() moves the split forward,
 * confirmWritten() removes entries from the front, and connectionEnded() moves the split back to
 * the start. One single-shot timer serves the waiting core operations and is set again from the
 * list whenever it may have changed what is due first. Losses are reported by signal after the
 * entry has left the list.
 */
#include "daemonlink/DaemonOutbox.h"

#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonFrameReader.h"

#include "foundation/log/HCBackupProgressLogger.h"

#include <limits>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

DaemonOutbox::DaemonOutbox(QObject *parent)
    : QObject(parent)
{
    mDeadlineTimer.setSingleShot(true);
    connect(&mDeadlineTimer, &QTimer::timeout, this, &DaemonOutbox::expireCoreOperations);
}

void DaemonOutbox::enqueue(const QByteArray &body, const QString &type)
{
    Entry entry;
    entry.body = body;
    entry.type = type;
    append(std::move(entry));
}

void DaemonOutbox::enqueueCoreOperation(const QByteArray &body, const QVariantMap &operation, int timeoutMs)
{
    Entry entry;
    entry.body = body;
    entry.type = CoreOperation::messageType();
    entry.core = true;
    entry.operation = operation;
    // A negative time would make a QDeadlineTimer that never expires; as 0 it is due at once.
    entry.deadline = QDeadlineTimer(qMax(0, timeoutMs));
    append(std::move(entry));
    armDeadlineTimer();
}

void DaemonOutbox::enqueueGreeting(const QByteArray &body)
{
    Entry entry;
    entry.body = body;
    entry.greeting = true;
    mBytes += body.size();
    // Inserting at the split puts the greeting ahead of all waiting messages but behind frames
    // already written. It skips append(), so it takes no mark and pushes nothing out.
    mEntries.insert(mWritten, std::move(entry));
}

void DaemonOutbox::append(Entry entry)
{
    entry.mark = mNextMark++;
    mBytes += entry.body.size();
    mEntries.append(std::move(entry));
    makeRoom();
}

void DaemonOutbox::makeRoom()
{
    // Written entries count towards both limits but cannot be removed, as their bytes are already
    // with the socket. The last waiting message stays even if it alone exceeds kMaxBytes.
    while ((mEntries.size() > kMaxFrames || mBytes > kMaxBytes) && waitingCount() > 1) {
        qsizetype victim = -1;
        qsizetype oldestCore = -1;
        // Stops at the first ordinary message; the oldest core operation is remembered only as a
        // fallback.
        for (qsizetype i = mWritten; i < mEntries.size() && victim < 0; ++i) {
            const Entry &entry = mEntries.at(i);
            if (entry.core && oldestCore < 0)
                oldestCore = i;
            else if (!entry.core && !entry.greeting)
                victim = i;
        }
        if (victim < 0 && oldestCore < 0)
            break;
        if (victim < 0) {
            // Only core operations wait: the oldest is told it was not sent.
            const Entry dropped = mEntries.at(oldestCore);
            // Removed before the signal, so a receiver that queues something new finds the list
            // consistent. The loop then looks at the sizes and indexes afresh.
            dropWaiting(oldestCore);
            trace(QStringLiteral("Daemon message queue full: core operation not sent"));
            emit coreOperationNotSent(dropped.operation, Loss::QueueFull);
            continue;
        }
        trace(QStringLiteral("Daemon message queue full: dropped the oldest waiting message %1 (%2 bytes)")
                  .arg(mEntries.at(victim).type)
                  .arg(mEntries.at(victim).body.size()));
        dropWaiting(victim);
    }
}

void DaemonOutbox::dropWaiting(qsizetype index)
{
    mBytes -= mEntries.at(index).body.size();
    mEntries.removeAt(index);
}

QList<QByteArray> DaemonOutbox::takeWaiting()
{
    QList<QByteArray> frames;
    // The bound is tested before each frame, not after: with 3 MiB in flight a 2 MiB frame is
    // still taken, and the next one waits.
    while (mWritten < mEntries.size() && mInFlight < kMaxInFlightBytes) {
        Entry &entry = mEntries[mWritten++];
        // Set anew on each write, so a frame cut off by a drop is counted in full when it is sent
        // again.
        entry.unconfirmed = DaemonFrameReader::kHeaderSize + entry.body.size();
        mInFlight += entry.unconfirmed;
        frames.append(entry.body);
    }
    return frames;
}

void DaemonOutbox::confirmWritten(qint64 bytes)
{
    while (bytes > 0 && mWritten > 0) {
        Entry &front = mEntries.first();
        // One report may cover part of a frame or several. With 108 and 208 bytes unconfirmed, a
        // report of 150 removes the first and leaves 166 on the second.
        const qint64 taken = qMin(bytes, front.unconfirmed);
        front.unconfirmed -= taken;
        mInFlight -= taken;
        bytes -= taken;
        if (front.unconfirmed > 0)
            break;
        // mBytes counts bodies only, while mInFlight includes the headers.
        mBytes -= front.body.size();
        mEntries.removeFirst();
        --mWritten;
    }
}

void DaemonOutbox::connectionEnded()
{
    // Runs backwards so that a removal does not shift the entries still to be looked at.
    for (qsizetype i = mWritten - 1; i >= 0; --i) {
        if (mEntries.at(i).greeting)
            dropWaiting(i);
    }
    mWritten = 0;
    mInFlight = 0;
    // Core operations whose time ran out while they were on the wire are due now.
    expireCoreOperations();
}

int DaemonOutbox::discardWaiting(quint64 queuedBefore)
{
    QList<QVariantMap> discarded;
    int dropped = 0;
    // A waiting greeting belongs to the connection, not to the account.
    for (qsizetype i = mWritten; i < mEntries.size();) {
        const Entry &entry = mEntries.at(i);
        // Marks grow with each append(), so a mark taken from nextMark() as 5 drops messages 0 to
        // 4 and keeps 5 onwards.
        if (entry.greeting || entry.mark >= queuedBefore) {
            ++i;
            continue;
        }
        if (entry.core)
            discarded.append(entry.operation);
        dropWaiting(i);
        ++dropped;
    }
    armDeadlineTimer();
    if (dropped > 0)
        trace(QStringLiteral("Dropped %1 messages waiting for the daemon").arg(dropped));
    // Signals go out after the loop because a receiver may queue messages, which would upset the
    // indexes in use.
    for (const QVariantMap &operation : discarded)
        emit coreOperationNotSent(operation, Loss::Discarded);
    return dropped;
}

// Looks only at waiting entries; a written core operation is left alone even when its time is up.
// A call that finds nothing due merely sets the timer again.
void DaemonOutbox::expireCoreOperations()
{
    QList<QVariantMap> expired;
    for (qsizetype i = mWritten; i < mEntries.size();) {
        const Entry &entry = mEntries.at(i);
        if (entry.core && entry.deadline.hasExpired()) {
            expired.append(entry.operation);
            dropWaiting(i);
        } else {
            ++i;
        }
    }
    armDeadlineTimer();
    for (const QVariantMap &operation : expired) {
        trace(QStringLiteral("Core operation not delivered to the daemon in time; reported as not sent"));
        emit coreOperationNotSent(operation, Loss::TimedOut);
    }
}

void DaemonOutbox::armDeadlineTimer()
{
    // -1 stands for no waiting core operation. It cannot be mistaken for a remaining time, since
    // deadlines are made from 0 or more and an expired one reports 0.
    qint64 soonest = -1;
    for (qsizetype i = mWritten; i < mEntries.size(); ++i) {
        const Entry &entry = mEntries.at(i);
        if (!entry.core)
            continue;
        const qint64 left = entry.deadline.remainingTime();
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    if (soonest < 0)
        mDeadlineTimer.stop();
    else
        mDeadlineTimer.start(int(qMin<qint64>(soonest, std::numeric_limits<int>::max())));
}
