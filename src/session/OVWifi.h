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

signals:
    void ssidDidChange(const QString &interfaceName);
};
