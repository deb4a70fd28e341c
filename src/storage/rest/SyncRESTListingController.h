#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/HalcoveEventsXMLParserDelegate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "storage/rest/RESTListingRun.h"
#include "storage/rest/SyncRESTListingControllerDelegateProtocol.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "foundation/net/ScriptURLConnection.h"

// Lists the sub-folders of one folder of the Cloud Drive sync account for
// the selective-sync tree, through the service's REST interface. Files are
// left out. Every request first passes the proxy trust gate.
class SyncRESTListingController : public QObject,
                                  public ScriptURLConnectionDelegate,
                                  public HalcoveEventsXMLParserDelegate {
    Q_OBJECT
public:
    explicit SyncRESTListingController(QObject *parent = nullptr);
    ~SyncRESTListingController() override;

    SyncRESTListingControllerDelegateProtocol *delegate() const { return mDelegate.get(); }
    void setDelegate(SyncRESTListingControllerDelegateProtocol *delegate) { mDelegate.set(delegate); }
    QVariantList fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }
    bool isRunning() const { return mRun.isRunning(); }
    void setRunningState(bool running) { mRun.setRunning(running); }

    void setFilter(bool filter) { _filter = filter; }
    void setFilterToUrlType(const QString &path, const QString &type);
    // Whether a row passes the filter item (not consulted by the listing).
    bool addToTree(const QVariantMap &row) const;

    void startListing();
    void cancelListing();

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;
    void parsedData(const QVariantMap &data) override;
    void parseErrorForData(const QString &errorDescription, const QByteArray &data) override;
    void parsedListingOutput(const QVariantList &entries) override;

private:
    void end(const QString &error);

    QByteArray receivedDataObj;
    DelegatePointer<SyncRESTListingControllerDelegateProtocol> mDelegate;
    QVariantList mFileList;
    RESTListingRun mRun;
    bool _filter = false;
    QVariantMap pFilterFileDetails;
    QString mRootPath;
    QString mParseError;
    QString mReplyErrorText;
};
