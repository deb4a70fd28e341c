#pragma once

#include "foundation/net/ConnectionError.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/URLRequest.h"

#include <QNetworkProxy>
#include <QString>

#include <optional>

// A blocking request to the service: it runs its own event loop on the
// calling thread (a worker thread in practice) until the last try ends. With
// a retry request it tries the request once and then the retry request up to
// twice, until a try ends with status 200; without one it tries once. The
// proxy comes from the proxy settings file, read afresh at each try.
class URLConnection {
public:
    // init: with or without a retry request.
    explicit URLConnection(const std::optional<URLRequest> &retryRequest = std::nullopt);

    // The one-shot class form: one try, no retry request.
    static QByteArray sendSynchronousRequest(const URLRequest &request, URLResponse *response,
                                             ConnectionError *error);

    // The body of the last reply, whatever its status (the response tells
    // it), or a null array when no reply came. error is set both when no
    // reply came and when the last status was not 200.
    QByteArray sendSynchronousRequestReturningResponseError(const URLRequest &request, URLResponse *response,
                                                            ConnectionError *error) const;

    void SetUserNamePassword(const QString &userName, const QString &password);
    void setProxy(const QNetworkProxy &proxy) { mProxy = proxy; }
    // Whether the window takes input while this request waits.
    void setWait(RequestAttempt::Wait wait) { mWait = wait; }
    void setShouldRetry(bool value) { shouldRetry = value; }
    // Accepted for compatibility; the server's trust is always evaluated.
    void setShouldHAndleServerTrust(bool value) { shouldhandleServerTrust = value; }

private:
    std::optional<URLRequest> retryRequest;
    bool shouldRetry = true;
    bool shouldhandleServerTrust = false;
    std::optional<QString> mUserName;
    QString mPassword;
    std::optional<QNetworkProxy> mProxy;
    RequestAttempt::Wait mWait = RequestAttempt::Wait::HoldsInput;
};
