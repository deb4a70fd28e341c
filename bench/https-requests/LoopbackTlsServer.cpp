/*
 * Serves HTTPS on a worker thread, where a fixed "ok" response answers each complete request.
 * startServing moves the object to that thread, so accepting, handshakes and reads all run in its
 * event loop. Bytes of an unfinished request wait in the socket's "pending" property until serve
 * gets more.
 */
#include "LoopbackTlsServer.h"

#include <QSslConfiguration>
#include <QSslSocket>

LoopbackTlsServer::LoopbackTlsServer(const SelfSignedIdentity &identity)
    : mIdentity(identity)
{
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    // The sockets belong to the server's thread, so they are deleted there, and only code on that
    // thread may move the object back. The blocking call needs the thread running, which
    // startServing sees to even when listening fails.
    QMetaObject::invokeMethod(this, [this] {
        close();
        qDeleteAll(findChildren<QSslSocket *>());
        moveToThread(mThread.thread());
    }, Qt::BlockingQueuedConnection);
    mThread.quit();
    mThread.wait();
}

bool LoopbackTlsServer::startServing()
{
    mThread.start();
    moveToThread(&mThread);
    bool listening = false;
    // Blocking keeps the captured local valid and sets mPort before the caller can read it.
    QMetaObject::invokeMethod(this, [this, &listening] {
        listening = listen(QHostAddress::LocalHost, 0);
        mPort = serverPort();
    }, Qt::BlockingQueuedConnection);
    return listening;
}

void LoopbackTlsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Counted before the handshake, so a connection whose handshake fails counts too.
    ++mAccepted;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(mIdentity.certificate);
    configuration.setPrivateKey(mIdentity.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(configuration);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void LoopbackTlsServer::serve(QSslSocket *socket)
{
    // One read may bring part of a request or several requests.
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // With the body "a=1" the length is 3, so the request is complete 3 bytes after the blank
        // line.
        if (buffer.size() < end + 4 + length)
            break;
        buffer.remove(0, end + 4 + length);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
                      "Connection: keep-alive\r\n\r\nok");
    }
    socket->setProperty("pending", buffer);
}
