#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// The Wi-Fi backup device's web interface, asked without blocking: the
// credentials check, the join of a home network and the device's client
// state. Requests are plain HTTP POSTs (the device speaks nothing else) to
// the configured device address only, without any proxy, with a time limit
// and a bound on the reply. No query (it holds the device password or the
// network key) is ever traced.
class WifiDeviceConversation : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    static constexpr int kDefaultTimeLimitMs = 15000;

    // deviceAddress: "host" or "host:port"; empty takes the configured
    // "WifiBackupDeviceAddress".
    explicit WifiDeviceConversation(const QString &deviceAddress = QString(), QObject *parent = nullptr);

    QString deviceAddress() const { return mAddress; }
    void setTimeLimit(int milliseconds) { mTimeLimitMs = milliseconds; }

    // The password check, then (only when it passed) the user lock of the
    // device's fixed administrator; done(true) when both answer errno "0".
    void wifiDefaultAuthentication(const QString &userName, const QString &password, std::function<void(bool)> done);

    // Tells the device to join the network as a client: the join request,
    // then the activation. false at once (nothing sent) when the BSSID is
    // not six hexadecimal pairs joined by ":". pause runs between the
    // steps so that the device can act (tests make it immediate).
    using Pause = std::function<void(int milliseconds, std::function<void()> next)>;
    bool joinNetwork(const QString &ssid, const QString &bssid, const QString &key, Pause pause,
                     std::function<void()> done);
    // The device's client state: SSID to address, an access point counting
    // only when both are non-empty.
    void readClientState(std::function<void(const QMap<QString, QString> &)> done);

    // --- The rules, for tests ---
    // A value escaped as a form value (UTF-8, everything but letters,
    // digits and "-._~" percent-escaped).
    static QString formValue(const QString &value);
    static bool isBssid(const QString &text);
    // The text of the element at the path below the root; nothing when the
    // reply does not parse or an element of the path is missing.
    static std::optional<QString> textAt(const QByteArray &reply, const QStringList &path);
    static QMap<QString, QString> clientState(const QByteArray &reply);

private:
    // done gets the body, or nothing on any failure.
    void post(const QString &query, const QString &step, std::function<void(std::optional<QByteArray>)> done);

    QString mAddress;
    QNetworkAccessManager *mNetwork = nullptr;
    int mTimeLimitMs = kDefaultTimeLimitMs;
};
