#include "foundation/net/URLConnection.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/ServiceSslConfiguration.h"

#include <QNetworkAccessManager>

URLConnection::URLConnection(const std::optional<URLRequest> &retry)
    : retryRequest(retry)
    , mInitialRetryCount(retry ? 0 : kNoRetries)
{
}

QByteArray URLConnection::sendSynchronousRequest(const URLRequest &request, URLResponse *response,
                                                 ConnectionError *error)
{
    return URLConnection().sendSynchronousRequestReturningResponseError(request, response, error);
}

void URLConnection::SetUserNamePassword(const QString &userName, const QString &password)
{
    mUserName = userName;
    mPassword = password;
}

QByteArray URLConnection::sendSynchronousRequestReturningResponseError(const URLRequest &request,
                                                                       URLResponse *response,
                                                                       ConnectionError *error) const
{
    QNetworkAccessManager manager;
    int retryCount = mInitialRetryCount;
    const URLRequest *current = &request;
    RequestAttempt::Result result;
    for (;;) {
        const QNetworkProxy proxy = RequestAttempt::proxyFor(current->url, mProxy, mUserName, mPassword);
        result = RequestAttempt::runSynchronously(&manager, *current, proxy,
                                                  ServiceSslConfiguration::forServiceRequests(),
                                                  QStringLiteral("URLConnection"));

        const bool ok = result.gotReply && result.response.statusCode == 200;
        if (!result.gotReply)
            HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
                QStringLiteral("\nConnection failed on retry error:%1 \n").arg(result.error.localizedDescription),
                true);
        if (ok || retryCount >= 2 || !shouldRetry || !retryRequest)
            break;
        ++retryCount;
        current = &*retryRequest;
    }

    if (response)
        *response = result.response;
    if (!result.gotReply) {
        if (error)
            *error = result.error;
        return QByteArray();
    }
    if (result.response.statusCode != 200 && error)
        *error = ConnectionError::fromStatus(result.response.statusCode, result.body);
    // Never null when a reply came, even an empty one.
    return result.body.isNull() ? QByteArray("") : result.body;
}
