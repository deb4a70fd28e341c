#pragma once

#include "foundation/net/ConnectionError.h"
#include "foundation/net/NetworkManagerPool.h"
#include "foundation/net/URLRequest.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <optional>

// One try of a request on a network manager of the calling thread, which
// it keeps until it ends (the manager goes through its own proxy). It ends
// in exactly one finished() signal. TLS errors are traced and never ignored.
class RequestAttempt : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool gotReply = false; // an HTTP status arrived
        URLResponse response;
        QByteArray body;
        ConnectionError error; // set when !gotReply

        bool succeeded() const { return gotReply && response.statusCode == 200; }
        // How a try that did not succeed failed: no reply, or its status.
        ConnectionError failure() const { return gotReply ? ConnectionError::fromStatus(response.statusCode, body) : error; }
    };

    RequestAttempt(NetworkManagerPool::Manager manager, const URLRequest &request, const QSslConfiguration &ssl,
                   const QString &traceName, QObject *parent = nullptr);
    ~RequestAttempt() override;

    // What a blocking wait lets through besides timers and sockets. A wait
    // that takes input lets the window answer and be closed meanwhile; its
    // caller has disabled what would start the same request again.
    enum class Wait { HoldsInput, TakesInput };

    void start();
    // Starts and waits for the end in an event loop of its own. A wait ended
    // from outside (endWaits, or the application's exit) gives a result
    // whose error has waitEnded set.
    Result run(Wait wait = Wait::HoldsInput);
    // Stops without a finished() signal.
    void abort();
    // Ends every wait of run() on the calling thread at once: the
    // application is closing.
    static void endWaits();

    // While it lives, the window's close ends the waits of run() started on
    // this thread meanwhile, as endWaits() ends them all at the
    // application's close: what a window asked for ends with the window.
    // The window closes by hiding (not by being minimised) or by going.
    class WaitsEndWith : public QObject {
    public:
        explicit WaitsEndWith(QObject *window);
        ~WaitsEndWith() override;
        WaitsEndWith(const WaitsEndWith &) = delete;
        WaitsEndWith &operator=(const WaitsEndWith &) = delete;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        void endWaitsSince();

        QPointer<QObject> mWindow;
        // How many waits had started when this began.
        qsizetype mDepth = 0;
    };

    // One try on a network manager of the calling thread, waited for in an
    // event loop of its own.
    static Result runSynchronously(NetworkManagerPool::Manager manager, const URLRequest &request,
                                   const QSslConfiguration &ssl, const QString &traceName,
                                   Wait wait = Wait::HoldsInput);

    // The proxy of a try: the given one, or the settings file's choice for
    // the address; credentials given by the caller replace the file's.
    static QNetworkProxy proxyFor(const QUrl &url, const std::optional<QNetworkProxy> &proxy,
                                  const std::optional<QString> &userName, const QString &password);

signals:
    void finished(const RequestAttempt::Result &result);

private:
    void onFinished();
    // Takes what arrived so far; stops a reply that grows past the
    // request's limit.
    void readAvailable();
    void refuseTooLarge();
    // Stops the reply and ends the try as failed, from the event loop.
    void giveUp(QNetworkReply::NetworkError code, const QString &description);
    void endWait();

    NetworkManagerPool::Manager mManager;
    URLRequest mRequest;
    QSslConfiguration mSsl;
    QString mTraceName;
    QPointer<QNetworkReply> mReply;
    QString mSslErrorText;
    QByteArray mBody;
    // The limit on the try's whole time.
    QTimer mTimeLimit;
    QEventLoop *mWait = nullptr;
    bool mWaitEnded = false;
};
