#pragma once

#include "foundation/net/ProxyData.h"

#include <QNetworkProxy>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// What the proxy panels hold in their fields when they save.
struct ProxyFields {
    QString address;
    QString port;
    QString userName;
    QString password; // in clear; scrambled when written
    bool authEnabled = false;
};

// The proxy settings file: a property list with "ProxyEnable" (0 none,
// 1 manual, 2 the system's proxy), "ProxyAddress", "ProxyPort",
// "ProxyAuthEnable", "ProxyUserName" and "ProxyPassword" (scrambled).
// A ProxyController reads it into a ProxyData and builds the transfer
// utility's "--proxy=" argument; the proxy panels keep their current choice
// in a scratch file and save through it. The static part is what every
// HTTPS request reads afresh: the proxy to go through and its credentials.
class ProxyController {
public:
    // Which rule a panel saves by: the single check box panel writes the
    // proxy fields for a manual proxy only, the three-way panel for a manual
    // or system proxy and the credentials only when authentication is on.
    enum class SaveRule { ManualOnly, ManualOrSystem };

    // One process-wide panel object, made with the first call's path; later
    // calls return it whatever their path. Main thread only.
    static ProxyController *sharedProxyControllerForPath(const QString &path);

    // An empty settings path and an empty choice.
    ProxyController();
    // Keeps the path; reads nothing yet.
    static ProxyController initWithProxySettingFilePath(const QString &path);
    // Keeps the path and reads the file into the ProxyData: the form every
    // operation controller uses.
    static ProxyController initWithProxyDetailsFilePath(const QString &path);

    QString settingFilePath() const { return mSettingFilePath; }
    // The file at the kept path; empty when it is missing or unreadable
    // (exists tells the two apart).
    QVariantMap ProxySetting(bool *exists = nullptr) const;

    ProxyData &proxyData() { return mProxyData; }
    const ProxyData &proxyData() const { return mProxyData; }
    void setUserName(const QString &value) { mProxyData.setUserName(value); }
    void setPassword(const QString &value) { mProxyData.setPassword(value); }
    void setIpaddress(const QString &value) { mProxyData.setIpaddress(value); }
    void setPort(const QString &value) { mProxyData.setPort(value); }

    // "--proxy=", "--proxy=:@<address>:<port>" or
    // "--proxy=<user>:<password>@<address>:<port>", values as they are.
    QString proxyArgument() const;
    // The argument carries a password: the run that passes it must use the
    // argument-file form so that no other local user can read it.
    bool proxyArgumentCarriesSecret() const { return !mProxyData.userName().isEmpty(); }

    // The value of "ApplicationFullName", and whether it is "Orvane".
    static QString applicationName();
    static bool isOrvaneApplication();

    // The panel's current choice ("ProxyEnable", "ProxyAuthEnable" as texts)
    // and its scratch file (key "ProxyEnableCheck").
    QVariantMap choice() const { return mProxySettingDict; }
    void setChoice(const QString &key, long value);
    static QString scratchFilePath();
    // Validates the scratch choice and the fields and writes the settings
    // file whole (mode 0600, it holds the scrambled password): 1 when saved,
    // 0 when a required field is empty, -1 when the scratch file is missing.
    int SaveSetting(const ProxyFields &fields, SaveRule rule = SaveRule::ManualOnly) const;

    // --- What each request reads afresh ---

    // The standardised path of "ProxySetting" (application file 98).
    static QString settingsFilePath();
    // The settings file as a dictionary; empty when missing or unreadable.
    static QVariantMap readSettings(const QString &path = settingsFilePath());
    static int proxyMode(const QVariantMap &settings);
    // A stored flag ("ProxyEnable", "ProxyAuthEnable"): an integer, a text
    // ("1") or a boolean, each by its value.
    static int flagValue(const QVariantMap &settings, const QString &key);
    // The credentials a request hands its proxy: only with a proxy chosen,
    // authentication on and a password present.
    static bool proxyCredentials(const QVariantMap &settings, QString *userName, QString *password);
    // The proxy a request to target goes through: none for mode 0; the
    // file's address and port for modes 1 and 2; for mode 2 without an
    // address, the system's proxy for target. Credentials by the rule above.
    static QNetworkProxy networkProxy(const QVariantMap &settings, const QUrl &target);

private:
    explicit ProxyController(const QString &path);
    void readProxyDetails();

    QString mSettingFilePath;
    ProxyData mProxyData;
    QVariantMap mProxySettingDict;
};
