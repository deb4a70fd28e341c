#pragma once

#include "foundation/net/ProxyGate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

class QObject;
class ScriptURLConnection;
class ScriptURLConnectionDelegate;

// The form the web service's token endpoint takes to share files and
// folders of the account, built from plain values. The body holds the
// account password: it is sent, never traced.
namespace ShareRequest {

struct Item {
    // The node path, without a leading "/".
    QString path;
    bool isFolder = false;
};

struct Inputs {
    QString userName;
    QString password;
    // Deduplicated accounts name the device: its nickname and its stored
    // (wrapped) identifier.
    bool dedup = false;
    QString nickName;
    QString deviceId;
    QList<Item> items;
};

// "uid=..&pwd=..[&device_id=<nickname>_<bare id>]&op_type=share" and one
// "filePaths=/.." or "folderPaths=/.." per item, every value escaped as a
// form value, no "&" at the end.
QByteArray body(const Inputs &inputs);

// The token endpoint on the service's web host.
QUrl tokenUrl();

// The proxy trust gate, asked before anything of the request is built; the
// window takes input while it waits and its close ends the wait. The caller
// holds the gate so that a second share meanwhile asks nothing. Open when
// the request may go ahead; Closed when it refuses (the trace line written,
// the reason told through the gate); Gone when the caller went or the wait
// was ended.
ProxyGate::Answer passTrustGate(ProxyGate &gate, const QObject *caller, QObject *window, const QString &refusalTrace);

// The signed-in account's name and password, and on deduplicated accounts
// the device shown; the caller adds the items.
Inputs inputsForSignedInUser(const QString &nickName, const QString &deviceId);
// Starts the request: a form POST to the token endpoint, which is also its
// retry address, with the user agent and a long time-out. The delegate
// hears the reply; the connection is a child of parent.
ScriptURLConnection *start(const Inputs &inputs, ScriptURLConnectionDelegate *delegate, QObject *parent);
// The sharing page a reply "SUCCESS:<token>" opens; empty for any other.
QUrl pageOfReply(const QByteArray &reply);

} // namespace ShareRequest
