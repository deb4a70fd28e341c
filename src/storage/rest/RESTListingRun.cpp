/*
 * Keeps one request per run and turns repeated endings into a single reported one; end releases
 * the connection even when it returns false.
 */
#include "storage/rest/RESTListingRun.h"

void RESTListingRun::begin()
{
    mRunning = true;
    mEnded = false;
}

void RESTListingRun::setConnection(ScriptURLConnection *connection)
{
    releaseConnection();
    mConnection = connection;
}

void RESTListingRun::releaseConnection()
{
    if (mConnection) {
        // Cleared before stopping, so that stopLoading cannot call back into the controller.
        mConnection->setDelegate(nullptr);
        mConnection->stopLoading();
        mConnection->deleteLater();
    }
    mConnection = nullptr;
}

bool RESTListingRun::end()
{
    releaseConnection();
    if (mEnded)
        return false;
    mEnded = true;
    mRunning = false;
    return true;
}
