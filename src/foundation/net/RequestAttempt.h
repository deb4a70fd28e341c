#pragma once

#include "foundation/net/ConnectionError.h"
#include "foundation/net/URLRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <optional>

// One try of a request on a network manager of the calling thread. It ends
// in exactly one finished() signal. TLS errors are traced and never ignored;
// a proxy that keeps refusing the credentials is answered 3 times at most.
class RequestAttempt : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool gotReply = false; // an HTTP status arrived
        URLResponse response;
        QByteArray body;
        ConnectionError error; // set when !gotReply
    };

    RequestAttempt(QNetworkAccessManager *manager, const URLRequest &request,
                   const QNetworkProxy &proxy, const QSslConfiguration &ssl,
                   const QString &traceName, QObject *parent = nullptr);
    ~RequestAttempt() override;

    void start();
    // Stops without a finished() signal.
    void abort();

    static constexpr int kMaxProxyAuthAttempts = 3;

    // One try on a network manager of the calling thread, waited for in an
    // event loop of its own.
    static Result runSynchronously(QNetworkAccessManager *manager, const URLRequest &request,
                                   const QNetworkProxy &proxy, const QSslConfiguration &ssl,
                                   const QString &traceName);

    // The proxy of a try: the given one, or the settings file's choice for
    // the address; credentials given by the caller replace the file's.
    static QNetworkProxy proxyFor(const QUrl &url, const std::optional<QNetworkProxy> &proxy,
                                  const std::optional<QString> &userName, const QString &password);

signals:
    void finished(const RequestAttempt::Result &result);

private:
    void onFinished();
    void onProxyAuthentication(const QNetworkProxy &proxy, QAuthenticator *authenticator);

    QPointer<QNetworkAccessManager> mManager;
    URLRequest mRequest;
    QNetworkProxy mProxy;
    QSslConfiguration mSsl;
    QString mTraceName;
    QPointer<QNetworkReply> mReply;
    int mProxyAuthAttempts = 0;
    QString mSslErrorText;
};
