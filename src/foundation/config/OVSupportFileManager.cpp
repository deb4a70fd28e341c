/*
 * Turns the number of an application file into its path: the table gives a rule and a
 * configuration key, the key gives a pattern, and the rule says which names fill it. The user and
 * drive names are shared between threads under one mutex. A user name unfit for a path is dropped
 * and remembered as refused, and paths that need it then come back empty. One rule takes the name
 * from User instead, and that name is checked at each call.
 */
#include "foundation/config/OVSupportFileManager.h"

#include "foundation/config/ApplicationFileTable.h"
#include "foundation/config/ConfigTrace.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

OVSupportFileManager *OVSupportFileManager::ovFileManager()
{
    // Created on first use, which the language makes thread-safe, and never deleted, so it stays
    // valid for threads still running at exit.
    static OVSupportFileManager *shared = new OVSupportFileManager();
    return shared;
}

OVSupportFileManager::OVSupportFileManager()
    : gOrvaneUserName(QLatin1String(""))
    , guserName(QLatin1String(""))
    , gDestinationDrive(QLatin1String(""))
    , gLocalRestoreDestinationDrive(QLatin1String(""))
{
}

namespace {

// The name goes into paths of files shared with the daemon: a "/", "." or
// ".." would move them elsewhere.
bool isUsableUserName(const QString &userName)
{
    // The empty name passes, as it is the starting state and not a refusal.
    return userName.isEmpty() || TextFormat::isPlainPathComponent(userName);
}

const QString kRefusedNameTrace = QStringLiteral(
    "%1 user name refused for file paths: not one plain path component (a \"/\", \".\" or \"..\", or a control "
    "character); the files that depend on it are not used");

} // namespace

void OVSupportFileManager::setOrvaneUserName(const QString &userName)
{
    if (userName.isNull())
        return;
    const bool usable = isUsableUserName(userName);
    {
        // The flag and both names change under one lock, so a path is never filled from a new name
        // with the old flag.
        QMutexLocker locker(&mLock);
        mUserNameRefused = !usable;
        gOrvaneUserName = usable ? userName : QString(QLatin1String(""));
        guserName = gOrvaneUserName;
    }
    // Traced after the lock is released, and without the refused name itself.
    if (!usable)
        ConfigTrace::line(kRefusedNameTrace.arg(QStringLiteral("Account")));
}

void OVSupportFileManager::setUserName(const QString &userName)
{
    QMutexLocker locker(&mLock);
    // Taken unchecked because no path is filled from it; the next setOrvaneUserName() with a
    // non-null name overwrites it.
    guserName = userName;
}

QString OVSupportFileManager::orvaneUserName() const
{
    QMutexLocker locker(&mLock);
    return gOrvaneUserName;
}

QString OVSupportFileManager::userName() const
{
    QMutexLocker locker(&mLock);
    return guserName;
}

void OVSupportFileManager::setDestinationDriveIsChanged(const QString &drive, bool *isChanged)
{
    QMutexLocker locker(&mLock);
    // The comparison has to come before the assignment. The drive starts empty, so the first real
    // choice counts as a change.
    if (isChanged)
        *isChanged = drive != gDestinationDrive;
    gDestinationDrive = drive;
}

QString OVSupportFileManager::destinationDrive() const
{
    QMutexLocker locker(&mLock);
    return gDestinationDrive;
}

void OVSupportFileManager::setLocalRestoreDestinationDriveIsChanged(const QString &drive,
                                                                     bool *isChanged)
{
    QMutexLocker locker(&mLock);
    if (isChanged)
        *isChanged = drive != gLocalRestoreDestinationDrive;
    gLocalRestoreDestinationDrive = drive;
}

QString OVSupportFileManager::restoreDestinationDrive() const
{
    QMutexLocker locker(&mLock);
    return gLocalRestoreDestinationDrive;
}

QString OVSupportFileManager::applicationName() const
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

bool OVSupportFileManager::isOrvaneApplication() const
{
    return true;
}

QString OVSupportFileManager::loginDetailForKey(const QString &key) const
{
    const QVariantMap details =
        platform::PropertyList::readDictionary(pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath));
    return details.value(key, QString(QLatin1String(""))).toString();
}

QString OVSupportFileManager::pathForApplicationFile(int number) const
{
    using R = ApplicationFileRule;
    const ApplicationFileEntry *entry = ApplicationFileTable::entry(number);
    if (!entry || entry->rule == R::Empty)
        return QString(QLatin1String(""));

    // Looked up before mLock is taken, as the lookup may load the dictionary from disk under a
    // lock of its own.
    const QString value = HCLocalizedString(QString::fromLatin1(entry->key));
    // This name comes from User and not from setOrvaneUserName(), so mUserNameRefused says nothing
    // about it and it is checked here.
    if (entry->rule == R::AccountUserStandardised) {
        const QString accountName = User::sharedUser()->UserName();
        if (!isUsableUserName(accountName)) {
            QMutexLocker locker(&mLock);
            // Paths are asked for often, so a refused name is traced only when it differs from the
            // last refused one: "a/b" twice gives one line, "a/b" then "c/d" gives two.
            const bool first = mRefusedAccountName != accountName;
            mRefusedAccountName = accountName;
            locker.unlock();
            if (first)
                ConfigTrace::line(kRefusedNameTrace.arg(QStringLiteral("Signed-in account")));
            return QString(QLatin1String(""));
        }
        return TextFormat::standardizedPath(TextFormat::fill(value, {accountName}));
    }
    QMutexLocker locker(&mLock);
    // Without this check the emptied name would be filled in and give a path to some other place.
    // Rules without arguments still work.
    if (mUserNameRefused && ApplicationFileTable::argumentCount(entry->rule) > 0)
        return QString(QLatin1String(""));
    switch (entry->rule) {
    case R::Value:
        return value;
    case R::ValueStandardised:
        return TextFormat::standardizedPath(value);
    case R::User:
        return TextFormat::fill(value, {gOrvaneUserName});
    case R::UserStandardised:
        return TextFormat::standardizedPath(TextFormat::fill(value, {gOrvaneUserName}));
    // Already answered above, before the lock; it is listed so that the switch names the rule.
    case R::AccountUserStandardised:
        break;
    case R::DestinationDriveAndUser:
        return TextFormat::fill(value, {gDestinationDrive, gOrvaneUserName});
    case R::RestoreDriveAndUser:
        return TextFormat::fill(value, {gLocalRestoreDestinationDrive, gOrvaneUserName});
    case R::UserAndCounter:
        // The counter's place is filled with the literal text "%d", so it stays open in the
        // returned path.
        return TextFormat::standardizedPath(
            TextFormat::fill(value, {gOrvaneUserName, QStringLiteral("%d")}));
    case R::Empty:
        break;
    }
    return QString(QLatin1String(""));
}
