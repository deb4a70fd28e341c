#pragma once

#include "foundation/config/ApplicationFile.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The names filled into per-account paths (the account user name and the
// local backup and restore drives) and the numbered application files.
class OVSupportFileManager {
public:
    static OVSupportFileManager *ovFileManager();

    OVSupportFileManager(const OVSupportFileManager &) = delete;
    OVSupportFileManager &operator=(const OVSupportFileManager &) = delete;

    // Sets both user names; a null text is ignored. A name that is not one
    // plain path component is refused with a trace line: both names become
    // empty and every file that depends on the name has the empty path until
    // a usable name is set.
    void setOrvaneUserName(const QString &userName);
    // Sets the second copy only; path filling never reads it.
    void setUserName(const QString &userName);
    QString orvaneUserName() const;
    QString userName() const;

    // Stores the drive and tells, in the same call, whether it changed.
    void setDestinationDriveIsChanged(const QString &drive, bool *isChanged);
    QString destinationDrive() const;
    void setLocalRestoreDestinationDriveIsChanged(const QString &drive, bool *isChanged);
    QString restoreDestinationDrive() const;

    QString applicationName() const;
    bool isOrvaneApplication() const;
    // An entry of the last sign-in's details (application file 52); the
    // empty text when the file or the entry is missing.
    QString loginDetailForKey(const QString &key) const;

    // The finished path of an application file; empty for 96, 97, every
    // number outside 0 to 128, and a file that depends on a refused user
    // name (the account's name from User is checked the same way). Never
    // cached: every call reads the current user and drive names.
    QString pathForApplicationFile(int number) const;

    // The transfer utility's argument list for one operation type (0 to 28;
    // any other value gives the common head alone), with the account's
    // credentials and server from User and the caller's values from options
    // (an empty map stands for none). Pure list assembly: never fails.
    // isRetry is accepted for the callers' sake and ignored.
    QStringList getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
        int operationType, bool isRetry, const QVariantMap &options, bool addPrivateKey) const;

private:
    OVSupportFileManager();

    // Set by sign-in and the drive choice, read from any thread: a small
    // lock keeps a reader from seeing a half-written text.
    mutable QMutex mLock;
    QString gOrvaneUserName;
    QString guserName;
    bool mUserNameRefused = false;
    // The last refused account name from User, traced once.
    mutable QString mRefusedAccountName;
    QString gDestinationDrive;
    QString gLocalRestoreDestinationDrive;
};
