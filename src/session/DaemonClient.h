#pragma once

#include "daemonlink/DaemonMessage.h"
#include "daemonlink/DaemonSocket.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class DaemonOutbox;
class RepeatedTrace;
class SessionState;

// The program's end of the link to the background daemon: the port file it
// trusts, the socket and its replacement, reconnecting with a back-off that
// starts again only once a link has proved healthy, the outbox of what waits
// for the link, JSON framing both ways, and the list of running operations
// that a lost link empties. What it reads goes out as signals; it knows no
// view. Main thread, except sendDataTag, which any thread may call.
class DaemonClient : public QObject {
    Q_OBJECT
public:
    // Write tags of the daemon link; they never reach the wire.
    static constexpr long kHeaderTag = 76565;
    static constexpr long kLoginTag = 3;
    static constexpr long kCoreOperationTag = 100;

    // The running-operation list, the thin-client flag and the signed-in
    // profile are the session's; the client keeps them current.
    explicit DaemonClient(SessionState &session, QObject *parent = nullptr);

    void connectToDaemon();
    // Serialises the message and writes it as one frame; safe from any thread.
    void sendDataTag(const QVariantMap &message, long tag);
    // Replaces the daemon socket by a new one (each sign-in, and each core
    // operation in thin-client mode).
    void createDaemonSocket();
    DaemonSocket *mTCPWithDaemon() const { return mSocket; }
    // The pause before the next attempt after a failed one: first, doubled
    // on each failure, capped.
    void setReconnectBackoff(int firstMilliseconds, int maxMilliseconds);
    int nextReconnectDelay() const { return mNextReconnectDelay; }
    // The port named by the port file, and the file's owner: the user the
    // daemon runs as. Nothing when the file cannot be trusted or holds no
    // usable port.
    static std::optional<quint16> daemonPort(QString *error = nullptr, uint *owner = nullptr);
    // The user expected to listen on the port instead of the port file's
    // owner (tests play a listener of another user).
    void setDaemonUserOverride(std::optional<uint> uid) { mDaemonUserOverride = uid; }

    // Messages waiting for the link to the daemon.
    int daemonMessagesWaiting() const;
    // How long a core operation may wait for the link before its view is
    // told it was not sent (the key "DaemonCoreOperationTimeout", seconds).
    static int coreOperationTimeoutMs();
    // A sign-out begins: the stop messages it queues from here on are kept
    // by the discardWaiting that ends it, even while the link is down.
    void beginSignOut();
    // Drops every message not yet written that was queued before the
    // sign-out began (everything when none began); waiting core operations
    // are reported as not sent. The sign-out has ended.
    int discardWaiting();
    void endSignOut() { mSignOutMark.reset(); }
    // Runs the event loop until every queued message has been handed to the
    // system, the link drops or the time runs out.
    bool flushDaemonMessages(int timeoutMs);

    bool resetUICalledonce() const { return mResetUICalledonce; }
    bool connected() const { return mConnected; }
    bool daemonRestarted() const { return mDaemonRestarted; }
    void setDaemonRestarted(bool restarted) { mDaemonRestarted = restarted; }

    // Completes and sends "clientCoreOperation". False when it could not be
    // sent; coreOperationNotSent has then been emitted.
    bool sendDataToDaemonForCoreOperationWithDetails(const QVariantMap &details);
    // The running-operation list.
    void removeJob(const QString &name);
    QStringList currentProcess() const;
    void setCurrentProcess(const QStringList &list);
    void stopAllChannels(const QString &userName);
    // "LogReports" of a sub-account or a super account.
    void sendLogReportDetailsToDaemonWithDetails(const QVariantMap &details);

signals:
    // An "operationProgress" message, as read.
    void progress(const QVariantMap &message);
    // Every other message.
    void message(const DaemonMessage &message);
    // A core operation that will not reach the daemon; message says why.
    void coreOperationNotSent(const QVariantMap &operation, const QString &message);
    void didConnect(quint16 port);
    // The first drop after a connection: the running-operation list has been
    // emptied, and the views of running operations must start again.
    void disconnected();

private:
    void didConnectToDaemon(quint16 port);
    void handleDaemonFrame(const QByteArray &body);
    void didDisconnectFromDaemon(const QString &error, DaemonSocket::Drop how);
    void daemonLinkProvedHealthy();
    void queueDaemonFrame(const QByteArray &body, const QString &type, const QVariantMap &data);
    void writeWaitingFrames();
    void tellCoreOperationNotSent(const QVariantMap &operation, const QString &message);

    SessionState &mSession;
    QPointer<DaemonSocket> mSocket;
    QTimer mReconnectTimer;
    QTimer mHealthyLinkTimer;
    DaemonOutbox *mOutbox = nullptr;
    RepeatedTrace *mBadFrameTrace = nullptr;
    int mFirstReconnectDelay = 1000;
    int mMaxReconnectDelay = 30000;
    int mNextReconnectDelay = 1000;
    bool mResetUICalledonce = false;
    bool mConnected = false;
    bool mDaemonRestarted = false;
    std::optional<uint> mDaemonUserOverride;
    std::optional<quint64> mSignOutMark;
};
