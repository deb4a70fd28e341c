/*
 * Serves scripted HTTP replies on a loopback port. Each connection gets a socket whose bytes
 * collect in its "buffer" property until head and body are complete; the request is then recorded,
 * answered at once or by a timer, and the connection closed. Sockets, timers and the list of
 * requests all live on the server's thread, so there is no lock, and nothing is served unless that
 * thread's event loop runs.
 */
#include "PlainHttpStandIn.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

// Splitting comes before decoding, so an encoded %26 or %3D stays inside its field. Only the first
// "=" separates, and a repeated key keeps its last value: "a=1=2&b&a=3" gives "3" for a and an
// empty value for b.
QMap<QString, QString> PlainHttpStandIn::queryFields(const Request &request)
{
    QMap<QString, QString> out;
    for (const QString &field : request.query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int equals = field.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? field : field.left(equals);
        const QString value = equals < 0 ? QString() : field.mid(equals + 1);
        out.insert(QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return out;
}

PlainHttpStandIn::PlainHttpStandIn(QObject *parent)
    : QTcpServer(parent)
{
}

// Port 0 lets the system pick a free port, so url() and hostAndPort() name a usable address only
// after this has returned true.
bool PlainHttpStandIn::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QUrl PlainHttpStandIn::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://%1%2").arg(hostAndPort(), path));
}

QString PlainHttpStandIn::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QList<PlainHttpStandIn::Request> PlainHttpStandIn::requestsFor(const QString &path) const
{
    QList<Request> out;
    for (const Request &request : mRequests) {
        if (request.path == path)
            out << request;
    }
    return out;
}

// Counts the requests recorded since the last clearRequests(); more than count is enough too.
bool PlainHttpStandIn::waitForRequests(int count, int timeoutMs)
{
    return waitForCondition([this, count] { return mRequests.size() >= count; }, timeoutMs);
}

// Takes the descriptor over itself, so nothing queues for nextPendingConnection(). A socket
// deletes itself on disconnect, or goes with the server, its parent.
void PlainHttpStandIn::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// TCP may deliver a request in pieces, so each call parses everything received so far from the
// start and returns until the request is whole.
void PlainHttpStandIn::onReadyRead(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    // value() gives an empty array past the end, so a malformed first line yields an empty method
    // or path, not an out-of-range access.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    const int mark = target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    // Kept encoded, unlike the path, because queryFields has to split it before decoding.
    request.query = mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1));
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headEnd 50 and a Content-Length of 10, the
    // request is whole at 64 bytes. Without that header length stays 0 and the request ends with
    // its head.
    if (buffer.size() < headEnd + 4 + length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    request.body = buffer.mid(headEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    // Recorded before it is answered, so a responder that reads requests() finds this one in it,
    // and a delayed reply does not hold up waitForRequests.
    mRequests.append(request);
    answer(socket, request);
}

void PlainHttpStandIn::answer(QTcpSocket *socket, const Request &request)
{
    Reply reply;
    if (mResponder)
        reply = mResponder(request);
    else if (mReplies.contains(request.path))
        reply = mReplies.value(request.path);
    else
        reply = Reply{404, {}, 0};
    // The client may hang up during the delay. The timer's context is the socket, so deleting the
    // socket also drops the pending reply.
    QPointer<QTcpSocket> guarded(socket);
    const auto send = [guarded, reply] {
        if (!guarded)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        head += "Content-Type: text/xml; charset=utf-8\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        guarded->write(head + reply.body);
        // Closes only after the bytes written above have gone out.
        guarded->disconnectFromHost();
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}
