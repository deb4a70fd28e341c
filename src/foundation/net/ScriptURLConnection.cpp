#include "foundation/net/ScriptURLConnection.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "foundation/net/ServiceSslConfiguration.h"

#include <QNetworkAccessManager>

ScriptURLConnection::ScriptURLConnection(QObject *parent)
    : QObject(parent)
{
}

ScriptURLConnection *ScriptURLConnection::initWithRequest(const URLRequest &request, QObject *parent)
{
    return initWithRequestAndRetryRequest(request, std::nullopt, parent);
}

ScriptURLConnection *ScriptURLConnection::initWithRequestAndRetryRequest(
    const URLRequest &request, const std::optional<URLRequest> &retryRequest, QObject *parent)
{
    auto *connection = new ScriptURLConnection(parent);
    connection->_request = request;
    connection->mRetryRequest = retryRequest;
    connection->mRetryCount = retryRequest ? 0 : kNoRetries;
    return connection;
}

ScriptURLConnection::~ScriptURLConnection()
{
    stopLoading();
}

void ScriptURLConnection::SetUserNamePassword(const QString &userName, const QString &password)
{
    mUserName = userName;
    mPassword = password;
}

void ScriptURLConnection::setDelegate(ScriptURLConnectionDelegate *delegate)
{
    mDelegate.set(delegate);
}

ScriptURLConnectionDelegate *ScriptURLConnection::delegate() const
{
    return mDelegate.get();
}

void ScriptURLConnection::startLoading()
{
    stopLoading();
    if (!mManager)
        mManager = new QNetworkAccessManager(this);
    startTry();
}

void ScriptURLConnection::stopLoading()
{
    if (!mAttempt)
        return;
    mAttempt->disconnect(this);
    mAttempt->abort();
    mAttempt->deleteLater();
    mAttempt = nullptr;
}

void ScriptURLConnection::startTry()
{
    const URLRequest &request = (mRetryCount == 2 && mRetryRequest) ? *mRetryRequest : _request;
    const QNetworkProxy proxy = RequestAttempt::proxyFor(request.url, mProxy, mUserName, mPassword);
    mAttempt = new RequestAttempt(mManager, request, proxy, ServiceSslConfiguration::forServiceRequests(),
                                  QStringLiteral("ScriptURLConnection"), this);
    connect(mAttempt, &RequestAttempt::finished, this, &ScriptURLConnection::onAttemptFinished);
    mAttempt->start();
}

void ScriptURLConnection::onAttemptFinished(const RequestAttempt::Result &result)
{
    mAttempt->deleteLater();
    mAttempt = nullptr;

    const bool lastTry = mRetryCount >= 2;
    if (!result.gotReply) {
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("\nConnection failed on retry error:%1 \n").arg(result.error.localizedDescription), true);
    }
    const bool ok = result.gotReply && result.response.statusCode == 200;
    if (!ok && !lastTry) {
        _data.clear();
        mResponse = URLResponse();
        ++mRetryCount;
        startTry();
        return;
    }

    mResponse = result.response;
    _data = result.body;
    // The delegate may delete this connection; nothing touches it afterwards.
    ScriptURLConnectionDelegate *delegate = mDelegate.get();
    if (!delegate)
        return;
    if (ok) {
        delegate->ConnectionDidReceivedDataConnection(result.body, this);
        return;
    }
    delegate->connectionFailedWithErrorConnection(
        result.gotReply ? ConnectionError::fromStatus(result.response.statusCode, result.body) : result.error, this);
}
