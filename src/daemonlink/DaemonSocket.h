#pragma once

#include "daemonlink/DaemonFrameReader.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <sys/types.h>

// The client end of the framed link to the background daemon. Every frame is
// an 8-byte little-endian body length followed by the body. Incoming bytes
// are cut into frames whatever the TCP segments look like; a frame longer
// than kMaxFrameLength drops the connection instead of being awaited. At most
// kFramesPerTurn frames are handed on per turn of the event loop, so a flood
// of small frames cannot keep the window from being drawn. A receiver of a
// frame is never handed another one before it returns, even when it runs an
// event loop meanwhile.
// Lives on the main thread and is used only there. It keeps no frames of its
// own: what cannot be written now is the caller's to keep.
class DaemonSocket : public QObject {
    Q_OBJECT
public:
    static constexpr quint64 kMaxFrameLength = DaemonFrameReader::kMaxFrameLength;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kFramesPerTurn = 256;
    // Bytes read ahead of the frames being handed on; the socket's own buffer
    // is held to the same, so a flood waits in the daemon's send buffer.
    static constexpr qint64 kReadAheadBytes = 1024 * 1024;

    // How a connection (or an attempt at one) ended.
    // NotTheDaemon: the far end belongs to another user than the one expected.
    enum class Drop { FailedAttempt, ConnectionLost, BadFrame, Closed, NotTheDaemon };
    Q_ENUM(Drop)

    explicit DaemonSocket(QObject *parent = nullptr);
    ~DaemonSocket() override;

    // Starts connecting to the daemon on the loopback address. Refused (false,
    // with a reason) while a connection is being made or is up.
    bool connectToPort(quint16 port, QString *error = nullptr);
    void setConnectTimeout(int milliseconds) { mConnectTimeoutMs = milliseconds; }
    // The user the daemon runs as. When set, a new connection whose far end
    // belongs to another user (another local user who took the port) is
    // dropped before it is reported connected, so nothing is written to it.
    void setExpectedPeerOwner(std::optional<uid_t> uid) { mExpectedPeerOwner = uid; }
    // Ends the connection; reported as Drop::Closed.
    void close();

    bool isConnected() const;
    bool isBusy() const { return mActive; }
    quint16 port() const { return mPort; }

    // Writes one whole frame (header and body) while connected; false, and
    // nothing written, otherwise.
    bool writeFrame(const QByteArray &body);

    // The bytes of one frame: the length header and the body.
    static QByteArray frame(const QByteArray &body);

signals:
    void didConnect(quint16 port);
    // One whole body, possibly empty. Delivered in arrival order.
    void didReadFrame(const QByteArray &body);
    // Bytes of written frames handed to the system, in write order.
    void didWriteBytes(qint64 bytes);
    void didDisconnect(const QString &error, DaemonSocket::Drop how);

private:
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onConnectTimeout();
    void readAvailable();
    void handOnFrames();
    void finish(const QString &error, Drop how);
    // Why the far end of the new connection is not the expected user's;
    // empty when it is, or when no user is expected.
    QString peerOwnerProblem() const;

    QTcpSocket *mSocket = nullptr;
    QTimer mConnectTimer;
    // Hands on the next batch of frames at the next turn of the event loop.
    QTimer mNextBatch;
    int mConnectTimeoutMs = kConnectTimeoutMs;
    DaemonFrameReader mReader;
    quint16 mPort = 0;
    bool mActive = false;
    bool mEstablished = false;
    bool mHandingOn = false;
    std::optional<uid_t> mExpectedPeerOwner;
};
