#pragma once

#include <QString>

// One proxy's address, port and credentials, the password in clear. Every
// getter gives "" while its field is unset.
class ProxyData {
public:
    void setUserName(const QString &value) { mUserName = value; }
    void setPassword(const QString &value) { mPassword = value; }
    void setIpaddress(const QString &value) { mIpaddress = value; }
    void setPort(const QString &value) { mPort = value; }

    QString userName() const { return orEmpty(mUserName); }
    QString password() const { return orEmpty(mPassword); }
    QString ipaddress() const { return orEmpty(mIpaddress); }
    QString port() const { return orEmpty(mPort); }

    void clearProxyData();

private:
    static QString orEmpty(const QString &value) { return value.isNull() ? QLatin1String("") : value; }

    QString mUserName;
    QString mPassword;
    QString mIpaddress;
    QString mPort;
};
