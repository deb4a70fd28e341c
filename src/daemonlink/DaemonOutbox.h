#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <limits>

// The messages on their way to the daemon. It belongs to the link, not to
// one connection: messages written while the link is down wait here, in
// order, and go out when the next connection has sent its greeting; a
// replacement connection takes over what waits. A message stays here after it
// is written until the socket reports its bytes handed to the system, so a
// drop before that sends it again on the next connection.
//
// The queue is bounded (kMaxFrames, kMaxBytes): beyond it the oldest waiting
// ordinary message goes first, with a trace line. A core operation is never
// dropped silently: one that is not written within its time limit, or that
// must make room, leaves the queue at that moment (so it is never written
// afterwards) and is reported through coreOperationNotSent.
// Main thread only.
class DaemonOutbox : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFrames = 1000;
    static constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;
    // Written frames not yet handed to the system are held to this, so a
    // daemon that stops reading leaves the rest here, bounded and timed.
    static constexpr qint64 kMaxInFlightBytes = 4ll * 1024 * 1024;

    enum class Loss { TimedOut, QueueFull, Discarded };
    Q_ENUM(Loss)

    explicit DaemonOutbox(QObject *parent = nullptr);

    // Queues one message body (type names it in trace lines).
    void enqueue(const QByteArray &body, const QString &type);
    // Queues a core operation, which must be written within timeoutMs.
    void enqueueCoreOperation(const QByteArray &body, const QVariantMap &operation, int timeoutMs);
    // Queues the greeting of a new connection ahead of everything else. It
    // belongs to that connection and is not sent again after a drop.
    void enqueueGreeting(const QByteArray &body);

    // The bodies to write now, each as one frame, in order, while the bytes
    // in flight stay under their bound; they count as written from here on.
    QList<QByteArray> takeWaiting();
    // The socket handed this many more bytes of written frames (headers
    // included) to the system.
    void confirmWritten(qint64 bytes);
    // The connection ended (or was replaced): what was written but not
    // confirmed waits again, ahead of the rest, greetings excepted.
    void connectionEnded();
    // Drops every message not yet written that was queued before the mark
    // (at sign-out: nothing the ended session left waiting reaches the daemon
    // after it, while the sign-out's own stop messages still go); waiting
    // core operations are reported as Discarded. Returns how many went.
    int discardWaiting(quint64 queuedBefore = std::numeric_limits<quint64>::max());
    // The mark of the next message queued.
    quint64 nextMark() const { return mNextMark; }

    int count() const { return int(mEntries.size()); }
    int waitingCount() const { return int(mEntries.size()) - mWritten; }
    // The bytes of the bodies held.
    qint64 bytes() const { return mBytes; }

signals:
    void coreOperationNotSent(const QVariantMap &operation, DaemonOutbox::Loss why);

private:
    struct Entry {
        QByteArray body;
        QString type;
        quint64 mark = 0;
        qint64 unconfirmed = 0;
        bool core = false;
        bool greeting = false;
        QVariantMap operation;
        QDeadlineTimer deadline;
    };

    void append(Entry entry);
    void makeRoom();
    void dropWaiting(qsizetype index);
    void expireCoreOperations();
    void armDeadlineTimer();

    // Written entries first (mWritten of them), then the waiting ones.
    QList<Entry> mEntries;
    int mWritten = 0;
    qint64 mBytes = 0;
    qint64 mInFlight = 0;
    quint64 mNextMark = 0;
    QTimer mDeadlineTimer;
};
