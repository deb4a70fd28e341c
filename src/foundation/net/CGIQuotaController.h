#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QObject>
#include <QPointer>

class CGIQuotaControllerDelegate;

// Fetches the account's total and used space from the user-details script
// and tells the delegate once per run. One run at a time; start it on a
// thread whose event loop runs.
class CGIQuotaController : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    explicit CGIQuotaController(QObject *parent = nullptr);
    ~CGIQuotaController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(CGIQuotaControllerDelegate *delegate);
    CGIQuotaControllerDelegate *delegate() const;
    bool isRunning() const { return mIsRunning; }
    void setIsRunning(bool running) { mIsRunning = running; }

    // Makes no request while a run is under way.
    void runCalQuota();
    void handleConnecionFailure();
    void parseValidationOutput(const QByteArray &data);

    // Set-up calls shared with the utility-based quota controller; nothing
    // to set up here.
    void setCommandType(int) {}
    void setProxyObjectWithSettingsFile(const QString &) {}
    void setExecutorPath(const QString &) {}

    void setRequestTimeoutMs(int ms) { mTimeoutMs = ms; }

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

private:
    void fail();

    QPointer<ScriptURLConnection> mValidatorConnectionObj;
    DelegatePointer<CGIQuotaControllerDelegate> mDelegate;
    bool mIsRunning = false;
    int mTimeoutMs;
};
