/*
 * Gives all threads access to the fields of the one account object. Most texts are GuardedText
 * fields reached by get and set, while the plan type, the server IP and the token are plain
 * strings that share one mutex. Each call covers a single field, so two values read one after the
 * other may come from before and after a change made in between.
 */
#include "foundation/config/User.h"

// Initialisation of a local static is thread-safe in C++, so threads that make the first call
// together still get the same object.
User *User::sharedUser()
{
    // Never destroyed: worker threads may still read it while the process ends.
    static User *shared = new User();
    return shared;
}

QString User::UserName() const
{
    return m.mUserName.get();
}

void User::setUserName(const QString &value)
{
    m.mUserName.set(value);
}

QString User::Password() const
{
    return m.mPassword.get();
}

void User::setPassword(const QString &value)
{
    m.mPassword.set(value);
}

QString User::Port() const
{
    return m.mPort.get();
}

void User::setPort(const QString &value)
{
    m.mPort.set(value);
}

QString User::ZarnServerIP() const
{
    return m.mZarnServerIP.get();
}

void User::setZarnServerIP(const QString &value)
{
    m.mZarnServerIP.set(value);
}

QString User::WebServerIP() const
{
    return m.mWebServerIP.get();
}

void User::setWebServerIP(const QString &value)
{
    m.mWebServerIP.set(value);
}

QString User::PrivateKey() const
{
    return m.mPrivateKey.get();
}

void User::setPrivateKey(const QString &value)
{
    m.mPrivateKey.set(value);
}

QString User::LoggedUserName() const
{
    return m.mLoggedUserName.get();
}

void User::setLoggedUserName(const QString &value)
{
    m.mLoggedUserName.set(value);
}

QString User::LoggedPassword() const
{
    return m.mLoggedPassword.get();
}

void User::setLoggedPassword(const QString &value)
{
    m.mLoggedPassword.set(value);
}

QString User::mMPCName() const
{
    return m.mMPCName.get();
}

void User::setMPCName(const QString &value)
{
    m.mMPCName.set(value);
}

QString User::EncodedPwd() const
{
    return m.mEncodedPwd.get();
}

void User::setEncodedPwd(const QString &value)
{
    m.mEncodedPwd.set(value);
}

QString User::EncodedPrivKey() const
{
    return m.mEncodedPrivKey.get();
}

// Counterpart of EncodedPrivKey, in spite of the different spelling.
void User::setEncodedPvtKey(const QString &value)
{
    m.mEncodedPrivKey.set(value);
}

QString User::Server1() const
{
    return m.mServer1.get();
}

// Counterpart of Server1.
void User::setServer1Name(const QString &value)
{
    m.mServer1.set(value);
}

QString User::WebServerAddress() const
{
    return m.mWebServerAddress.get();
}

void User::setWebServerAddress(const QString &value)
{
    m.mWebServerAddress.set(value);
}

QString User::mAccountPlanType() const
{
    // The locker outlives the copy made for the return value, so a setter cannot replace the
    // string halfway through. The mutex is mutable so that this const method can lock it.
    QMutexLocker locker(&m.plainLock);
    return m.mAccountPlanType;
}

void User::setMAccountPlanType(const QString &value)
{
    QMutexLocker locker(&m.plainLock);
    m.mAccountPlanType = value;
}

QString User::serverIP() const
{
    QMutexLocker locker(&m.plainLock);
    return m.serverIP;
}

// Independent of setZarnServerIP: setting one leaves the other field as it was.
void User::setServerIP(const QString &value)
{
    // plainLock is not recursive, so code that holds it must not call another accessor that locks
    // it.
    QMutexLocker locker(&m.plainLock);
    m.serverIP = value;
}

QString User::token() const
{
    QMutexLocker locker(&m.plainLock);
    return m.token;
}

void User::setToken(const QString &value)
{
    QMutexLocker locker(&m.plainLock);
    m.token = value;
}
