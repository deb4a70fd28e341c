/*
 * Finds the Wi-Fi interface with its gateway and network name, scans for networks and joins them,
 * and mounts an SMB share from the gateway or a selected drive. The scan, the join and the name
 * reading run the network client on workers, which get copies of what they need and hand the
 * answer back to an event loop, so members change outside the worker code. The network name is
 * cached in mWifiName and refreshed by a timer that the first ssidDidChange listener starts. A
 * mount refreshes mGateWay before it builds its request, and one ShareMounter is kept for reuse.
 */
#include "session/OVWifi.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "platform/MountRoot.h"
#include "platform/PrivateTempDir.h"
#include "platform/ShareMounter.h"
#include "platform/WifiNetwork.h"
#include "platform/WorkerThreads.h"
#include "session/SessionValues.h"
#include "session/WifiDeviceConversation.h"

#include <QFile>
#include <QHostAddress>
#include <QMetaMethod>
#include <QProcess>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>

namespace {

// A configuration key's value, or the default when the dictionary lacks it.
QString setting(const QString &key, const QString &fallback)
{
    const QString value = HCLocalizedString(key);
    // A lookup that gives back the key itself counts as a missing entry, as does an empty value.
    return value.isEmpty() || value == key ? fallback : value;
}

QString nmcliPath()
{
    return setting(QStringLiteral("NmcliPath"), QStringLiteral("/usr/bin/nmcli"));
}

} // namespace

OVWifi::OVWifi(QObject *parent)
    : QObject(parent)
{
    mSsidTimer.setInterval(5000);
    connect(&mSsidTimer, &QTimer::timeout, this, &OVWifi::readNetworkName);
}

OVWifi::~OVWifi() = default;

void OVWifi::trace(const QString &text) const
{
    SessionValues::trace(text);
}

QString OVWifi::getWiFiInterfaceName()
{
    return platform::WifiNetwork::interfaceName();
}

QString OVWifi::getdefaultgateway()
{
    return platform::WifiNetwork::defaultGateway(getWiFiInterfaceName());
}

// Not a plain query: it also refreshes mGateWay, which mountDevice uses as the host when no drive
// is selected.
bool OVWifi::isWifiDeviceExists()
{
    mGateWay = getdefaultgateway();
    return !mGateWay.isEmpty();
}

// Null means no reading has ended yet, while an empty name means one ended without a network.
// Testing for null keeps a computer without Wi-Fi from starting a reading at each call.
QString OVWifi::getWifiName1()
{
    if (mWifiName.isNull())
        readNetworkName();
    return mWifiName;
}

void OVWifi::readNetworkName()
{
    // The flag drops overlapping requests. A reading that takes 7 seconds skips the timer tick at
    // 5 seconds, and the tick at 10 seconds reads again. networkNameRead clears it, so every
    // finished reading must end there.
    if (mNameReading)
        return;
    mNameReading = true;
    const QString client = nmcliPath();
    const QString interface = getWiFiInterfaceName();
    // The watcher goes with this object; an answer after that is dropped.
    auto *watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so that a quick answer cannot be missed. The interface name is
    // captured to report the one that was actually asked about.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, interface] {
        watcher->deleteLater();
        networkNameRead(interface, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([client, interface] {
        return interface.isEmpty() ? QString() : platform::WifiNetwork::currentSsid(client, interface);
    }));
}

void OVWifi::networkNameRead(const QString &interfaceName, const QString &ssid)
{
    mNameReading = false;
    // The first answer counts as read even when there is no network.
    const QString read = ssid.isNull() ? QStringLiteral("") : ssid;
    // QString compares null and empty as equal, hence the extra null test. A first answer without
    // a network passes this line, turns mWifiName from null to empty, and leaves changed false, so
    // no signal is sent.
    if (read == mWifiName && !mWifiName.isNull())
        return;
    const bool changed = read != mWifiName;
    mWifiName = read;
    if (changed)
        emit ssidDidChange(interfaceName);
}

void OVWifi::connectNotify(const QMetaMethod &signal)
{
    // The network name is polled only while somebody listens for changes.
    if (signal == QMetaMethod::fromSignal(&OVWifi::ssidDidChange) && !mSsidTimer.isActive()) {
        mSsidTimer.start();
        // The timer's first tick comes after 5 seconds; reading now gives a new listener its
        // answer sooner.
        readNetworkName();
    }
}

bool OVWifi::isAcceptableShareHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    QHostAddress address;
    // Whatever parses as an address is decided here and does not fall through to the name pattern.
    // IPv6 such as ::1 is refused by its protocol, and a shortened IPv4 form by the pattern of
    // four dotted groups.
    if (address.setAddress(host))
        return address.protocol() == QHostAddress::IPv4Protocol
               && QRegularExpression(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$")).match(host).hasMatch();
    // A plain host name: labels of letters, digits and inner hyphens.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    // A label has at most 1 + 61 + 1 = 63 characters. nas-1.local passes; -nas, nas- and nas_1 do
    // not.
    return name.match(host).hasMatch();
}

bool OVWifi::isMounting() const
{
    return mMounter && mMounter->isRunning();
}

// Checks run from the cheapest state test to the host test, and the request is built after they
// pass. Refusals and results both reach the caller through done, which may be empty.
void OVWifi::mountDevice(MountDone done)
{
    // Queued, so done does not run before mountDevice has returned, even for an immediate refusal.
    // With this object as context, the call is dropped if the object is destroyed first.
    const auto endNow = [this, done](bool mounted) {
        QMetaObject::invokeMethod(this, [done, mounted] { if (done) done(mounted, QString()); }, Qt::QueuedConnection);
    };
    if (isMounting()) {
        trace(QStringLiteral("Wi-Fi drive mount refused: another mount is running"));
        endNow(false);
        return;
    }
    // Needed for a selected drive too: without a gateway on the Wi-Fi interface no mount is tried.
    if (!isWifiDeviceExists()) {
        trace(QStringLiteral("Wi-Fi drive mount: no default gateway on the Wi-Fi interface"));
        endNow(false);
        return;
    }
    const bool drive = !mSelectedWifiDevice.isEmpty();
    const QString host = drive ? mSelectedWifiDevice : mGateWay;
    if (!isAcceptableShareHost(host)) {
        trace(QStringLiteral("Wi-Fi drive mount refused: the host is not an IPv4 address or a plain host name"));
        endNow(false);
        return;
    }
    const QString user = setting(QStringLiteral("WifiDriveUserName"), QStringLiteral("admin"));
    platform::ShareMounter::Request request;
    request.command = QProcess::splitCommand(setting(QStringLiteral("ShareMountCommand"), QStringLiteral("gio mount")));
    // The user name is percent-encoded so that a character such as @ cannot end the user part
    // early: a@b becomes a%40b. The two-argument arg() fills both markers in one pass, so percent
    // sequences in the encoded name are not taken for markers.
    request.url = QStringLiteral("smb://%1@%2/").arg(QString::fromLatin1(QUrl::toPercentEncoding(user)), host);
    request.password = drive ? QString() : setting(QStringLiteral("WifiDriveDefaultPassword"), QStringLiteral("vexor"));
    request.mountRoot = platform::MountRoot::path();
    // The desktop's mounter tells where it put the share.
    request.infoCommand = QProcess::splitCommand(setting(QStringLiteral("ShareInfoCommand"), QStringLiteral("gio info")));
    // The limit set by setMountTimeLimit is in milliseconds and wins; the configured one is in
    // seconds, so 60 becomes 60000.
    request.timeLimitMs = mMountTimeLimitMs > 0
                              ? mMountTimeLimitMs
                              : setting(QStringLiteral("ShareMountTimeLimit"), QStringLiteral("60")).toInt() * 1000;
    // Text that is not a number converts to 0 and, like a negative value, ends up as one minute.
    if (request.timeLimitMs <= 0)
        request.timeLimitMs = 60000;
    if (!mMounter)
        mMounter = new platform::ShareMounter(this);
    // The mounter is reused, so the previous mount's handler must go first; otherwise its done
    // would run again when this mount finishes.
    mMounter->disconnect(this);
    connect(mMounter, &platform::ShareMounter::finished, this, [this, done, host](bool mounted, const QString &reason) {
        if (!mounted)
            trace(QStringLiteral("Wi-Fi drive mount of %1 failed: %2").arg(host, reason));
        if (done)
            done(mounted, mounted && mMounter ? mMounter->mountPoint() : QString());
    });
    trace(QStringLiteral("Wi-Fi drive mount of %1 started").arg(host));
    if (!mMounter->start(request)) {
        trace(QStringLiteral("Wi-Fi drive mount of %1 failed: no mount command").arg(host));
        endNow(false);
    }
}

QList<QVariantMap> OVWifi::networksFromScan(const QByteArray &terseOutput)
{
    QList<QVariantMap> networks;
    for (const QString &line : QString::fromUtf8(terseOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = platform::WifiNetwork::terseFields(line);
        // A field that is missing or empty leaves its key out. A hidden network with the fields ""
        // and AA:BB:CC:DD:EE:FF gives a map with just macid, and a line with neither gives no
        // entry.
        QVariantMap network;
        if (!fields.value(0).isEmpty())
            network.insert(QStringLiteral("network"), fields.at(0));
        if (!fields.value(1).isEmpty())
            network.insert(QStringLiteral("macid"), fields.at(1));
        if (!network.isEmpty())
            networks << network;
    }
    return networks;
}

void OVWifi::scanWifiNetwork()
{
    // The scan can take seconds: it runs off this thread.
    const QString client = nmcliPath();
    // The worker merely carries the guard. It is tested in the call queued to the application
    // object, on the main thread, since this object may be gone when the scan ends.
    QPointer<OVWifi> guard(this);
    platform::WorkerThreads::start([guard, client] {
        QByteArray output;
        QString problem;
        const bool ran = platform::WifiNetwork::runClient(
            client,
            {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("SSID,BSSID"), QStringLiteral("device"),
             QStringLiteral("wifi"), QStringLiteral("list"), QStringLiteral("--rescan"), QStringLiteral("yes")},
            &output, &problem, 20000);
        const QList<QVariantMap> networks = ran ? networksFromScan(output) : QList<QVariantMap>();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, networks, ran, problem] {
            if (!guard)
                return;
            if (!ran)
                guard->trace(QStringLiteral("Wi-Fi scan: no networks: %1").arg(problem));
            // Sent after a failed scan too, with an empty list, so listeners waiting for an answer
            // get one.
            emit guard->networksScanned(networks);
        }, Qt::QueuedConnection);
    });
}

void OVWifi::checkDeviceCredentials(const QString &userName, const QString &password,
                                    std::function<void(bool accepted)> done)
{
    auto *conversation = new WifiDeviceConversation(QString(), this);
    // The conversation is still running its own code when it calls back, so it is released with
    // deleteLater instead of delete. done is called without a test and must not be empty.
    conversation->wifiDefaultAuthentication(userName, password, [conversation, done](bool accepted) {
        conversation->deleteLater();
        done(accepted);
    });
}

void OVWifi::joinWifiNetwork(const QString &ssid, const QString &bssid, const QString &key,
                             std::function<void(bool joined)> done)
{
    const QString client = nmcliPath();
    QPointer<OVWifi> guard(this);
    platform::WorkerThreads::start([guard, client, ssid, bssid, key, done] {
        QString problem;
        // Run at once as a lambda, so that each early return still reaches the single report below
        // with problem filled in.
        const bool joined = [&] {
            const QString interface = platform::WifiNetwork::interfaceName();
            if (interface.isEmpty() || ssid.isEmpty() || !WifiDeviceConversation::isBssid(bssid)) {
                problem = QStringLiteral("no Wi-Fi interface, no network name or a malformed BSSID");
                return false;
            }
            // Not joined to anything is fine: the disconnect may fail.
            platform::WifiNetwork::runClient(client, {QStringLiteral("device"), QStringLiteral("disconnect"), interface},
                                             nullptr, nullptr, 20000);
            const QString name = QStringLiteral("Orvane Wi-Fi backup device network");
            // Profile names need not be unique in NetworkManager. The profile left by an earlier
            // join is deleted so that bringing one up by name finds the new one; a failure here
            // just means there was none to delete, or shows up in the later steps.
            platform::WifiNetwork::runClient(client, {QStringLiteral("connection"), QStringLiteral("delete"), name},
                                             nullptr, nullptr, 20000);
            if (!platform::WifiNetwork::runClient(
                    client,
                    {QStringLiteral("connection"), QStringLiteral("add"), QStringLiteral("type"), QStringLiteral("wifi"),
                     QStringLiteral("ifname"), interface, QStringLiteral("con-name"), name, QStringLiteral("ssid"), ssid,
                     QStringLiteral("802-11-wireless.bssid"), bssid, QStringLiteral("wifi-sec.key-mgmt"),
                     QStringLiteral("wpa-psk")},
                    nullptr, &problem, 20000))
                return false;
            const QString keyFile = platform::PrivateTempDir::createUniqueFile(QStringLiteral("passwd-XXXXXX"));
            QFile file(keyFile);
            if (keyFile.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                problem = QStringLiteral("no private file for the network key");
                return false;
            }
            // The passwd-file format of nmcli: setting.property, a colon, then the secret. The
            // profile itself was added without the key. Closing the file flushes it before the
            // client reads it.
            file.write("802-11-wireless-security.psk:" + key.toUtf8() + "\n");
            file.close();
            const bool up = platform::WifiNetwork::runClient(
                client, {QStringLiteral("connection"), QStringLiteral("up"), name, QStringLiteral("passwd-file"), keyFile},
                nullptr, &problem, 60000);
            // Removed whether or not the connection came up, and after the client has ended, since
            // it reads the file while running.
            QFile::remove(keyFile);
            return up;
        }();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, joined, problem, done] {
            // The guard covers the trace alone. done runs even if this object is gone, so it must
            // not depend on it.
            if (guard && !joined)
                guard->trace(QStringLiteral("Wi-Fi join failed: %1").arg(problem));
            done(joined);
        }, Qt::QueuedConnection);
    });
}
