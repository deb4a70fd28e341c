#pragma once

#include "foundation/net/ConnectionError.h"
#include "foundation/core/DelegatePointer.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/RequestTries.h"
#include "foundation/net/URLRequest.h"

#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <optional>

class ScriptURLConnectionDelegate;

// An asynchronous request to the service. With a retry request it tries the
// request, the request again and then the retry request, until a try ends
// with status 200; without one it tries once. It runs on the event loop of
// the thread that calls startLoading and tells its delegate there. The
// proxy comes from the proxy settings file, read afresh at each start.
class ScriptURLConnection : public QObject {
    Q_OBJECT
public:
    ScriptURLConnection(QObject *parent = nullptr);
    // One try only.
    static ScriptURLConnection *initWithRequest(const URLRequest &request, QObject *parent = nullptr);
    // Three tries when a retry request is given, one when it is not.
    static ScriptURLConnection *initWithRequestAndRetryRequest(const URLRequest &request,
                                                               const std::optional<URLRequest> &retryRequest,
                                                               QObject *parent = nullptr);
    ~ScriptURLConnection() override;

    // Proxy credentials that replace those of the settings file.
    void SetUserNamePassword(const QString &userName, const QString &password);
    // A proxy that replaces the settings file's choice.
    void setProxy(const QNetworkProxy &proxy) { mProxy = proxy; }

    // The delegate is not owned. When it is a QObject, a deleted delegate is
    // noticed and not called; any other delegate must stop the connection
    // (or delete it) before it goes.
    void setDelegate(ScriptURLConnectionDelegate *delegate);
    ScriptURLConnectionDelegate *delegate() const;

    void setOutPutFormat(const QString &format) { outputFormat = format; }
    QString outPutFormat() const { return outputFormat; }
    bool isOutPutInJSONFormat() const { return outputFormat == QLatin1String("JSONFORMAT"); }

    // Accepted for compatibility; the server's trust is always evaluated.
    void setShouldHAndleServerTrust(bool value) { shouldhandleServerTrust = value; }

    void startLoading();
    // Cancels the running try; no callback follows.
    void stopLoading();

    QByteArray data() const { return _data; }
    void appendData(const QByteArray &bytes) { _data.append(bytes); }
    URLRequest request() const { return _request; }
    void setRequest(const URLRequest &request) { _request = request; }
    std::optional<URLRequest> retryRequest() const { return mRetryRequest; }
    void setRetyRequest(const URLRequest &request) { mRetryRequest = request; }
    URLResponse response() const { return mResponse; }
    bool isLoading() const { return mAttempt != nullptr; }

private:
    void onAttemptFinished(const RequestAttempt::Result &result);
    void startTry();

    URLRequest _request;
    std::optional<URLRequest> mRetryRequest;
    QByteArray _data;
    QString outputFormat;
    std::optional<QString> mUserName;
    QString mPassword;
    std::optional<QNetworkProxy> mProxy;
    URLResponse mResponse;
    bool shouldhandleServerTrust = false;

    DelegatePointer<ScriptURLConnectionDelegate> mDelegate;

    std::optional<RequestTries> mTries;
    RequestAttempt *mAttempt = nullptr;
};
