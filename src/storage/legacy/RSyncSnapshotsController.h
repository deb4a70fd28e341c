#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class RSyncSnapshotsControllerDelegateProtocol;
class ScriptURLConnection;

// Switches the server snapshots of a legacy account on or off. The scripts
// take the credentials in the query of a GET, so the query is escaped, sent
// only over verified HTTPS after the proxy trust gate, and never appears in
// an error text or a trace.
class RSyncSnapshotsController : public QObject, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    explicit RSyncSnapshotsController(QObject *parent = nullptr);
    ~RSyncSnapshotsController() override;

    void setDelegate(RSyncSnapshotsControllerDelegateProtocol *delegate);
    bool isRunning() const { return _isRunning; }
    void setRunningState(bool running) { _isRunning = running; }
    bool snapShotsStatus() const { return mSnapShotsStatus; }
    void setSnapShotsStatus(bool status) { mSnapShotsStatus = status; }

    void enableSnapshots();
    void disableSnapshots();

    // The script's address with the escaped query, on the account's web
    // host (retry) or its application host (main).
    static QUrl snapshotUrl(const QString &host, bool enable);
    void loadRequestWithStringAndRetryRequest(const QUrl &main, const QUrl &retry);

    // The failure message for a reply that refuses the switch, or a null
    // text when it is accepted.
    static QString failureForReply(const QString &reply);
    // The text without any credential of the query.
    static QString withoutQuery(const QString &text, const QList<QUrl> &urls);

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

private:
    RSyncSnapshotsControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void start(bool enable);
    void fail(const QString &message);

    QPointer<ScriptURLConnection> mConnectionObj;
    DelegatePointer<RSyncSnapshotsControllerDelegateProtocol> mDelegateObj;
    bool _isRunning = false;
    // The proxy check before the switch.
    ProxyGate mGate;
    bool mSnapShotsStatus = false;
    bool mRequestedStatus = false;
    QList<QUrl> mUrls;
};
