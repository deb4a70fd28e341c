/*
 * Receives search datagrams on a loopback socket, stores each one and answers it at once from the
 * scripted replies. The last sender's address and port are kept, so a test can also send a late
 * reply by hand. Everything runs from the socket's readyRead signal, so the event loop has to turn
 * for searches to be seen.
 */
#include "SsdpDeviceStandIn.h"

#include <QNetworkDatagram>

SsdpDeviceStandIn::SsdpDeviceStandIn(QObject *parent)
    : QObject(parent)
{
    connect(&mSocket, &QUdpSocket::readyRead, this, &SsdpDeviceStandIn::readSearches);
}

bool SsdpDeviceStandIn::start()
{
    return mSocket.bind(QHostAddress::LocalHost, 0);
}

bool SsdpDeviceStandIn::waitForSearches(int count, int timeoutMs)
{
    return waitForCondition([this, count] { return mSearches.size() >= count; }, timeoutMs);
}

void SsdpDeviceStandIn::readSearches()
{
    // Drains the socket, since one readyRead may stand for several datagrams and is not repeated
    // while some are left unread.
    while (mSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = mSocket.receiveDatagram();
        mSearches << datagram.data();
        mLastSender = datagram.senderAddress();
        mLastPort = quint16(datagram.senderPort());
        for (const Reply &reply : std::as_const(mReplies))
            sendToLastSearcher(reply);
    }
}

bool SsdpDeviceStandIn::sendToLastSearcher(const Reply &reply)
{
    // Port 0 means that no search has arrived yet, so there is nobody to answer.
    if (mLastPort == 0)
        return false;
    if (reply.from.isNull())
        return mSocket.writeDatagram(reply.datagram, mLastSender, mLastPort) == reply.datagram.size();
    // A temporary socket gives the reply another source address; its source port is a random one
    // too, not port().
    QUdpSocket other;
    if (!other.bind(reply.from, 0))
        return false;
    return other.writeDatagram(reply.datagram, mLastSender, mLastPort) == reply.datagram.size();
}

QByteArray SsdpDeviceStandIn::replyNaming(const QList<QByteArray> &locations, const QByteArray &header)
{
    QByteArray out = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n";
    for (const QByteArray &location : locations)
        out += header + location + "\r\n";
    out += "SERVER: Linux/1.0 UPnP/1.0 Drive/1.0\r\n\r\n";
    return out;
}
