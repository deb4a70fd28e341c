#include "daemonlink/DaemonSocket.h"

#include <QHostAddress>
#include <QtEndian>

namespace {

constexpr int kHeaderSize = 8;

} // namespace

DaemonSocket::DaemonSocket(QObject *parent)
    : QObject(parent)
    , mSocket(new QTcpSocket(this))
{
    mConnectTimer.setSingleShot(true);
    connect(&mConnectTimer, &QTimer::timeout, this, &DaemonSocket::onConnectTimeout);
    connect(mSocket, &QTcpSocket::connected, this, &DaemonSocket::onConnected);
    connect(mSocket, &QTcpSocket::readyRead, this, &DaemonSocket::onReadyRead);
    connect(mSocket, &QTcpSocket::errorOccurred, this, &DaemonSocket::onSocketError);
    connect(mSocket, &QTcpSocket::disconnected, this, [this] {
        finish(QStringLiteral("The daemon closed the connection"),
               mEstablished ? Drop::ConnectionLost : Drop::FailedAttempt);
    });
}

DaemonSocket::~DaemonSocket()
{
    // No report from a socket that is going away.
    mActive = false;
    mSocket->disconnect(this);
}

bool DaemonSocket::connectToPort(quint16 port, QString *error)
{
    if (mActive) {
        if (error)
            *error = isConnected() ? QStringLiteral("Attempting to connect while connected")
                                   : QStringLiteral("Attempting to connect while connecting");
        return false;
    }
    mActive = true;
    mEstablished = false;
    mPort = port;
    mBuffer.clear();
    mConnectTimer.start(mConnectTimeoutMs);
    mSocket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return true;
}

void DaemonSocket::close()
{
    finish(QStringLiteral("Closed by the application"), Drop::Closed);
}

bool DaemonSocket::isConnected() const
{
    return mActive && mEstablished;
}

QByteArray DaemonSocket::frame(const QByteArray &body)
{
    QByteArray bytes(kHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(body.size()), bytes.data());
    bytes.append(body);
    return bytes;
}

void DaemonSocket::writeFrame(const QByteArray &body)
{
    const QByteArray bytes = frame(body);
    if (isConnected())
        mSocket->write(bytes);
    else if (mActive)
        mPending.append(bytes);
    // Without a connection or an attempt under way the frame has nowhere to go.
}

void DaemonSocket::onConnected()
{
    if (!mActive)
        return;
    mConnectTimer.stop();
    mEstablished = true;
    const QList<QByteArray> held = std::exchange(mPending, {});
    for (const QByteArray &bytes : held)
        mSocket->write(bytes);
    emit didConnect(mPort);
}

void DaemonSocket::onReadyRead()
{
    mBuffer.append(mSocket->readAll());
    // A receiver may close this link while handling a frame; stop cutting then.
    QPointer<DaemonSocket> alive(this);
    while (alive && isConnected() && mBuffer.size() >= kHeaderSize) {
        const quint64 length = qFromLittleEndian<quint64>(mBuffer.constData());
        if (length > kMaxFrameLength) {
            finish(QStringLiteral("Frame of %1 bytes is longer than allowed").arg(length),
                   Drop::BadFrame);
            return;
        }
        if (quint64(mBuffer.size() - kHeaderSize) < length)
            return;
        const QByteArray body = mBuffer.mid(kHeaderSize, qsizetype(length));
        mBuffer.remove(0, kHeaderSize + qsizetype(length));
        emit didReadFrame(body);
    }
}

void DaemonSocket::onSocketError(QAbstractSocket::SocketError)
{
    if (!mActive)
        return;
    finish(mSocket->errorString(), mEstablished ? Drop::ConnectionLost : Drop::FailedAttempt);
}

void DaemonSocket::onConnectTimeout()
{
    finish(QStringLiteral("Connection attempt timed out"), Drop::FailedAttempt);
}

void DaemonSocket::finish(const QString &error, Drop how)
{
    if (!mActive)
        return;
    mActive = false;
    mEstablished = false;
    mConnectTimer.stop();
    mPending.clear();
    mBuffer.clear();
    mSocket->abort();
    emit didDisconnect(error, how);
}
