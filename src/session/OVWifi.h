#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace platform {
class ShareMounter;
}

// The Wi-Fi interface: its name, the network it is joined to, the default
// gateway reached through it (the Wi-Fi router, also the address of the
// Wi-Fi backup device), and the mount of a Wi-Fi drive's share. Each query
// reads the system again and remembers only the last answer.
class OVWifi : public QObject {
    Q_OBJECT
public:
    explicit OVWifi(QObject *parent = nullptr);
    ~OVWifi() override;

    QString getWiFiInterfaceName();
    // Whether a Wi-Fi interface with a default gateway exists.
    virtual bool isWifiDeviceExists();
    // The network name last read; null without one. The network client can
    // take seconds, so it is read on a worker: the first call starts a
    // reading, and each answer that changes the name is told by ssidDidChange.
    virtual QString getWifiName1();
    // Reads the network name again on a worker (one reading at a time).
    void readNetworkName();
    virtual QString getdefaultgateway();
    QString wifiName() const { return mWifiName; }
    QString gateWay() const { return mGateWay; }

    // The host of the discovered Wi-Fi drive to mount; empty for the router.
    QString selectedWifiDevice() const { return mSelectedWifiDevice; }
    void setSelectedWifiDevice(const QString &host) { mSelectedWifiDevice = host; }

    // Mounts the share of the selected drive (empty password) or of the
    // router (the default password) in the background; done runs once on
    // this object's thread with whether a new volume came up. A host that
    // is not an IPv4 address or a plain host name is refused.
    // mountPoint: where the share came up (under the mount root, or where
    // the desktop's mounter put it).
    using MountDone = std::function<void(bool mounted, const QString &mountPoint)>;
    virtual void mountDevice(MountDone done);
    bool isMounting() const;
    static bool isAcceptableShareHost(const QString &host);
    // Tests shorten the mount's time limit and the network-name polling.
    void setMountTimeLimit(int milliseconds) { mMountTimeLimitMs = milliseconds; }
    QTimer *ssidTimer() { return &mSsidTimer; }

    // The Wi-Fi networks around this computer, scanned in the background
    // with the network client; networksScanned tells them on the main
    // thread, one map each with "network" (SSID) and "macid" (BSSID) when
    // the scan gives them. No network client means no networks.
    virtual void scanWifiNetwork();
    // Moves this computer onto the network: the Wi-Fi interface
    // disconnected, then a connection to that SSID and BSSID brought up by
    // the network client with the key in a 0600 file of the private folder
    // (never in an argument), removed afterwards. In the background; done
    // runs once on the main thread with whether the connection came up.
    virtual void joinWifiNetwork(const QString &ssid, const QString &bssid, const QString &key,
                                 std::function<void(bool joined)> done);
    // The Wi-Fi backup device's credentials checked without blocking
    // (password check, then the administrator's user lock); done runs once
    // with the answer.
    virtual void checkDeviceCredentials(const QString &userName, const QString &password,
                                        std::function<void(bool accepted)> done);
    static QList<QVariantMap> networksFromScan(const QByteArray &terseOutput);

signals:
    // The network name changed (read again on ssidTimer while anybody listens).
    void ssidDidChange(const QString &interfaceName);
    void networksScanned(const QList<QVariantMap> &networks);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void networkNameRead(const QString &interfaceName, const QString &ssid);
    void trace(const QString &text) const;

    QString mWifiName;
    QString mGateWay;
    QString mSelectedWifiDevice;
    bool mNameReading = false;
    QTimer mSsidTimer;
    QPointer<platform::ShareMounter> mMounter;
    int mMountTimeLimitMs = 0;
};
