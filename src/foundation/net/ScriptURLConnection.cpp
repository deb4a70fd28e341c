/*
 * Runs one request as a series of tries, of which at most one is active. startLoading builds the
 * plan of tries from the stored requests and proxy settings, and startTry launches an attempt
 * whose finished signal leads to onAttemptFinished. That either starts the next try or stores the
 * reply and calls the delegate.
 */
#include "foundation/net/ScriptURLConnection.h"

#include "foundation/net/ScriptURLConnectionDelegate.h"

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
    return connection;
}

ScriptURLConnection::~ScriptURLConnection()
{
    stopLoading();
}

void ScriptURLConnection::SetUserNamePassword(const QString &userName, const QString &password)
{
    // Read when startLoading builds its tries, so a change during loading waits for the next
    // start.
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
    // A restart drops the running try first, so two attempts never report to one connection.
    stopLoading();
    mTries = RequestTries::requestTwiceThenRetry(_request, mRetryRequest);
    mTries->setProxy(mProxy);
    mTries->setProxyCredentials(mUserName, mPassword);
    startTry();
}

void ScriptURLConnection::stopLoading()
{
    if (!mAttempt)
        return;
    // Disconnecting before the abort keeps a finished signal it may raise from starting another
    // try or reaching the delegate.
    mAttempt->disconnect(this);
    mAttempt->abort();
    mAttempt->deleteLater();
    mAttempt = nullptr;
}

void ScriptURLConnection::startTry()
{
    mAttempt = mTries->makeAttempt(QStringLiteral("ScriptURLConnection"), this);
    connect(mAttempt, &RequestAttempt::finished, this, &ScriptURLConnection::onAttemptFinished);
    mAttempt->start();
}

void ScriptURLConnection::onAttemptFinished(const RequestAttempt::Result &result)
{
    // The attempt is still emitting its signal here, so its deletion must wait for the event loop.
    mAttempt->deleteLater();
    mAttempt = nullptr;
    // With a retry request, a 503 followed by a 200 makes two tries but one delegate call.
    if (mTries->moveOn(result)) {
        _data.clear();
        mResponse = URLResponse();
        startTry();
        return;
    }

    mResponse = result.response;
    _data = result.body;
    // The delegate may delete this connection; nothing touches it afterwards.
    ScriptURLConnectionDelegate *delegate = mDelegate.get();
    if (!delegate)
        return;
    if (result.succeeded()) {
        delegate->ConnectionDidReceivedDataConnection(result.body, this);
        return;
    }
    delegate->connectionFailedWithErrorConnection(result.failure(), this);
}
