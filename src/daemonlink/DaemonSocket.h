#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// The client end of the framed link to the background daemon. Every frame is
// an 8-byte little-endian body length followed by the body. Incoming bytes
// are cut into frames whatever the TCP segments look like; a frame longer
// than kMaxFrameLength drops the connection instead of being awaited.
// Lives on the main thread and is used only there.
class DaemonSocket : public QObject {
    Q_OBJECT
public:
    static constexpr quint64 kMaxFrameLength = 64ull * 1024 * 1024;
    static constexpr int kConnectTimeoutMs = 5000;

    // How a connection (or an attempt at one) ended.
    enum class Drop { FailedAttempt, ConnectionLost, BadFrame, Closed };
    Q_ENUM(Drop)

    explicit DaemonSocket(QObject *parent = nullptr);
    ~DaemonSocket() override;

    // Starts connecting to the daemon on the loopback address. Refused (false,
    // with a reason) while a connection is being made or is up.
    bool connectToPort(quint16 port, QString *error = nullptr);
    void setConnectTimeout(int milliseconds) { mConnectTimeoutMs = milliseconds; }
    // Ends the connection; reported as Drop::Closed.
    void close();

    bool isConnected() const;
    bool isBusy() const { return mActive; }
    quint16 port() const { return mPort; }

    // Queues one frame. Frames written while the connection is being made
    // are held and sent, in order, once it is up; a drop discards them.
    void writeFrame(const QByteArray &body);

    // The bytes of one frame: the length header and the body.
    static QByteArray frame(const QByteArray &body);

signals:
    void didConnect(quint16 port);
    // One whole body, possibly empty. Delivered in arrival order.
    void didReadFrame(const QByteArray &body);
    void didDisconnect(const QString &error, DaemonSocket::Drop how);

private:
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onConnectTimeout();
    void finish(const QString &error, Drop how);

    QTcpSocket *mSocket = nullptr;
    QTimer mConnectTimer;
    int mConnectTimeoutMs = kConnectTimeoutMs;
    QByteArray mBuffer;
    QList<QByteArray> mPending;
    quint16 mPort = 0;
    bool mActive = false;
    bool mEstablished = false;
};
