/*
 * Sets up a form request and its retry, ties them to a connection with the caller's delegate, and
 * starts it.
 */
#include "session/FormConnection.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"

namespace {

constexpr int kConnectionTimeoutMs = 20 * 1000;

} // namespace

ScriptURLConnection *startFormConnection(const QUrl &url, const QUrl &retryUrl, const QByteArray &body,
                                         const QString &outputFormat, ScriptURLConnectionDelegate *delegate,
                                         QObject *parent)
{
    URLRequest request = URLRequest::formRequest(url, body);
    request.setHeader("User-Agent", HCUtility::getUserAgent().toUtf8());
    request.timeoutMs = kConnectionTimeoutMs;
    // The retry is derived from the finished request with only the address changed. A header or
    // limit meant for both must be set before this point.
    ScriptURLConnection *connection =
        ScriptURLConnection::initWithRequestAndRetryRequest(request, request.withURL(retryUrl), parent);
    // Delegate and format are set before loading starts, so that no result can arrive without
    // them.
    connection->setDelegate(delegate);
    connection->setOutPutFormat(outputFormat);
    connection->startLoading();
    return connection;
}
