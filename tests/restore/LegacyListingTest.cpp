#include "RestoreTestSupport.h"

// A legacy account's restore tree comes from the web host's listing script.
TEST_F(RestoreViewTest, LegacyAccountListsThroughTheWebHostsScript)
{
    signIn(TestAccount::Standard, false);
    User::sharedUser()->setLoggedUserName(QStringLiteral("ann"));
    User::sharedUser()->setLoggedPassword(QStringLiteral("p w"));
    const QString script = QStringLiteral("/cgi-bin/list_files_mac_new_long.cgi");
    server.setReply(script, WebServiceStandIn::Reply::ok("0//Docs|0|1705312800|40755||0//a.txt|12|1705312800|100644||"));
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    ASSERT_TRUE(waitForListings(ended, 1));
    const auto requests = server.requestsFor(script);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().formFields().value(QStringLiteral("path")), QStringLiteral("/"));
    QStringList names = childNames();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Docs", "a.txt"}));
    // No utility and no REST listing ran for it.
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/sc/zarn/browseFolder")).isEmpty());
}
