#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

// One HTTPS request to the service as the connection classes send it:
// address, method, headers, body and time-out. The local cache is always
// bypassed. A retry request is a copy with another address.
struct URLRequest {
    static constexpr int kDefaultTimeoutMs = 120 * 1000;
    static constexpr int kUploadTimeoutMs = 900 * 1000;
    // A try that has not ended this long after it started is given up,
    // however steadily bytes trickle in; "ServiceRequestTimeLimit" (seconds)
    // replaces it.
    static constexpr int kDefaultTotalTimeoutMs = 180 * 1000;
    // No reply of the service comes near it; a larger one would be held
    // whole in memory, parsed on the main thread and perhaps stored.
    static constexpr qint64 kDefaultMaxReplyBytes = 16 * 1024 * 1024;

    QUrl url;
    QByteArray method = "POST";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Ends a try that stays silent this long.
    int timeoutMs = kDefaultTimeoutMs;
    // Ends a try that lasts this long in all; 0 for no limit.
    int totalTimeoutMs = configuredTotalTimeoutMs();
    // A longer reply fails the try, as a broken connection does.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;

    // The service's form request: POST, the program's "User-Agent",
    // "Content-Type" "application/x-www-form-urlencoded", the body as given.
    static URLRequest formRequest(const QUrl &url, const QByteArray &body);
    // The same with a JSON body and "Content-Type" "application/json".
    static URLRequest jsonRequest(const QUrl &url, const QByteArray &body);

    // A form body: name=value pairs joined by "&" in the given order, every
    // value percent-escaped so that no value changes the form's shape.
    static QByteArray formBody(const QList<QPair<QString, QString>> &pairs);

    // The limit on a try's whole time: the deployment's setting, else the
    // default.
    static int configuredTotalTimeoutMs();

    URLRequest withURL(const QUrl &otherUrl) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    QNetworkRequest networkRequest() const;
};
