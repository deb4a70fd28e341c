#pragma once

#include "EventLoopWait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

// The drives of the local network as the search sees them: a UDP socket on
// 127.0.0.1 with a random port that records every search datagram and
// answers each with the scripted replies, in order, sent from its own
// address or from another loopback address.
class SsdpDeviceStandIn : public QObject {
    Q_OBJECT
public:
    struct Reply {
        QByteArray datagram;
        QHostAddress from; // null: the stand-in's own address
    };

    explicit SsdpDeviceStandIn(QObject *parent = nullptr);

    bool start();
    QHostAddress address() const { return QHostAddress::LocalHost; }
    quint16 port() const { return mSocket.localPort(); }

    void setReplies(const QList<Reply> &replies) { mReplies = replies; }
    QList<QByteArray> searches() const { return mSearches; }
    bool waitForSearches(int count, int timeoutMs = kEventWaitMs);
    // Sends a datagram to the sender of the last search now.
    bool sendToLastSearcher(const Reply &reply);

    // A reply naming these locations, as a drive sends it.
    static QByteArray replyNaming(const QList<QByteArray> &locations, const QByteArray &header = "LOCATION: ");

private:
    void readSearches();

    QUdpSocket mSocket;
    QList<Reply> mReplies;
    QList<QByteArray> mSearches;
    QHostAddress mLastSender;
    quint16 mLastPort = 0;
};
