#include "foundation/net/RequestAttempt.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ProxyController.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>

namespace {

// Qt names the whole address in its error texts; a query (some legacy calls
// carry credentials there) or user information must not reach a trace.
QString withoutCredentials(QString text, const QUrl &url)
{
    const QString bare = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (form != bare)
            text.replace(form, bare);
    }
    return text;
}

} // namespace

RequestAttempt::RequestAttempt(NetworkManagerPool::Manager manager, const URLRequest &request,
                               const QSslConfiguration &ssl, const QString &traceName, QObject *parent)
    : QObject(parent)
    , mManager(std::move(manager))
    , mRequest(request)
    , mSsl(ssl)
    , mTraceName(traceName)
{
}

RequestAttempt::~RequestAttempt()
{
    abort();
}

void RequestAttempt::start()
{
    QNetworkRequest request = mRequest.networkRequest();
    if (request.url().scheme() == QLatin1String("https"))
        request.setSslConfiguration(mSsl);
    mReply = mManager->sendCustomRequest(request, mRequest.method, mRequest.body);
    connect(mReply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        mSslErrorText = texts.join(QStringLiteral("; "));
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("TLS verification failed for %1 (%2): %3")
                .arg(mRequest.url.host(), mTraceName, mSslErrorText),
            true);
    });
    connect(mReply, &QNetworkReply::finished, this, &RequestAttempt::onFinished);
}

void RequestAttempt::abort()
{
    if (!mReply)
        return;
    QNetworkReply *reply = mReply;
    mReply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void RequestAttempt::onFinished()
{
    QNetworkReply *reply = mReply;
    if (!reply)
        return;
    mReply = nullptr;
    reply->deleteLater();

    Result result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->isOpen())
        result.body = reply->readAll();
    // A status counts only when the reply itself arrived: a connection cut
    // in the middle of the body is a failed try, whatever its status line.
    const QNetworkReply::NetworkError code = reply->error();
    const bool transportFailed = code != QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied;
    if (status.isValid() && status.toInt() > 0 && !transportFailed) {
        result.gotReply = true;
        result.response.statusCode = status.toInt();
        result.response.url = reply->url();
        for (const auto &pair : reply->rawHeaderPairs())
            result.response.headers.append(pair);
    } else {
        result.body.clear();
        result.error.code = reply->error() == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError
                                                                      : reply->error();
        result.error.localizedDescription = withoutCredentials(reply->errorString(), mRequest.url);
        if (!mSslErrorText.isEmpty())
            result.error.localizedDescription += QStringLiteral(" (") + mSslErrorText + QLatin1Char(')');
    }
    emit finished(result);
}

QNetworkProxy RequestAttempt::proxyFor(const QUrl &url, const std::optional<QNetworkProxy> &proxy,
                                       const std::optional<QString> &userName, const QString &password)
{
    QNetworkProxy chosen = proxy.value_or(ProxyController::networkProxy(ProxyController::readSettings(), url));
    if (userName && chosen.type() != QNetworkProxy::NoProxy) {
        chosen.setUser(*userName);
        chosen.setPassword(password);
    }
    return chosen;
}

RequestAttempt::Result RequestAttempt::run()
{
    Result result;
    QEventLoop loop;
    QObject::connect(this, &RequestAttempt::finished, &loop, [&](const Result &r) {
        result = r;
        loop.quit();
    });
    start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

RequestAttempt::Result RequestAttempt::runSynchronously(NetworkManagerPool::Manager manager,
                                                        const URLRequest &request, const QSslConfiguration &ssl,
                                                        const QString &traceName)
{
    return RequestAttempt(std::move(manager), request, ssl, traceName).run();
}
