#pragma once

#include "foundation/net/ScriptURLConnection.h"

#include <QPointer>

// One REST listing run as its controller keeps it: the request under way and
// the rule that the run ends exactly once (finished, failed or cancelled).
class RESTListingRun {
public:
    RESTListingRun() = default;
    RESTListingRun(const RESTListingRun &) = delete;
    RESTListingRun &operator=(const RESTListingRun &) = delete;
    ~RESTListingRun() { releaseConnection(); }

    bool isRunning() const { return mRunning; }
    void setRunning(bool running) { mRunning = running; }
    // A new run: running and not yet ended.
    void begin();
    // Takes the request of the run, after stopping the one before it.
    void setConnection(ScriptURLConnection *connection);
    // Stops the request and lets it go; its delegate is no longer called.
    void releaseConnection();
    // Stops the request and ends the run; false when it had ended already,
    // so the caller tells its delegate only once.
    bool end();

private:
    QPointer<ScriptURLConnection> mConnection;
    bool mRunning = false;
    bool mEnded = true;
};
