#pragma once

#include "EventLoopWait.h"
#include "WebServiceStandIn.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A plain HTTP server on 127.0.0.1 with a random port, for the devices on
// the local network that speak nothing else. Each path answers with its
// scripted reply (or the responder's, when set); an unscripted path answers
// 404. Every request is recorded. Runs on the thread that made it.
class PlainHttpStandIn : public QTcpServer {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0; // wait this long before answering

        static Reply ok(const QByteArray &body) { return Reply{200, body, 0}; }
        static Reply delayed(int ms, const QByteArray &body) { return Reply{200, body, ms}; }
    };
    // The same record as the HTTPS stand-in's (no client certificate here).
    using Request = WebServiceStandIn::Request;
    // The query's fields, percent-decoded ("+" stays "+").
    static QMap<QString, QString> queryFields(const Request &request);
    using Responder = std::function<Reply(const Request &)>;

    explicit PlainHttpStandIn(QObject *parent = nullptr);

    bool start();
    QUrl url(const QString &path = QString()) const;
    // "127.0.0.1:<port>".
    QString hostAndPort() const;

    void setReply(const QString &path, const Reply &reply) { mReplies.insert(path, reply); }
    void setResponder(Responder responder) { mResponder = std::move(responder); }

    QList<Request> requests() const { return mRequests; }
    QList<Request> requestsFor(const QString &path) const;
    void clearRequests() { mRequests.clear(); }
    bool waitForRequests(int count, int timeoutMs = kEventWaitMs);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QMap<QString, Reply> mReplies;
    Responder mResponder;
    QList<Request> mRequests;
};
