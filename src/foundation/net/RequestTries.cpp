/*
 * Holds a list of requests and an index into it. A factory builds the list, makeAttempt() or
 * runSynchronously() works on the request at the index, and moveOn() takes the result and
 * advances. The caller repeats this until moveOn() returns false; a proxy or credentials set in
 * between affect only attempts made afterwards.
 */
#include "foundation/net/RequestTries.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/NetworkManagerPool.h"
#include "foundation/net/ServiceSslConfiguration.h"

#include <memory>

RequestTries::RequestTries(QList<URLRequest> tries)
    : mTries(std::move(tries))
{
}

RequestTries RequestTries::requestTwiceThenRetry(const URLRequest &request, const std::optional<URLRequest> &retry)
{
    return RequestTries(retry ? QList<URLRequest>{request, request, *retry} : QList<URLRequest>{request});
}

RequestTries RequestTries::requestThenRetryTwice(const URLRequest &request, const std::optional<URLRequest> &retry)
{
    return RequestTries(retry ? QList<URLRequest>{request, *retry, *retry} : QList<URLRequest>{request});
}

void RequestTries::setProxyCredentials(const std::optional<QString> &userName, const QString &password)
{
    mUserName = userName;
    mPassword = password;
}

RequestAttempt *RequestTries::makeAttempt(const QString &traceName, QObject *parent) const
{
    const QNetworkProxy proxy = RequestAttempt::proxyFor(current().url, mProxy, mUserName, mPassword);
    const ServiceSslConfiguration::Service tls = ServiceSslConfiguration::forServiceRequestsWithKey();
    return new RequestAttempt(NetworkManagerPool::shared(tls.key, proxy), current(), tls.configuration, traceName,
                              parent);
}

RequestAttempt::Result RequestTries::runSynchronously(const QString &traceName, RequestAttempt::Wait wait) const
{
    const std::unique_ptr<RequestAttempt> attempt(makeAttempt(traceName));
    return attempt->run(wait);
}

bool RequestTries::moveOn(const RequestAttempt::Result &result)
{
    // Tested first, since an ended wait also has no reply and would otherwise be traced as a
    // failed connection.
    if (result.error.waitEnded)
        return false;
    if (!result.gotReply)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Connection failed on retry error:%1").arg(result.error.localizedDescription), true);
    // With three tries the index stops at 2, as 2 + 1 >= 3, so current() stays inside the list.
    if (result.succeeded() || mIndex + 1 >= mTries.size())
        return false;
    ++mIndex;
    return true;
}
