/*
 * Builds the POST requests sent to the service and turns them into Qt's form. The factory methods
 * fill in address, headers and body, and the caller may then adjust the copy it holds.
 * networkRequest() carries over the address, headers, cache rules and silence time-out; method,
 * body, total time limit and reply size limit are not in its result, so the sender has to apply
 * them itself.
 */
#include "foundation/net/URLRequest.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextExtensions.h"

int URLRequest::configuredTotalTimeoutMs()
{
    bool isNumber = false;
    const double seconds = HCLocalizedString(QStringLiteral("ServiceRequestTimeLimit")).toDouble(&isNumber);
    // The negated comparison also turns NaN away. "90" gives 90000 ms, while "0", "-5" or "abc"
    // give the default; the upper bound of a day, 86400000 ms, still fits an int.
    if (!isNumber || !(seconds > 0) || seconds > 24 * 3600)
        return kDefaultTotalTimeoutMs;
    return int(seconds * 1000);
}

URLRequest URLRequest::formRequest(const QUrl &url, const QByteArray &body)
{
    URLRequest request;
    request.url = url;
    request.setHeader("User-Agent", HCUtility::getUserAgent().toUtf8());
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = body;
    return request;
}

URLRequest URLRequest::jsonRequest(const QUrl &url, const QByteArray &body)
{
    URLRequest request = formRequest(url, body);
    // Replaces the form type set by formRequest, since setHeader keeps one entry per name.
    request.setHeader("Content-Type", "application/json");
    return request;
}

QByteArray URLRequest::formBody(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    parts.reserve(pairs.size());
    // Names go in unescaped, so they must already be fit for a form. Order and repeated names are
    // kept.
    for (const auto &pair : pairs)
        parts << pair.first + QLatin1Char('=')
                + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(pair.second);
    return parts.join(QLatin1Char('&')).toUtf8();
}

URLRequest URLRequest::withURL(const QUrl &otherUrl) const
{
    URLRequest copy = *this;
    copy.url = otherUrl;
    return copy;
}

void URLRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        // Names match whatever their case; the entry keeps its place and its first spelling.
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray URLRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QNetworkRequest URLRequest::networkRequest() const
{
    QNetworkRequest request(url);
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    return request;
}
