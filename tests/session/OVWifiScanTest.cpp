#include "CommandStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "session/OVWifi.h"

#include <gtest/gtest.h>

namespace {

std::optional<QList<QVariantMap>> scan(OVWifi &wifi)
{
    std::optional<QList<QVariantMap>> found;
    QObject::connect(&wifi, &OVWifi::networksScanned, &wifi, [&found](const QList<QVariantMap> &networks) { found = networks; });
    wifi.scanWifiNetwork();
    EXPECT_TRUE(waitForCondition([&found] { return found.has_value(); }));
    return found;
}

} // namespace

// The networks around the computer come from the network client's terse
// scan, its "\:" escapes undone; a field the scan leaves empty is left out.
TEST(OVWifiScan, NetworksFromTheClientsScan)
{
    TestEnvironment env;
    CommandStandIn nmcli(env.root() + "/nmcli");
    env.setKey("NmcliPath", CommandStandIn::program());
    nmcli.script("-t", "my net&1:AA\\:bb\\:01\\:23\\:45\\:67\n"
                       "Back\\\\slash\\: colon:11\\:22\\:33\\:44\\:55\\:66\n"
                       ":77\\:88\\:99\\:AA\\:BB\\:CC\n");
    OVWifi wifi;
    const std::optional<QList<QVariantMap>> found = scan(wifi);
    ASSERT_TRUE(found);
    const QList<QVariantMap> expected = {
        {{"network", "my net&1"}, {"macid", "AA:bb:01:23:45:67"}},
        {{"network", "Back\\slash: colon"}, {"macid", "11:22:33:44:55:66"}},
        {{"macid", "77:88:99:AA:BB:CC"}},
    };
    EXPECT_EQ(*found, expected);
    ASSERT_EQ(nmcli.calls().size(), 1);
    EXPECT_EQ(nmcli.calls().first().args,
              (QStringList{"-t", "-f", "SSID,BSSID", "device", "wifi", "list", "--rescan", "yes"}));
}

TEST(OVWifiScan, NoClientMeansNoNetworks)
{
    TestEnvironment env;
    env.setKey("NmcliPath", env.root() + "/no-such-client");
    OVWifi wifi;
    const std::optional<QList<QVariantMap>> found = scan(wifi);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->isEmpty());
}
