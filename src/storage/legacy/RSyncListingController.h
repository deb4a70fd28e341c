/*
 * Declares a folder listing that is its own connection delegate: the owner sets the path, starts
 * it and reads the rows once success is reported.
 */
#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class RSyncListingControllerDelegateProtocol;
class ScriptURLConnection;
struct URLRequest;

// Lists one folder of a legacy account through the listing script.
class RSyncListingController : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    // 300 * 1000 gives 300000 milliseconds, five minutes for a request.
    static constexpr int kTimeoutMs = 300 * 1000;

    explicit RSyncListingController(QObject *parent = nullptr);
    ~RSyncListingController() override;

    void setDelegate(RSyncListingControllerDelegateProtocol *delegate);
    bool isRunning() const { return _isRunning; }
    // Changes the flag alone; no connection is started or stopped by it.
    void setRunningState(bool running) { _isRunning = running; }
    QList<QVariantMap> fileList() const { return mFileList; }
    QString rootPath() const { return mRootPath; }
    // Takes effect when the next request is built; a listing already under way keeps the path it
    // was sent with.
    void setPathRoot(const QString &path) { mRootPath = path; }

    void startListing();
    // Does nothing: a listing runs to its end.
    void cancelListing() {}

    // The request for the current root path.
    URLRequest listingRequest() const;

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

private:
    RSyncListingControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }

    // Becomes null by itself when the connection is destroyed, so the destructor and a restart can
    // test it before stopping anything.
    QPointer<ScriptURLConnection> mConnectionObj;
    DelegatePointer<RSyncListingControllerDelegateProtocol> mDelegateObj;
    // The rows of the last successful answer, emptied when an answer turns out to be a failure.
    QList<QVariantMap> mFileList;
    bool _isRunning = false;
    QString mRootPath;
};
