#include "CommandStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "platform/WifiNetwork.h"
#include "session/OVWifi.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The network name is read again on the Wi-Fi object's timer while somebody
// listens, and a change is told once.
TEST(OVWifi, TellsNetworkNameChangesWhileListenedTo)
{
    TestEnvironment env;
    QDir().mkpath(env.root() + "/net/wlan0/wireless");
    platform::WifiNetwork::setRootsOverride(env.root() + "/net", env.root() + "/route");
    CommandStandIn nmcli(env.root() + "/nmcli");
    env.setKey("NmcliPath", CommandStandIn::program());
    nmcli.script("-t", "yes:A\n");

    OVWifi wifi;
    wifi.ssidTimer()->setInterval(20);
    EXPECT_FALSE(wifi.ssidTimer()->isActive());
    QStringList changes;
    QObject::connect(&wifi, &OVWifi::ssidDidChange, &wifi, [&](const QString &interface) {
        changes << interface + ":" + wifi.getWifiName1();
    });
    EXPECT_TRUE(wifi.ssidTimer()->isActive());
    ASSERT_TRUE(waitForCondition([&] { return nmcli.calls().size() >= 2; }));
    EXPECT_TRUE(changes.isEmpty());

    nmcli.script("-t", "yes:B\n");
    ASSERT_TRUE(waitForCondition([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes.first(), "wlan0:B");
    nmcli.script("-t", "no:B\n");
    ASSERT_TRUE(waitForCondition([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes.last(), "wlan0:");
    platform::WifiNetwork::clearRootsOverride();
}
