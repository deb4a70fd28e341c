#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QObject;
class ScriptURLConnection;
class ScriptURLConnectionDelegate;

// A form request to the web service with the application's user agent and
// time limit, started at once; the proxy and its credentials come from the
// proxy settings file at each start. The connection belongs to parent.
ScriptURLConnection *startFormConnection(const QUrl &url, const QUrl &retryUrl, const QByteArray &body,
                                         const QString &outputFormat, ScriptURLConnectionDelegate *delegate,
                                         QObject *parent);
