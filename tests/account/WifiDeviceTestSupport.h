#pragma once

#include "platform/WifiNetwork.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

// A Wi-Fi interface "wlan0" under a test folder, its default route going to
// the gateway the test chooses (none: no default route).
class WifiInterfaceFixture {
public:
    explicit WifiInterfaceFixture(const QString &folder)
        : mRoute(folder + QStringLiteral("/route"))
    {
        QDir().mkpath(folder + QStringLiteral("/net/wlan0/wireless"));
        platform::WifiNetwork::setRootsOverride(folder + QStringLiteral("/net"), mRoute);
        routeTo(QString());
    }
    ~WifiInterfaceFixture() { platform::WifiNetwork::clearRootsOverride(); }

    void routeTo(const QString &gateway)
    {
        QByteArray table = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n";
        if (!gateway.isEmpty()) {
            // The kernel prints the network-order word in host order.
            const quint32 address = QHostAddress(gateway).toIPv4Address();
            const quint32 swapped = ((address & 0xff) << 24) | ((address & 0xff00) << 8) | ((address >> 8) & 0xff00)
                                    | (address >> 24);
            table += "wlan0\t00000000\t" + QByteArray::number(swapped, 16).rightJustified(8, '0').toUpper()
                     + "\t0003\t0\t0\t600\t00000000\n";
        }
        QFile file(mRoute);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(table);
    }

private:
    QString mRoute;
};

// A local address nothing listens on.
inline QString closedUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// The device's answer to a security query ("pwdchk", "userlock").
inline QByteArray deviceErrnoReply(const QByteArray &option, const QByteArray &value)
{
    return "<?xml version=\"1.0\"?><root><security><" + option + "><errno>" + value + "</errno></" + option
        + "></security></root>";
}
