#pragma once

#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "foundation/config/User.h"

#include <QString>

// The upgrade's token requests as the web service receives them: a stand-in
// that the service keys and the signed-in account's web server point to.
class UpgradeRequests {
public:
    bool start(TestEnvironment &env)
    {
        if (!mServer.start())
            return false;
        mServer.pointServiceKeysAt(env);
        User::sharedUser()->setWebServerIP(mServer.hostAndPort());
        return true;
    }
    int count() const { return int(mServer.requestsFor(QStringLiteral("/orvane/desktop/getToken")).size()); }

private:
    WebServiceStandIn mServer;
};
