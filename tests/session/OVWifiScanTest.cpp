#include "CommandStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "platform/WifiNetwork.h"
#include "session/OVWifi.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Asks for one scan and waits for its answer. The optional stays empty if no signal came, which
// differs from a scan that found no networks.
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
    // Only a colon without a backslash separates the fields: in the second line the name
    // "Back\\slash\: colon" ends at the third colon-free break and reads "Back\slash: colon" once
    // the escapes are undone.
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
    // The signal comes even when the client cannot be started, with an empty list, so a listener
    // is not left waiting.
    EXPECT_TRUE(found->isEmpty());
}

// Joining: the interface disconnected, a connection to the SSID and BSSID
// added and brought up with the key in a private file, never in an
// argument, and the file gone afterwards. A failing client is a failed join.
TEST(OVWifiScan, JoiningANetworkKeepsTheKeyOutOfArguments)
{
    TestEnvironment env;
    // The "wireless" folder under wlan0 stands for a Wi-Fi interface in the replaced network root;
    // the disconnect command below names that interface.
    QDir().mkpath(env.root() + "/net/wlan0/wireless");
    platform::WifiNetwork::setRootsOverride(env.root() + "/net", env.root() + "/route");
    CommandStandIn nmcli(env.root() + "/nmcli");
    env.setKey("NmcliPath", CommandStandIn::program());
    OVWifi wifi;
    const auto join = [&wifi](const QString &bssid) {
        std::optional<bool> joined;
        wifi.joinWifiNetwork("my net&1", bssid, "Secret Key 9", [&joined](bool ok) { joined = ok; });
        EXPECT_TRUE(waitForCondition([&joined] { return joined.has_value(); }));
        // A join that never answers counts as failed.
        return joined.value_or(false);
    };
    EXPECT_TRUE(join("AA:bb:01:23:45:67"));
    const QList<CommandStandIn::Call> calls = nmcli.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls.at(0).args, (QStringList{"device", "disconnect", "wlan0"}));
    EXPECT_EQ(calls.at(2).args.mid(0, 2), (QStringList{"connection", "add"}));
    EXPECT_TRUE(calls.at(2).args.contains("my net&1"));
    EXPECT_TRUE(calls.at(2).args.contains("AA:bb:01:23:45:67"));
    EXPECT_EQ(calls.at(3).args.mid(0, 2), (QStringList{"connection", "up"}));
    // The arguments from the fourth on are the word "passwd-file" and the path of the file holding
    // the key, and that file must be gone by the time the answer arrives.
    EXPECT_EQ(calls.at(3).args.at(3), "passwd-file");
    EXPECT_FALSE(QFileInfo::exists(calls.at(3).args.at(4)));
    for (const CommandStandIn::Call &call : calls)
        EXPECT_FALSE(call.args.join(' ').contains("Secret Key 9"));

    // This address has five pairs instead of six. It is refused before any command runs, so the
    // call count stays at 4.
    EXPECT_FALSE(join("AA:BB:CC:DD:EE"));
    EXPECT_EQ(nmcli.calls().size(), 4);
    // From here on the client's "connection" commands exit with 4, and the same join that
    // succeeded above must report failure.
    nmcli.scriptExit("connection", 4);
    EXPECT_FALSE(join("AA:bb:01:23:45:67"));
    // The override is set for the whole process and would otherwise carry over into later tests.
    platform::WifiNetwork::clearRootsOverride();
}
