#include "foundation/net/RequestAttempt.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ProxyController.h"

#include <QEvent>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>

#include <algorithm>
#include <utility>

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

// What the reply holds, up to room bytes. QIODevice::read(n) allocates n
// bytes before it reads, so each read asks for what is there, never for the
// whole limit; a decompressing reply may hold more than it first tells.
QByteArray readAvailableUpTo(QNetworkReply *reply, qint64 room)
{
    QByteArray bytes;
    while (bytes.size() < room) {
        const qint64 count = std::min(reply->bytesAvailable(), room - bytes.size());
        const QByteArray chunk = count > 0 ? reply->read(count) : QByteArray();
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    return bytes;
}

// The attempts waiting in run() on this thread, innermost last.
thread_local QList<RequestAttempt *> tWaiting;

} // namespace

RequestAttempt::RequestAttempt(NetworkManagerPool::Manager manager, const URLRequest &request,
                               const QSslConfiguration &ssl, const QString &traceName, QObject *parent)
    : QObject(parent)
    , mManager(std::move(manager))
    , mRequest(request)
    , mSsl(ssl)
    , mTraceName(traceName)
{
    mTimeLimit.setSingleShot(true);
    mTimeLimit.callOnTimeout(this, [this] {
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Request to %1 (%2) given up: no whole reply within %3 ms")
                .arg(mRequest.url.host(), mTraceName)
                .arg(mRequest.totalTimeoutMs),
            true);
        giveUp(QNetworkReply::TimeoutError,
               QStringLiteral("No whole reply within %1 seconds").arg(mRequest.totalTimeoutMs / 1000.0));
    });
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
    // Read as it comes, so that the limit holds before the whole reply is in.
    connect(mReply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = mReply ? mReply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (length.isValid() && length.toLongLong() > mRequest.maxReplyBytes)
            refuseTooLarge();
    });
    connect(mReply, &QNetworkReply::readyRead, this, &RequestAttempt::readAvailable);
    connect(mReply, &QNetworkReply::finished, this, &RequestAttempt::onFinished);
    // The silence limit alone lets a server that sends a byte now and then
    // hold the try for as long as it likes.
    if (mRequest.totalTimeoutMs > 0)
        mTimeLimit.start(mRequest.totalTimeoutMs);
}

void RequestAttempt::readAvailable()
{
    if (!mReply)
        return;
    mBody += readAvailableUpTo(mReply, mRequest.maxReplyBytes + 1 - mBody.size());
    if (mBody.size() > mRequest.maxReplyBytes)
        refuseTooLarge();
}

void RequestAttempt::refuseTooLarge()
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Reply from %1 (%2) refused: larger than %3 bytes")
            .arg(mRequest.url.host(), mTraceName)
            .arg(mRequest.maxReplyBytes),
        true);
    giveUp(QNetworkReply::UnknownContentError, QStringLiteral("The reply is larger than %1 bytes").arg(mRequest.maxReplyBytes));
}

void RequestAttempt::giveUp(QNetworkReply::NetworkError code, const QString &description)
{
    abort();
    mBody.clear();
    // From the event loop, not from inside the reply's own signal: the
    // receiver may delete this attempt.
    QMetaObject::invokeMethod(
        this,
        [this, code, description] {
            Result result;
            result.error.code = code;
            result.error.localizedDescription = description;
            emit finished(result);
        },
        Qt::QueuedConnection);
}

void RequestAttempt::abort()
{
    mTimeLimit.stop();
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
    mTimeLimit.stop();
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->isOpen())
        mBody += readAvailableUpTo(reply, mRequest.maxReplyBytes + 1 - mBody.size());
    if (mBody.size() > mRequest.maxReplyBytes) {
        mReply = reply;
        refuseTooLarge();
        return;
    }
    Result result;
    result.body = std::exchange(mBody, QByteArray());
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

RequestAttempt::Result RequestAttempt::run(Wait wait)
{
    Result result;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(this, &RequestAttempt::finished, &loop, [&](const Result &r) {
        result = r;
        ended = true;
        loop.quit();
    });
    mWait = &loop;
    tWaiting.append(this);
    start();
    if (!ended && !mWaitEnded)
        loop.exec(wait == Wait::TakesInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    tWaiting.removeOne(this);
    mWait = nullptr;
    if (ended)
        return result;
    // Ended from outside: by endWaits, or by the application's exit, which
    // ends every event loop of its thread.
    abort();
    Result cut;
    cut.error.code = QNetworkReply::OperationCanceledError;
    cut.error.localizedDescription = QStringLiteral("The wait for the reply was ended");
    cut.error.waitEnded = true;
    return cut;
}

void RequestAttempt::endWait()
{
    mWaitEnded = true;
    abort();
    if (mWait)
        mWait->quit();
}

void RequestAttempt::endWaits()
{
    const QList<RequestAttempt *> waiting = tWaiting;
    for (RequestAttempt *attempt : waiting)
        attempt->endWait();
}

RequestAttempt::WaitsEndWith::WaitsEndWith(QObject *window)
    : mWindow(window)
    , mDepth(tWaiting.size())
{
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &WaitsEndWith::endWaitsSince);
}

RequestAttempt::WaitsEndWith::~WaitsEndWith()
{
    if (mWindow)
        mWindow->removeEventFilter(this);
}

bool RequestAttempt::WaitsEndWith::eventFilter(QObject *watched, QEvent *event)
{
    // A window the window system minimises is hidden spontaneously; one that
    // closes hides itself.
    if (watched == mWindow && event->type() == QEvent::Hide && !event->spontaneous())
        endWaitsSince();
    return false;
}

void RequestAttempt::WaitsEndWith::endWaitsSince()
{
    const QList<RequestAttempt *> waiting = tWaiting.mid(std::min(mDepth, tWaiting.size()));
    for (RequestAttempt *attempt : waiting)
        attempt->endWait();
}

RequestAttempt::Result RequestAttempt::runSynchronously(NetworkManagerPool::Manager manager,
                                                        const URLRequest &request, const QSslConfiguration &ssl,
                                                        const QString &traceName, Wait wait)
{
    return RequestAttempt(std::move(manager), request, ssl, traceName).run(wait);
}
