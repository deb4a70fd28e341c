#pragma once

#include "foundation/net/ConnectionError.h"

#include <QByteArray>

class ScriptURLConnection;

// What the owner of a ScriptURLConnection is told, exactly once per request,
// on the thread that started it.
class ScriptURLConnectionDelegate {
public:
    virtual ~ScriptURLConnectionDelegate() = default;
    // A try ended with status 200; the body of that try only.
    virtual void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) = 0;
    // The last try failed: no reply at all, or a status other than 200
    // (then error.statusCode and error.body tell which).
    virtual void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) = 0;
};
