#pragma once

#include "storage/rest/RESTListingControllerFor.h"
#include "storage/rest/ZarnRESTListingControllerDelegateProtocol.h"

#include <QUrl>

// Lists one folder of the signed-in account through the service's REST
// interface: the current backup, one device of a deduplicated account, or a
// snapshot. Every request first passes the proxy trust gate.
class ZarnRESTListingController
    : public RESTListingControllerFor<ZarnRESTListingController, ZarnRESTListingControllerDelegateProtocol> {
    Q_OBJECT
public:
    static const QString kCancelledAccountError;

    explicit ZarnRESTListingController(QObject *parent = nullptr);
    ~ZarnRESTListingController() override;

    bool isAccountCancelledError() const { return mAccountCancelledError; }
    void setIsAccountCancelledError(bool value) { mAccountCancelledError = value; }
    bool isDedup() const { return mIsDedup; }
    void setIsDedup(bool value) { mIsDedup = value; }
    // The bare device identifier (without the stored prefix and suffix).
    QString deviceId() const { return mDeviceId; }
    void setDeviceId(const QString &value) { mDeviceId = value; }
    bool isSnapshot() const { return mIsSnapshot; }
    void setIsSnapshot(bool value) { mIsSnapshot = value; }
    // Microseconds since 1970, in decimal.
    QString snapshotEndDate() const { return mSnapshotEndDate; }
    void setSnapshotEndDate(const QString &value) { mSnapshotEndDate = value; }

protected:
    ScriptURLConnection *startRequest() override;
    QVariantMap rowForItem(const QVariantMap &item) const override;
    QString errorReplyFailure(const QString &description) override;
    void resetForStart() override { mAccountCancelledError = false; }
    void traceProxyFailure() const override;
    void traceConnectionFailure(const ConnectionError &error, ScriptURLConnection *connection) const override;

private:
    ScriptURLConnection *connectionSetupforURLWithPostParameterAndRetryRequest(const QUrl &url, const QByteArray &body,
                                                                              const QUrl &retryUrl);
    QString mainHost() const;

    bool mAccountCancelledError = false;
    bool mIsDedup = false;
    bool mIsSnapshot = false;
    QString mSnapshotEndDate;
    QString mDeviceId;
};
