#pragma once

#include <QObject>
#include <QString>

// The Wi-Fi interface: network name, default gateway and its changes.
class OVWifi : public QObject {
    Q_OBJECT
public:
    explicit OVWifi(QObject *parent = nullptr) : QObject(parent) {}

    // Whether a Wi-Fi interface with a default gateway exists.
    virtual bool isWifiDeviceExists() { return false; }
    // The current network name; null without one.
    virtual QString getWifiName1() { return QString(); }
    virtual QString getdefaultgateway() { return QString(); }

    // The Wi-Fi backup device at the default gateway: its sign-in with the
    // factory administrator (true when it accepts) and the scan for the
    // networks it can join. The device's set-up provides them; without it
    // the device never accepts.
    virtual bool wifiDefaultAuthentication(const QString &userName, const QString &password)
    {
        Q_UNUSED(userName);
        Q_UNUSED(password);
        return false;
    }
    virtual void scanWifiNetwork() {}

signals:
    void ssidDidChange(const QString &interfaceName);
};
