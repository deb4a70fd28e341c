/*
 * Plays the daemon's side of a local TCP connection for tests. start() listens and writes the port
 * to a file; a newcomer replaces the client before it. Messages travel both ways as frames, an
 * eight-byte little-endian length and then a JSON body. Incoming bytes gather in a buffer until a
 * frame is complete; the message is then recorded and announced by a signal, and the wait methods
 * watch that record while the event loop runs.
 */
#include "DaemonStandIn.h"

#include <QFile>

#include "EventLoopWait.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>
#include <QtEndian>

DaemonStandIn::DaemonStandIn(QObject *parent)
    : QObject(parent)
{
    connect(&mServer, &QTcpServer::newConnection, this, &DaemonStandIn::onNewConnection);
}

DaemonStandIn::~DaemonStandIn()
{
    stop();
}

bool DaemonStandIn::start(const QString &portFilePath, quint16 port)
{
    mPortFile = portFilePath;
    if (!listenOn(port))
        return false;
    // With port 0 the system picks the port, so the real number is read back; restart() listens on
    // it again, and the port file stays true.
    mPort = mServer.serverPort();
    // The daemon's own file: only it writes there, whatever the shared
    // folder gives the group.
    return platform::PropertyList::write(mPortFile, QVariantMap{{QStringLiteral("port"), int(mPort)}})
        && QFile::setPermissions(mPortFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void DaemonStandIn::stop()
{
    mServer.close();
    dropClient();
}

bool DaemonStandIn::restart()
{
    return listenOn(mPort);
}

bool DaemonStandIn::listenOn(quint16 port)
{
    if (port == 0)
        return mServer.listen(QHostAddress::LocalHost, 0);
    // A client that found nobody on the port may hold it for a turn of its
    // event loop (its connection landed on itself) before letting it go.
    return waitForCondition([this, port] { return mServer.listen(QHostAddress::LocalHost, port); });
}

bool DaemonStandIn::hasClient() const
{
    return mClient && mClient->state() == QAbstractSocket::ConnectedState;
}

bool DaemonStandIn::waitForClient(int timeoutMs)
{
    return waitForCondition([this] { return hasClient(); }, timeoutMs);
}

bool DaemonStandIn::waitForMessages(int count, int timeoutMs)
{
    // Counts from now: with 3 messages already recorded and a count of 2, it waits for the fifth.
    const qsizetype wanted = mReceived.size() + count;
    return waitForCondition([this, wanted] { return mReceived.size() >= wanted; }, timeoutMs);
}

bool DaemonStandIn::waitForDisconnect(int timeoutMs)
{
    return waitForCondition([this] { return !hasClient(); }, timeoutMs);
}

QList<QVariantMap> DaemonStandIn::receivedOfType(const QString &type) const
{
    QList<QVariantMap> found;
    for (const QVariantMap &message : mReceived) {
        if (message.value(QStringLiteral("type")).toString() == type)
            found.append(message);
    }
    return found;
}

// Sends a marker through the caller's function and waits for it to arrive here. A connection keeps
// its order, so what was sent on it before the marker has arrived by then. When the marker does
// not come, the messages so far are still returned and arrived is set to false. The record is
// emptied either way.
QList<QVariantMap> DaemonStandIn::settledMessages(const std::function<void(const QVariantMap &)> &send, bool *arrived)
{
    const QString marker = QStringLiteral("Marker");
    send({{QStringLiteral("type"), marker}, {QStringLiteral("data"), QVariantMap()}});
    const bool came = waitForCondition([this, &marker] { return !receivedOfType(marker).isEmpty(); });
    if (arrived)
        *arrived = came;
    QList<QVariantMap> settled;
    for (const QVariantMap &message : mReceived) {
        if (message.value(QStringLiteral("type")).toString() != marker)
            settled.append(message);
    }
    clearReceived();
    return settled;
}

void DaemonStandIn::clearReceived()
{
    mReceived.clear();
    mRawBodies.clear();
}

QByteArray DaemonStandIn::frame(const QByteArray &body)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(body.size()), bytes.data());
    return bytes + body;
}

QByteArray DaemonStandIn::frame(const QVariantMap &message)
{
    return frame(QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact));
}

void DaemonStandIn::send(const QVariantMap &message)
{
    sendRaw(frame(message));
}

void DaemonStandIn::sendProgress(const QVariantMap &base, const QList<int> &progressTypes)
{
    for (int type : progressTypes) {
        QVariantMap message = base;
        message.insert(QStringLiteral("progressType"), type);
        send(message);
    }
}

void DaemonStandIn::sendRaw(const QByteArray &bytes)
{
    if (!mClient)
        return;
    mClient->write(bytes);
    mClient->flush();
}

// The length goes out as given with no body behind it, so a test can announce a size it need not
// supply.
void DaemonStandIn::sendLengthOnly(quint64 length)
{
    QByteArray header(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(length, header.data());
    sendRaw(header);
}

void DaemonStandIn::dropClient()
{
    // The buffer is cleared along with the socket, or a half frame of the old client would be read
    // as the start of the new one's data.
    if (mClient) {
        mClient->abort();
        mClient->deleteLater();
    }
    mClient = nullptr;
    mBuffer.clear();
}

void DaemonStandIn::onNewConnection()
{
    while (QTcpSocket *socket = mServer.nextPendingConnection()) {
        dropClient();
        mClient = socket;
        ++mConnections;
        connect(socket, &QTcpSocket::readyRead, this, &DaemonStandIn::onReadyRead);
        if (!mGreeting.isEmpty())
            sendRaw(mGreeting);
    }
}

void DaemonStandIn::onReadyRead()
{
    if (!mClient)
        return;
    mBuffer.append(mClient->readAll());
    while (mBuffer.size() >= 8) {
        const quint64 length = qFromLittleEndian<quint64>(mBuffer.constData());
        // The 8 is taken from the size and not added to the length, as a length near the top of
        // the 64-bit range would wrap round to a small number. An unfinished body stays buffered
        // for the next read.
        if (quint64(mBuffer.size() - 8) < length)
            return;
        const QByteArray body = mBuffer.mid(8, qsizetype(length));
        mBuffer.remove(0, 8 + qsizetype(length));
        // Kept for each body, JSON object or not, so this list can be longer than the list of
        // messages.
        mRawBodies.append(body);
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isObject()) {
            mReceived.append(document.object().toVariantMap());
            emit messageReceived(mReceived.last());
        }
    }
}
