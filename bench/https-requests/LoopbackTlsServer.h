#pragma once

#include "SelfSignedIdentity.h"

#include <QTcpServer>
#include <QThread>

#include <atomic>

class QSslSocket;

// An HTTPS server on 127.0.0.1 that answers every request with status 200
// and a short body and keeps its connections open. It runs on a thread of
// its own, so that both clients measured pay the same for the server.
class LoopbackTlsServer : public QTcpServer {
    Q_OBJECT
public:
    explicit LoopbackTlsServer(const SelfSignedIdentity &identity);
    ~LoopbackTlsServer() override;

    // Listens on a random port and starts serving on the server's thread.
    bool startServing();
    quint16 port() const { return mPort; }
    int acceptedConnections() const { return mAccepted.load(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QSslSocket *socket);

    SelfSignedIdentity mIdentity;
    QThread mThread;
    quint16 mPort = 0;
    std::atomic<int> mAccepted{0};
};
