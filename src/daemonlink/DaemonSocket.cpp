#include "daemonlink/DaemonSocket.h"

#include "platform/SocketOwner.h"

#include <QHostAddress>
#include <QtEndian>

DaemonSocket::DaemonSocket(QObject *parent)
    : QObject(parent)
    , mSocket(new QTcpSocket(this))
{
    mConnectTimer.setSingleShot(true);
    mNextBatch.setSingleShot(true);
    mNextBatch.setInterval(0);
    mSocket->setReadBufferSize(kReadAheadBytes);
    connect(&mConnectTimer, &QTimer::timeout, this, &DaemonSocket::onConnectTimeout);
    connect(&mNextBatch, &QTimer::timeout, this, &DaemonSocket::handOnFrames);
    connect(mSocket, &QTcpSocket::connected, this, &DaemonSocket::onConnected);
    connect(mSocket, &QTcpSocket::readyRead, this, &DaemonSocket::onReadyRead);
    connect(mSocket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
        if (mActive)
            emit didWriteBytes(bytes);
    });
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
    mReader.clear();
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
    QByteArray bytes(DaemonFrameReader::kHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(body.size()), bytes.data());
    bytes.append(body);
    return bytes;
}

bool DaemonSocket::writeFrame(const QByteArray &body)
{
    if (!isConnected())
        return false;
    mSocket->write(frame(body));
    return true;
}

void DaemonSocket::onConnected()
{
    if (!mActive)
        return;
    mConnectTimer.stop();
    // Connecting to a port of the local range where nothing listens can land
    // on this socket itself, the kernel having picked that port as its
    // source: no daemon answers, and the port is held from the daemon.
    if (mSocket->localPort() == mSocket->peerPort() && mSocket->localAddress() == mSocket->peerAddress()) {
        finish(QStringLiteral("Port %1 answered with this connection itself; no daemon listens on it").arg(mPort),
               Drop::FailedAttempt);
        return;
    }
    const QString problem = peerOwnerProblem();
    if (!problem.isEmpty()) {
        finish(problem, Drop::NotTheDaemon);
        return;
    }
    mEstablished = true;
    emit didConnect(mPort);
}

QString DaemonSocket::peerOwnerProblem() const
{
    if (!mExpectedPeerOwner)
        return QString();
    QString why;
    const std::optional<uid_t> owner = platform::SocketOwner::ofPeer(
        mSocket->localAddress(), mSocket->localPort(), mSocket->peerAddress(), mSocket->peerPort(), &why);
    if (!owner)
        return QStringLiteral("Port %1 not checked: %2; not talking to it").arg(mPort).arg(why);
    if (*owner != *mExpectedPeerOwner)
        return QStringLiteral("Port %1 is held by user %2, not by the daemon's user %3; not talking to it")
            .arg(mPort)
            .arg(*owner)
            .arg(*mExpectedPeerOwner);
    return QString();
}

void DaemonSocket::onReadyRead()
{
    if (!isConnected())
        return;
    readAvailable();
    // Frames are handed on in batches, one per turn of the event loop; a
    // batch already waiting for its turn takes these bytes too.
    if (!mNextBatch.isActive())
        mNextBatch.start();
}

void DaemonSocket::readAvailable()
{
    // Read while no whole frame is held, or while little is held: a flood
    // then stays in the system's buffers instead of this process.
    while (mSocket->bytesAvailable() > 0 && !mReader.isRefused()
           && (!mReader.hasFrame() || mReader.bufferedBytes() < kReadAheadBytes))
        mReader.append(mSocket->read(kReadAheadBytes));
}

void DaemonSocket::handOnFrames()
{
    // A receiver that runs an event loop (a dialog, a blocking request) lets
    // the next batch's turn come inside it: the frames wait until it returns,
    // and the batch that is running goes on then.
    if (mHandingOn)
        return;
    // A receiver may close this link while handling a frame; stop cutting then.
    QPointer<DaemonSocket> alive(this);
    for (int handed = 0; handed < kFramesPerTurn; ++handed) {
        std::optional<QByteArray> body = mReader.next();
        if (!body)
            break;
        mHandingOn = true;
        emit didReadFrame(*body);
        if (!alive)
            return;
        mHandingOn = false;
        if (!isConnected())
            return;
    }
    readAvailable();
    if (mReader.isRefused()) {
        finish(mReader.refusal(), Drop::BadFrame);
        return;
    }
    if (mReader.hasFrame())
        mNextBatch.start();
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
    mNextBatch.stop();
    mReader.clear();
    mSocket->abort();
    emit didDisconnect(error, how);
}
