#include "CommandStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "platform/WifiNetwork.h"
#include "session/OVWifi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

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
    // The first answer is told: the network was not known before it.
    ASSERT_TRUE(waitForCondition([&] { return nmcli.calls().size() >= 3; }));
    EXPECT_EQ(changes, QStringList{"wlan0:A"});
    changes.clear();

    nmcli.script("-t", "yes:B\n");
    ASSERT_TRUE(waitForCondition([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes.first(), "wlan0:B");
    nmcli.script("-t", "no:B\n");
    ASSERT_TRUE(waitForCondition([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes.last(), "wlan0:");
    platform::WifiNetwork::clearRootsOverride();
}

// A slow network client never holds the main thread: while the client is
// still running, blocked until the test lets it go, the main thread keeps
// serving its timers; its answer comes afterwards.
TEST(OVWifi, ReadsTheNetworkNameWithoutHoldingTheMainThread)
{
    TestEnvironment env;
    QDir().mkpath(env.root() + "/net/wlan0/wireless");
    platform::WifiNetwork::setRootsOverride(env.root() + "/net", env.root() + "/route");
    CommandStandIn nmcli(env.root() + "/nmcli");
    env.setKey("NmcliPath", CommandStandIn::program());
    nmcli.script("-t", "yes:Slow\n");
    const QString release = env.root() + "/release";
    nmcli.scriptWait("-t", release);

    OVWifi wifi;
    QStringList changes;
    QObject::connect(&wifi, &OVWifi::ssidDidChange, &wifi, [&](const QString &) { changes << wifi.getWifiName1(); });
    ASSERT_TRUE(waitForCondition([&] { return QFile::exists(release + ".started"); }));
    QFile started(release + ".started");
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    const QString process = QStringLiteral("/proc/") + QString::fromLatin1(started.readAll().trimmed());

    // Ticks of a 5 ms timer counted only while the client still runs.
    int ticksWhileBlocked = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (QFileInfo::exists(process) && !QFile::exists(release))
            ++ticksWhileBlocked;
    });
    tick.start(5);
    EXPECT_TRUE(waitForCondition([&] { return ticksWhileBlocked >= 5; }));
    EXPECT_TRUE(wifi.getWifiName1().isNull());

    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitForCondition([&] { return changes == QStringList{"Slow"}; }));
    platform::WifiNetwork::clearRootsOverride();
}
