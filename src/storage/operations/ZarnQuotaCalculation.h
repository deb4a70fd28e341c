#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class ZarnQuotaCalculationDelegate;

// The quota of a private-cloud account, asked of the web server with one
// form POST to "/zarn/getAccountQuota" once the proxy trust gate allows it.
// One request at a time; start it on a thread whose event loop runs.
class ZarnQuotaCalculation : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    static const QString kFailureText;

    explicit ZarnQuotaCalculation(QObject *parent = nullptr);
    ~ZarnQuotaCalculation() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(ZarnQuotaCalculationDelegate *delegate);
    ZarnQuotaCalculationDelegate *delegate() const { return mDelegate.get(); }
    bool isRunning() const { return mIsRunning; }

    void calculateQuota();
    // Stops the request under way; it ends with the cancel callback.
    void cancel();
    ScriptURLConnection *mValidatorConnectionObj() const { return mConnection.data(); }

    // Set-up calls shared with the utility-based quota controller; nothing
    // to set up here.
    void setCommandType(const QString &) {}
    void setProxyObjectWithSettingsFile(const QString &) {}
    void setExecutorPath(const QString &) {}

    // The address of the request, on the account's main web host.
    static QUrl requestURL();

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

private:
    void parseValidationOutput(const QByteArray &data);
    // Tells the delegate; the message, or the general failure when empty.
    void fail(const QString &message = QString());
    void releaseConnection();

    QPointer<ScriptURLConnection> mConnection;
    DelegatePointer<ZarnQuotaCalculationDelegate> mDelegate;
    bool mIsRunning = false;
};
