#pragma once

#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "foundation/config/User.h"

#include <gtest/gtest.h>

// A test root and the web-service stand-in playing the legacy web host of
// the signed-in account.
class LegacyWebServiceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        User *user = User::sharedUser();
        user->setWebServerIP(server.hostAndPort());
        user->setUserName(QStringLiteral("ann"));
        user->setLoggedUserName(QStringLiteral("ann"));
    }

    TestEnvironment env;
    WebServiceStandIn server;
};
