/*
 * Builds form and JSON requests for one configured host, sends them while the caller waits, and
 * packs body, error and response flag into one Result. The JSON reading and the trace text both
 * accept nothing but a JSON object.
 */
#include "account/DirectRequest.h"

#include "account/CredentialFields.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/URLConnection.h"

#include <QJsonDocument>

namespace {
// The host of the service's REST calls, a deployment setting.
const QString kApplicationHostKey = QStringLiteral("RestApplicationHostURL");
} // namespace

std::optional<QJsonObject> DirectRequest::Result::json() const
{
    if (body.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An array such as [1] parses without error but is still refused, as callers read named
    // fields.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

URLRequest DirectRequest::formRequest(const QString &path, const QByteArray &body)
{
    URLRequest request = URLRequest::formRequest(ScriptController::hostURL(kApplicationHostKey, path), body);
    return request;
}

URLRequest DirectRequest::jsonRequest(const QString &path, const QByteArray &body)
{
    URLRequest request = URLRequest::jsonRequest(ScriptController::hostURL(kApplicationHostKey, path), body);
    request.setHeader("Accept", "application/json");
    return request;
}

DirectRequest::Result DirectRequest::send(const URLRequest &request, bool withRetry, RequestAttempt::Wait wait)
{
    // Without a retry request the connection gets no copy to repeat.
    URLConnection connection(withRetry ? std::optional<URLRequest>(request) : std::nullopt);
    connection.setWait(wait);
    URLResponse response;
    ConnectionError error;
    Result result;
    result.body = connection.sendSynchronousRequestReturningResponseError(request, &response, &error);
    result.gotResponse = response.statusCode != 0;
    // A refused reply can set gotResponse, error and body together, so callers must look at the
    // body before treating error as final; failedWithoutBody does that.
    if (error.code != QNetworkReply::NoError || error.statusCode != 0)
        result.error = error;
    return result;
}

QString DirectRequest::traceText(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return QStringLiteral("%1 bytes, %2").arg(reply.size()).arg(CredentialFields::traceText(document.object()));
    return QStringLiteral("%1 bytes, not a JSON object").arg(reply.size());
}
