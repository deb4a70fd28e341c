#pragma once

#include "EventLoopWait.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVariantMap>

#include <functional>

// Plays the background daemon on the loopback address for tests.
//
//   DaemonStandIn daemon;                  // not listening yet
//   daemon.start(portFilePath);            // listens on 127.0.0.1, writes {"port": N} (mode 0644)
//   daemon.waitForClient();                // runs the event loop until the client connects
//   daemon.waitForMessages(1);             // ... until one more message has arrived
//   daemon.received();                     // every message received, in order, decoded
//   daemon.receivedOfType("PingMessage");  // the same, filtered by "type"
//   daemon.send({{"type", "operationProgress"}, ...});      // one framed JSON message
//   daemon.sendProgress({...}, {0, 1, 6});                  // one message per progress type
//   daemon.sendRaw(DaemonStandIn::frame("not json"));       // any bytes at all
//   daemon.sendLengthOnly(1ull << 40);                      // a header announcing a huge body
//   daemon.setGreeting(bytes);             // bytes sent to every new client at once
//   daemon.dropClient();                   // closes the connection as a crash would
//   daemon.stop(); daemon.restart();       // stops listening; listens again on the same port
//
// Frames are an 8-byte little-endian length and the body. Bodies that are not
// JSON objects are recorded in rawBodies() as well. Only one client is served;
// a new connection replaces the old one.
class DaemonStandIn : public QObject {
    Q_OBJECT
public:
    explicit DaemonStandIn(QObject *parent = nullptr);
    ~DaemonStandIn() override;

    // Listens on a free port (or on port when given, waiting for it to be
    // free) and writes the port file.
    bool start(const QString &portFilePath, quint16 port = 0);
    void stop();
    // Listens again on the port used before.
    bool restart();
    quint16 port() const { return mPort; }
    bool isListening() const { return mServer.isListening(); }
    bool hasClient() const;
    int connectionCount() const { return mConnections; }

    // Event-loop waits; false when the time ran out.
    bool waitForClient(int timeoutMs = kEventWaitMs);
    bool waitForMessages(int count, int timeoutMs = kEventWaitMs);
    bool waitForDisconnect(int timeoutMs = kEventWaitMs);

    QList<QVariantMap> received() const { return mReceived; }
    QList<QVariantMap> receivedOfType(const QString &type) const;
    QList<QByteArray> rawBodies() const { return mRawBodies; }
    void clearReceived();
    // What the code under test has sent once a marker it sends after them
    // (through send) has arrived: what is missing then was never sent. The
    // marker is left out and the record cleared; false marks a marker that
    // never came.
    QList<QVariantMap> settledMessages(const std::function<void(const QVariantMap &marker)> &send,
                                       bool *arrived = nullptr);

    void send(const QVariantMap &message);
    // Sends copies of base with "progressType" set to each value in turn.
    void sendProgress(const QVariantMap &base, const QList<int> &progressTypes);
    void sendRaw(const QByteArray &bytes);
    void sendLengthOnly(quint64 length);
    // Bytes written to each client as soon as it connects (none when empty).
    void setGreeting(const QByteArray &bytes) { mGreeting = bytes; }
    void dropClient();

    static QByteArray frame(const QByteArray &body);
    static QByteArray frame(const QVariantMap &message);

signals:
    void messageReceived(const QVariantMap &message);

private:
    // A given port is tried again until it is free (within the event wait).
    bool listenOn(quint16 port);
    void onNewConnection();
    void onReadyRead();

    QTcpServer mServer;
    QPointer<QTcpSocket> mClient;
    QByteArray mBuffer;
    QList<QVariantMap> mReceived;
    QList<QByteArray> mRawBodies;
    QByteArray mGreeting;
    QString mPortFile;
    quint16 mPort = 0;
    int mConnections = 0;
};
