#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/HalcoveEventsXMLParserDelegate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "storage/rest/RESTListingRun.h"
#include "storage/rest/ZarnRESTListingControllerDelegateProtocol.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include "foundation/net/ScriptURLConnection.h"

// Lists one folder of the signed-in account through the service's REST
// interface: the current backup, one device of a deduplicated account, or a
// snapshot. Every request first passes the proxy trust gate.
class ZarnRESTListingController : public QObject,
                                  public ScriptURLConnectionDelegate,
                                  public HalcoveEventsXMLParserDelegate {
    Q_OBJECT
public:
    static const QString kCancelledAccountError;
    static const QString kProxyRefusedError;

    explicit ZarnRESTListingController(QObject *parent = nullptr);
    ~ZarnRESTListingController() override;

    ZarnRESTListingControllerDelegateProtocol *delegate() const { return mDelegate.get(); }
    void setDelegate(ZarnRESTListingControllerDelegateProtocol *delegate) { mDelegate.set(delegate); }
    QVariantList fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }
    bool isRunning() const { return mRun.isRunning(); }
    void setRunningState(bool running) { mRun.setRunning(running); }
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

    void startListing();
    // Stops the request; the delegate hears fileListingDidCancel.
    void cancelListing();

    // ScriptURLConnectionDelegate
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;
    // HalcoveEventsXMLParserDelegate
    void parsedData(const QVariantMap &data) override;
    void parseErrorForData(const QString &errorDescription, const QByteArray &data) override;
    void parsedListingOutput(const QVariantList &entries) override;

private:
    void connectionSetupforURLWithPostParameterAndRetryRequest(const QUrl &url, const QByteArray &body,
                                                               const QUrl &retryUrl);
    QString mainHost() const;
    void end(const QString &error);

    QByteArray receivedDataObj;
    DelegatePointer<ZarnRESTListingControllerDelegateProtocol> mDelegate;
    QVariantList mFileList;
    RESTListingRun mRun;
    QString mRootPath;
    bool mAccountCancelledError = false;
    bool mReplyIsError = false;
    QString mReplyErrorText;
    QString mParseError;
    bool mIsDedup = false;
    bool mIsSnapshot = false;
    QString mSnapshotEndDate;
    QString mDeviceId;
};
