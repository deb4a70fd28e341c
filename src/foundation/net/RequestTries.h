#pragma once

#include "foundation/net/RequestAttempt.h"
#include "foundation/net/URLRequest.h"

#include <QList>
#include <QNetworkProxy>
#include <QString>

#include <optional>

// The tries of one request to the service, shared by the blocking and the
// asynchronous connection: which request each try sends, on which of the
// thread's network managers, and whether another try follows. A try that
// ends with status 200 is the last. The proxy (or the settings file's
// choice, read afresh at each try) and the TLS settings are looked up for
// every try.
class RequestTries {
public:
    // The asynchronous connection's order: the request, the request again,
    // then the retry request; one try without a retry request.
    static RequestTries requestTwiceThenRetry(const URLRequest &request, const std::optional<URLRequest> &retry);
    // The blocking connection's order: the request, then the retry request
    // twice; one try without a retry request.
    static RequestTries requestThenRetryTwice(const URLRequest &request, const std::optional<URLRequest> &retry);

    // A proxy that replaces the settings file's choice.
    void setProxy(const std::optional<QNetworkProxy> &proxy) { mProxy = proxy; }
    // Proxy credentials that replace those of the settings file.
    void setProxyCredentials(const std::optional<QString> &userName, const QString &password);

    const URLRequest &current() const { return mTries.at(mIndex); }
    // The current try, not started yet.
    RequestAttempt *makeAttempt(const QString &traceName, QObject *parent = nullptr) const;
    // The current try, waited for in an event loop of its own.
    RequestAttempt::Result runSynchronously(const QString &traceName,
                                            RequestAttempt::Wait wait = RequestAttempt::Wait::HoldsInput) const;
    // After the current try ended: traces a try that got no reply, and moves
    // on to the next try when one follows (true); none follows a wait that
    // was ended.
    bool moveOn(const RequestAttempt::Result &result);

private:
    explicit RequestTries(QList<URLRequest> tries);

    QList<URLRequest> mTries;
    qsizetype mIndex = 0;
    std::optional<QNetworkProxy> mProxy;
    std::optional<QString> mUserName;
    QString mPassword;
};
