#pragma once

#include "EventLoopWait.h"
#include "TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QPair>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QSslSocket;
class TestEnvironment;

// The service's web endpoints for tests: an HTTPS server on 127.0.0.1 with a
// random port, presenting a certificate chain made at test time (by default
// "localhost" under TestCertificates' root, which tests install as the
// pinned root). Each path answers with scripted replies, taken in order, the
// last one repeating; an unscripted path answers 404. Every request is
// recorded. It runs on the thread that made it: a test that calls a blocking
// client does so from a worker thread or through a client that runs its own
// event loop.
//
// As an intercepting proxy (setInterceptingProxy) it first accepts a plain
// "CONNECT" (asking for Basic credentials when told to), then answers TLS
// itself with its own chain, as a proxy that inspects traffic would.
class WebServiceStandIn : public QTcpServer {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;       // wait this long before answering
        bool drop = false;     // close the connection without answering
        bool breakOff = false; // announce more body than is sent, then cut
        int dripMs = 0;        // send the body one byte at a time, this far apart

        static Reply ok(const QByteArray &body) { return Reply{200, body, {}, 0, false, false}; }
        static Reply withStatus(int code, const QByteArray &body = {}) { return Reply{code, body, {}, 0, false, false}; }
        // Qt resends a request whose connection closes before any answer, so
        // one dropped try may reach the server several times; broken() is the
        // failure to count tries with.
        static Reply dropped() { return Reply{0, {}, {}, 0, true, false}; }
        // Status 200 and part of the body, then the connection is cut.
        static Reply broken(const QByteArray &partial = "partial") { return Reply{200, partial, {}, 0, false, true}; }
        static Reply delayed(int ms, const QByteArray &body = {}) { return Reply{200, body, {}, ms, false, false}; }
        // Status 200 at once, then the body a byte every everyMs: a server that
        // never falls silent long enough for a silence limit.
        static Reply dripping(int everyMs, const QByteArray &body)
        {
            return Reply{200, body, {}, 0, false, false, everyMs};
        }
    };

    struct Request {
        QByteArray method;
        QString path;  // decoded, without the query
        QString query; // as sent, without "?"
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QSslCertificate clientCertificate; // null when none was presented

        // The first header of that name (case-insensitive); null when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const { return !header(name).isNull(); }
        // The form body's fields, percent-decoded ("+" stays "+").
        QMap<QString, QString> formFields() const;
        // The values of the fields "<name>1", "<name>2"... in order, up to
        // the first number missing.
        QStringList numberedFormFields(const QString &name) const;
    };

    // An intercepting proxy that presents TestCertificates' forged chain,
    // already listening: what the trust check must refuse.
    static std::unique_ptr<WebServiceStandIn> startForgedProxy();

    explicit WebServiceStandIn(const QList<QSslCertificate> &chain = TestCertificates::shared().serverChain(),
                               const QSslKey &key = TestCertificates::shared().serverKey,
                               QObject *parent = nullptr);
    ~WebServiceStandIn() override;

    // Listens on 127.0.0.1, random port.
    bool start();
    // "https://localhost:<port>" followed by path.
    QUrl url(const QString &path = QString()) const;
    // "localhost:<port>", for calls that take a server name.
    QString hostAndPort() const;

    // Points the environment's service hosts ("SyncStorageHostURL",
    // "WebApplicationHostURL", "AccountScriptHostURL", "RestApplicationHostURL",
    // "SyncWebSiteHostURL", "ProxyPingURL") at this stand-in, and installs TestCertificates' root
    // as the pinned root ("PinnedRootCertificatePath").
    void pointServiceKeysAt(TestEnvironment &environment) const;

    void setReplies(const QString &path, const QList<Reply> &replies);
    void setReply(const QString &path, const Reply &reply) { setReplies(path, {reply}); }

    QList<Request> requests() const { return mRequests; }
    QList<Request> requestsFor(const QString &path) const;
    void clearRequests() { mRequests.clear(); }

    // Asks every client for a certificate issued by the authority and
    // refuses the connection without one.
    void requireClientCertificate(const QSslCertificate &authority) { mClientAuthority = authority; }

    // Plays an intercepting proxy. A non-empty credential asks every CONNECT
    // for "Proxy-Authorization: Basic <base64 of user:password>".
    void setInterceptingProxy(bool on, const QByteArray &userColonPassword = {});
    // The CONNECT lines received in proxy mode, accepted or not.
    QList<QByteArray> connectRequests() const { return mConnects; }

    // Keeps each connection open after a reply ("Connection: keep-alive"),
    // as the service does; by default every reply closes its connection.
    void setKeepAlive(bool on) { mKeepAlive = on; }
    // Connections accepted since the start: a client that keeps its
    // connection opens one for many requests.
    int acceptedConnections() const { return mAccepted; }
    // Dripping replies sent whole, and those whose client went away before
    // the last byte: a client that gave up waiting.
    int dripsSentWhole() const { return mDripsWhole; }
    int dripsCut() const { return mDripsCut; }

    // Runs the calling thread's event loop until count requests came in (or
    // the time ran out); true when they did.
    bool waitForRequests(int count, int timeoutMs = kEventWaitMs);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    void onReadyRead(QSslSocket *socket);
    // Takes one whole request off the connection's buffer, if there is one.
    bool takeRequest(QSslSocket *socket, Connection &state, Request *request);
    bool handleConnect(QSslSocket *socket, Connection &state);
    void handleRequest(QSslSocket *socket, const Request &request);
    Reply nextReply(const QString &path);

    QList<QSslCertificate> mChain;
    QSslKey mKey;
    QSslCertificate mClientAuthority;
    QMap<QString, QList<Reply>> mReplies;
    QList<Request> mRequests;
    bool mProxyMode = false;
    bool mKeepAlive = false;
    int mAccepted = 0;
    int mDripsWhole = 0;
    int mDripsCut = 0;
    QByteArray mProxyCredential;
    QList<QByteArray> mConnects;
    QMap<QSslSocket *, Connection *> mConnections;
};
