/*
 * Sends a request and blocks the calling thread until the tries end, RequestTries choosing and
 * running each try while this code hands it the proxy and credentials and turns the last result
 * into a body, response and error.
 */
#include "foundation/net/URLConnection.h"

#include "foundation/net/RequestTries.h"

URLConnection::URLConnection(const std::optional<URLRequest> &retry)
    : retryRequest(retry)
{
}

QByteArray URLConnection::sendSynchronousRequest(const URLRequest &request, URLResponse *response,
                                                 ConnectionError *error)
{
    return URLConnection().sendSynchronousRequestReturningResponseError(request, response, error);
}

void URLConnection::SetUserNamePassword(const QString &userName, const QString &password)
{
    // From here on the optional user name counts as given, even when it is empty.
    mUserName = userName;
    mPassword = password;
}

QByteArray URLConnection::sendSynchronousRequestReturningResponseError(const URLRequest &request,
                                                                       URLResponse *response,
                                                                       ConnectionError *error) const
{
    // With shouldRetry off the retry request is withheld, which leaves a single try.
    RequestTries tries =
        RequestTries::requestThenRetryTwice(request, shouldRetry ? retryRequest : std::nullopt);
    tries.setProxy(mProxy);
    tries.setProxyCredentials(mUserName, mPassword);
    RequestAttempt::Result result;
    do {
        result = tries.runSynchronously(QStringLiteral("URLConnection"), mWait);
    } while (tries.moveOn(result));

    if (response)
        *response = result.response;
    // On success error is left untouched, so a caller reusing one must not read an old failure
    // from it.
    if (!result.succeeded() && error)
        *error = result.failure();
    if (!result.gotReply)
        return QByteArray();
    // Never null when a reply came, even an empty one.
    return result.body.isNull() ? QByteArray("") : result.body;
}
