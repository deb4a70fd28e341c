/*
 * Accepts TLS connections, parses HTTP requests out of a buffer kept for each socket, and answers
 * them from scripted replies. incomingConnection() sets up the socket and its Connection record,
 * onReadyRead() collects bytes and cuts out whole requests, and handleRequest() picks and sends
 * the reply, at once or from a timer. In proxy mode a plain CONNECT comes first and TLS starts
 * only after it is accepted. mConnections owns the records and loses an entry when its socket
 * disconnects, so code that may have closed a socket has to look its record up again. The
 * certificate settings are read when a connection is accepted, so set them before the client
 * connects.
 */
#include "WebServiceStandIn.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace {

// Requests larger than this are a test's mistake, not something to buffer.
constexpr int kMaxRequestSize = 64 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// State of one socket: the bytes received but not yet consumed, and how far the proxy exchange has
// come. Freed by the disconnected handler, or by the server's destructor for sockets still open
// then.
struct WebServiceStandIn::Connection {
    QByteArray buffer;
    bool tunnelOpen = false; // proxy mode: CONNECT accepted, TLS started
};

QByteArray WebServiceStandIn::Request::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    // hasHeader() tests for null, so a missing header must come back null and not merely empty.
    return QByteArray();
}

QMap<QString, QString> WebServiceStandIn::Request::formFields() const
{
    QMap<QString, QString> fields;
    // The body is split before it is decoded, so encoded separators stay in the value:
    // "a=x%26y%3Dz" gives field "a" the value "x&y=z". A part without "=" is skipped, and of a
    // repeated name the last value stays.
    for (const QByteArray &part : body.split('&')) {
        const int equals = part.indexOf('=');
        if (equals < 0)
            continue;
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(part.left(equals))),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(part.mid(equals + 1))));
    }
    return fields;
}

QStringList WebServiceStandIn::Request::numberedFormFields(const QString &name) const
{
    const QMap<QString, QString> fields = formFields();
    QStringList values;
    // Counting starts at 1 and ends at the first gap: with fields f1, f2 and f4, the name "f"
    // gives two values.
    for (int i = 1; fields.contains(name + QString::number(i)); ++i)
        values << fields.value(name + QString::number(i));
    return values;
}

WebServiceStandIn::WebServiceStandIn(const QList<QSslCertificate> &chain, const QSslKey &key, QObject *parent)
    : QTcpServer(parent)
    , mChain(chain)
    , mKey(key)
{
}

std::unique_ptr<WebServiceStandIn> WebServiceStandIn::startForgedProxy()
{
    const TestCertificates &certs = TestCertificates::shared();
    auto proxy = std::make_unique<WebServiceStandIn>(certs.forgedChain(), certs.forgedServerKey);
    proxy->setInterceptingProxy(true);
    // Null when the port could not be opened, so the caller has to check before using the proxy.
    return proxy->start() ? std::move(proxy) : nullptr;
}

WebServiceStandIn::~WebServiceStandIn()
{
    close();
    for (auto it = mConnections.begin(); it != mConnections.end(); ++it) {
        // Disconnected from this object first: abort() emits disconnected, and that handler would
        // take the entry out of mConnections in the middle of this loop. The sockets themselves
        // are children and go with the server.
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.value();
    }
    mConnections.clear();
}

bool WebServiceStandIn::start()
{
    // Port 0 lets the system choose a free one. serverPort() is 0 until this succeeds, so url()
    // and hostAndPort() are of use only afterwards.
    return listen(QHostAddress::LocalHost, 0);
}

QUrl WebServiceStandIn::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://localhost:%1%2").arg(serverPort()).arg(path));
}

QString WebServiceStandIn::hostAndPort() const
{
    return QStringLiteral("localhost:%1").arg(serverPort());
}

// Needs a listening server, since the port becomes part of every URL key written here.
void WebServiceStandIn::pointServiceKeysAt(TestEnvironment &environment) const
{
    const QString pemPath = environment.root() + QStringLiteral("/pinned-root.pem");
    TestCertificates::shared().writeRootPem(pemPath);
    const QString base = url().toString();
    environment.setKeys({{QStringLiteral("PinnedRootCertificatePath"), pemPath},
                         {QStringLiteral("ProxyPingURL"), base + QLatin1Char('/')},
                         {QStringLiteral("SyncStorageHostURL"), base},
                         {QStringLiteral("WebApplicationHostURL"), base},
                         {QStringLiteral("AccountScriptHostURL"), base},
                         {QStringLiteral("RestApplicationHostURL"), base},
                         {QStringLiteral("SyncWebSiteHostURL"), base}});
}

void WebServiceStandIn::setReplies(const QString &path, const QList<Reply> &replies)
{
    // Replaces whatever was left of an earlier script for the path. An empty list makes the path
    // answer 404.
    mReplies.insert(path, replies);
}

QList<WebServiceStandIn::Request> WebServiceStandIn::requestsFor(const QString &path) const
{
    QList<Request> found;
    for (const Request &request : mRequests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

void WebServiceStandIn::setInterceptingProxy(bool on, const QByteArray &userColonPassword)
{
    mProxyMode = on;
    mProxyCredential = userColonPassword;
}

bool WebServiceStandIn::waitForRequests(int count, int timeoutMs)
{
    // Counts all requests since the start or the last clearRequests(), including those that came
    // in before this call.
    return waitForCondition([this, count] { return mRequests.size() >= count; }, timeoutMs);
}

void WebServiceStandIn::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++mAccepted;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(mChain);
    configuration.setPrivateKey(mKey);
    // Without an authority the client is not asked for a certificate at all. With one, the
    // handshake fails unless the client's certificate leads to that authority, because it replaces
    // the whole list of accepted roots.
    if (mClientAuthority.isNull()) {
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else {
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setCaCertificates({mClientAuthority});
    }
    socket->setSslConfiguration(configuration);
    // Entered before the signals are connected, so that onReadyRead() finds a record for the first
    // bytes.
    mConnections.insert(socket, new Connection);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        delete mConnections.take(socket);
        // Deleted later because the socket is still emitting the signal that runs this handler.
        socket->deleteLater();
    });
    connect(socket, &QSslSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError) {
        // A client that refuses our chain just goes away.
        socket->abort();
    });
    // A proxy's client speaks plain text first; handleConnect() starts TLS for it.
    if (!mProxyMode)
        socket->startServerEncryption();
}

// Returns true only when the tunnel was opened; false stands for a head still incomplete as well
// as for refused credentials.
bool WebServiceStandIn::handleConnect(QSslSocket *socket, Connection &state)
{
    const int end = state.buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = state.buffer.left(end);
    // Takes the blank line along (4 bytes), so that what follows in the buffer belongs to the
    // tunnel.
    state.buffer.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray requestLine = lines.value(0).trimmed();
    mConnects.append(requestLine);
    QByteArray authorization;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Proxy-Authorization", Qt::CaseInsensitive) == 0)
            authorization = line.mid(colon + 1).trimmed();
    }
    // The whole value is compared, scheme included: for "a:b" the header must read "Basic YTpi".
    // An empty credential lets every CONNECT through.
    if (!mProxyCredential.isEmpty() && authorization != "Basic " + mProxyCredential.toBase64()) {
        socket->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                      "Proxy-Authenticate: Basic realm=\"stand-in\"\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n");
        // Closes only after the pending bytes are written, so the 407 still reaches the client;
        // abort() would discard it.
        socket->disconnectFromHost();
        return false;
    }
    // This answer must go out unencrypted, so it is written before TLS starts on the same socket.
    socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
    state.tunnelOpen = true;
    socket->startServerEncryption();
    return true;
}

void WebServiceStandIn::onReadyRead(QSslSocket *socket)
{
    Connection *state = mConnections.value(socket);
    if (!state)
        return;
    state->buffer += socket->readAll();
    if (state->buffer.size() > kMaxRequestSize) {
        // This also frees the record through the disconnected handler, so state must not be used
        // after it.
        socket->abort();
        return;
    }
    if (mProxyMode && !state->tunnelOpen) {
        handleConnect(socket, *state);
        return;
    }

    // A kept connection may carry the next request right behind this one.
    Request request;
    while (takeRequest(socket, *state, &request)) {
        // Recorded before it is answered, so requests whose reply is delayed or dropped count too.
        mRequests.append(request);
        handleRequest(socket, request);
        // The reply may have closed the connection and freed the record, so the old pointer cannot
        // be trusted here.
        state = mConnections.value(socket);
        if (!state)
            return;
    }
}

// Leaves the buffer untouched until head and body are both complete; until then the head is parsed
// again each time bytes arrive. With the blank line at offset 60 and a Content-Length of 10, it
// waits for 74 bytes, takes the body from offset 64 and removes all 74.
bool WebServiceStandIn::takeRequest(QSslSocket *socket, Connection &state, Request *request)
{
    const int end = state.buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = state.buffer.left(end).split('\n');
    *request = Request();
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request->method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // The query is cut off before decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?x=1" gives path "/a?b" and query "x=1".
    const int question = target.indexOf('?');
    request->path = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
    request->query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
    // Stays 0 without a Content-Length header, and the request then counts as having no body.
    qsizetype length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request->headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    if (state.buffer.size() < end + 4 + length)
        return false;
    request->body = state.buffer.mid(end + 4, length);
    request->clientCertificate = socket->peerCertificate();
    state.buffer.remove(0, end + 4 + length);
    return true;
}

WebServiceStandIn::Reply WebServiceStandIn::nextReply(const QString &path)
{
    auto it = mReplies.find(path);
    if (it == mReplies.end() || it->isEmpty())
        return Reply::withStatus(404, "no reply scripted for this path");
    // Taking the reply out of the stored list is what advances the script; the last one is left in
    // place to repeat.
    if (it->size() > 1)
        return it->takeFirst();
    return it->first();
}

void WebServiceStandIn::handleRequest(QSslSocket *socket, const Request &request)
{
    // Chosen on arrival, not when sent, so a delayed reply does not change which reply the next
    // request gets.
    const Reply reply = nextReply(request.path);
    // The socket may be deleted before a delayed reply is due; the guarded pointer then turns null
    // and nothing is sent.
    QPointer<QSslSocket> guarded(socket);
    const bool keepAlive = mKeepAlive;
    const QPointer<WebServiceStandIn> self(this);
    auto send = [self, guarded, reply, keepAlive] {
        if (!guarded)
            return;
        if (reply.drop) {
            guarded->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        bool hasType = false;
        for (const auto &header : reply.headers) {
            head += header.first + ": " + header.second + "\r\n";
            hasType = hasType || header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!hasType)
            head += "Content-Type: text/plain; charset=utf-8\r\n";
        // For a broken reply the length is 1000 bytes too large: "partial" is announced as 1007
        // bytes, so the client can tell that the body was cut short.
        const qsizetype announced = reply.body.size() + (reply.breakOff ? 1000 : 0);
        head += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: "
            + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
        if (reply.dripMs > 0) {
            guarded->write(head);
            auto *drip = new QTimer(guarded);
            // Shared, because the count has to outlive this call and carry over from tick to tick.
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(guarded, &QAbstractSocket::disconnected, drip, [self, drip] {
                // A timer still running means the last byte was not out yet. One already stopped
                // belongs to a drip that was counted as whole.
                if (drip->isActive() && self)
                    ++self->mDripsCut;
                drip->stop();
            });
            QObject::connect(drip, &QTimer::timeout, guarded, [self, guarded, drip, sent, reply, keepAlive] {
                // Each tick sends one byte: a 3-byte body at 50 ms goes out at 50, 100 and 150 ms,
                // and the third tick also ends the drip. An empty body counts as whole at the
                // first tick.
                if (*sent < reply.body.size())
                    guarded->write(reply.body.mid((*sent)++, 1));
                if (*sent < reply.body.size())
                    return;
                // Whole once the last byte is out: the client may go at once.
                drip->stop();
                if (self)
                    ++self->mDripsWhole;
                if (!keepAlive)
                    guarded->disconnectFromHost();
            });
            drip->start(reply.dripMs);
            return;
        }
        guarded->write(head + reply.body);
        if (reply.breakOff) {
            // abort() throws away unsent bytes, so the partial body is pushed out first, blocking
            // for up to a second.
            guarded->flush();
            guarded->waitForBytesWritten(1000);
            guarded->abort();
            return;
        }
        if (!keepAlive)
            guarded->disconnectFromHost();
    };
    // With this object as the timer's context, a delayed reply is dropped when the server is
    // destroyed. Without a delay the reply is sent inside onReadyRead()'s loop.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}
