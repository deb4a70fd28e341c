#pragma once

#include "foundation/core/GuardedText.h"

#include <QString>

#include <atomic>

class QSslConfiguration;

// The signed-in account: one object for the process. The main controller
// fills it at sign-in; every subsystem reads it from any thread. Texts are
// null ("nothing") until set.
class User {
public:
    static User *sharedUser();

    User(const User &) = delete;
    User &operator=(const User &) = delete;

    // the account (storage) user name
    QString UserName() const;
    void setUserName(const QString &value);
    // the account password in clear
    QString Password() const;
    void setPassword(const QString &value);
    // the whole port argument of the transfer utility ("--port=...")
    QString Port() const;
    void setPort(const QString &value);
    // the storage server of the account
    QString ZarnServerIP() const;
    void setZarnServerIP(const QString &value);
    // the web server's address
    QString WebServerIP() const;
    void setWebServerIP(const QString &value);
    // the private encryption key in clear
    QString PrivateKey() const;
    void setPrivateKey(const QString &value);
    // the name typed at sign-in (legacy accounts)
    QString LoggedUserName() const;
    void setLoggedUserName(const QString &value);
    // the password as typed (legacy accounts)
    QString LoggedPassword() const;
    void setLoggedPassword(const QString &value);
    // the computer name under which this machine's backups are kept
    QString mMPCName() const;
    void setMPCName(const QString &value);
    // the password in the transfer utility's encoded form
    QString EncodedPwd() const;
    void setEncodedPwd(const QString &value);
    // the private key in the transfer utility's encoded form
    QString EncodedPrivKey() const;
    void setEncodedPvtKey(const QString &value);
    // the storage server name recorded for the user
    QString Server1() const;
    void setServer1Name(const QString &value);
    // the web server's host name
    QString WebServerAddress() const;
    void setWebServerAddress(const QString &value);
    // the plan type
    QString mAccountPlanType() const;
    void setMAccountPlanType(const QString &value);
    // the storage server's IP address
    QString serverIP() const;
    void setServerIP(const QString &value);
    // a text slot that nothing sets
    QString token() const;
    void setToken(const QString &value);
    // the account uses the service-managed encryption key
    bool isDefaultKey() const { return m.isDefaultKey.load(std::memory_order_relaxed); }
    void setISDefaultKey(bool value) { m.isDefaultKey.store(value, std::memory_order_relaxed); }
    // a storage-service account (utility and REST), not a legacy one
    bool isZarnUser() const { return m.isZarnUser.load(std::memory_order_relaxed); }
    void setZarnUser(bool value) { m.isZarnUser.store(value, std::memory_order_relaxed); }
    // a business account
    bool isBusinessUser() const { return m.isBusinessUser.load(std::memory_order_relaxed); }
    void setIsBusinessUser(bool value) { m.isBusinessUser.store(value, std::memory_order_relaxed); }
    // unlimited access; YES at creation and every sign-in
    bool mUnlimtedAccess() const { return m.mUnlimtedAccess.load(std::memory_order_relaxed); }
    void setMUnlimtedAccess(bool value) { m.mUnlimtedAccess.store(value, std::memory_order_relaxed); }
    // a sub-account
    bool mIsSubAccount() const { return m.mIsSubAccount.load(std::memory_order_relaxed); }
    void setMIsSubAccount(bool value) { m.mIsSubAccount.store(value, std::memory_order_relaxed); }
    // the service reports the new database type
    bool isNewDBZarnUser() const { return m.isNewDBZarnUser.load(std::memory_order_relaxed); }
    void setIsNewDBZarnUser(bool value) { m.isNewDBZarnUser.store(value, std::memory_order_relaxed); }
    // chooses the keychain-unlock steps of the client identity
    bool keyChainUnlockEnabled() const { return m.keyChainUnlockEnabled.load(std::memory_order_relaxed); }
    void setKeyChainUnlockEnabled(bool value) { m.keyChainUnlockEnabled.store(value, std::memory_order_relaxed); }

    // Client-certificate identity operations are declared below this line.
    // The installed identity (PKCS#12, key "ClientCertificatePath") is kept
    // as a codec text of hexadecimal digits; start-up loads it once.
    void SaveCertificateIdentityData();
    // The PKCS#12 bytes: the text decoded with the codec, then read as
    // hexadecimal pairs (a last odd digit is ignored).
    QByteArray decodeCertificateData() const;
    // Puts the identity (certificate, its chain and private key) into a TLS
    // configuration, in memory only. NO leaves the configuration unchanged.
    bool getIdentityForCertificate(QSslConfiguration *configuration) const;
    // No per-request store is written for an identity any more; this removes
    // a leftover file at the path. YES when a handle was given or a file was
    // there.
    static bool clearTempKeychainData(const QByteArray &keychainRef, const QString &keychainPath);

private:
    User() = default;

    // Field names as the rest of the system knows them.
    struct Fields {
        GuardedText mUserName;
        GuardedText mPassword;
        GuardedText mPort;
        GuardedText mZarnServerIP;
        GuardedText mWebServerIP;
        GuardedText mPrivateKey;
        GuardedText mLoggedUserName;
        GuardedText mLoggedPassword;
        GuardedText mMPCName;
        GuardedText mEncodedPwd;
        GuardedText mEncodedPrivKey;
        GuardedText mServer1;
        GuardedText mWebServerAddress;
        // Written during start-up and sign-in only, read afterwards.
        mutable QMutex plainLock;
        QString mAccountPlanType;
        QString serverIP;
        QString token;
        std::atomic<bool> isDefaultKey{false};
        std::atomic<bool> isZarnUser{false};
        std::atomic<bool> isBusinessUser{false};
        std::atomic<bool> mUnlimtedAccess{true};
        std::atomic<bool> mIsSubAccount{false};
        std::atomic<bool> isNewDBZarnUser{false};
        std::atomic<bool> keyChainUnlockEnabled{false};
    } m;
};
