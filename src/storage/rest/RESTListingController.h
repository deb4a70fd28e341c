#pragma once

#include "foundation/net/HalcoveEventsXMLParserDelegate.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "storage/rest/RESTListingRun.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class ScriptURLConnection;

// One folder listing through the service's REST interface, as the account
// and the sync listings share it: the proxy trust gate before the request,
// the reply read as a listing, an error reply or an unreadable one as a
// failure, and exactly one ending per start. A subclass says what to ask,
// which rows to keep and whom to tell (RESTListingControllerFor).
class RESTListingController : public QObject,
                              public ScriptURLConnectionDelegate,
                              public HalcoveEventsXMLParserDelegate {
    Q_OBJECT
public:
    static const QString kProxyRefusedError;

    explicit RESTListingController(QObject *parent = nullptr);
    ~RESTListingController() override;

    QVariantList fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    void setPathRoot(const QString &path) { mRootPath = path; }
    bool isRunning() const { return mRun.isRunning(); }
    void setRunningState(bool running) { mRun.setRunning(running); }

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

protected:
    // The request of this start; its replies come back to this object.
    virtual ScriptURLConnection *startRequest() = 0;
    // The row of a reply item; an empty row is left out.
    virtual QVariantMap rowForItem(const QVariantMap &item) const = 0;
    // The failure an error reply with this description stands for.
    virtual QString errorReplyFailure(const QString &description);
    virtual void resetForStart() {}
    virtual void traceProxyFailure() const = 0;
    virtual void traceConnectionFailure(const ConnectionError &error, ScriptURLConnection *connection) const = 0;

    virtual void tellStart() = 0;
    virtual void tellFinish() = 0;
    virtual void tellFailure(const QString &error) = 0;
    virtual void tellCancel() = 0;

private:
    void end(const QString &error);

    QByteArray receivedDataObj;
    QVariantList mFileList;
    RESTListingRun mRun;
    // The proxy check before the request.
    ProxyGate mGate;
    QString mRootPath;
    QString mParseError;
    QString mReplyErrorText;
};
