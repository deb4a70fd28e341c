#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// What the Wi-Fi features ask of the computer's Wi-Fi connection, answered
// on Linux: the wireless interface from the kernel's network class folder
// (an entry with "wireless" or "phy80211"), its IPv4 default gateway from
// the kernel's routing table, and the network name from NetworkManager's
// command-line client. No interface, no route or no client is "no Wi-Fi":
// every answer is then empty. The client runs with an argument vector and a
// time limit, never through a shell.
class WifiNetwork {
public:
    // The folders read; tests point them at fixtures.
    static QString netClassRoot();
    static QString routeTablePath();
    static void setRootsOverride(const QString &netClassRoot, const QString &routeTable);
    static void clearRootsOverride();

    // The first wireless interface by name; empty without one.
    static QString interfaceName();
    // The dotted IPv4 gateway of the last default route through the
    // interface; empty when there is none.
    static QString defaultGateway(const QString &interfaceName);
    static QString gatewayFromRouteTable(const QByteArray &table, const QString &interfaceName);

    // The network the interface is joined to; a null text without a client,
    // an interface or a network.
    static QString currentSsid(const QString &nmcliPath, const QString &interfaceName, int timeoutMs = 5000);

    // The client's terse output: fields split at unescaped ":", with its
    // "\:" and "\\" escapes undone.
    static QStringList terseFields(const QString &line);
    // Runs the client; false (and the reason) when it did not start, timed
    // out or exited with an error.
    static bool runClient(const QString &nmcliPath, const QStringList &arguments, QByteArray *output,
                          QString *problem = nullptr, int timeoutMs = 5000);
};

} // namespace platform
