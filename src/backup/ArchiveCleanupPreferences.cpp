/*
 * Keeps one account's archive cleanup settings as four keys in that account's entry of the
 * ExclusionStore. load() resets the caller's values first, so a failed read leaves the defaults of
 * Values behind with the store's error, while save() changes the entry in place through
 * updateEntry(). The lock on automatic cleanup comes from the account files instead and is
 * independent of both.
 */
#include "backup/ArchiveCleanupPreferences.h"

#include "backupset/ExclusionStore.h"
#include "session/AccountFiles.h"

namespace {

const QString kAutomaticSync = QStringLiteral("AutomaticSync");
const QString kNumberOfDays = QStringLiteral("mNumberOfDays");
const QString kPercentageOfFiles = QStringLiteral("mPercentageOfFiles");
const QString kTotalPercentageOfFiles = QStringLiteral("mTotalPercentageOfFiles");

// A missing key, text that is no number and a stored 0 all read as 0 and give the fallback. With a
// fallback of 30, a stored 7 stays 7 and an absent entry gives 30; a negative number passes
// through unchanged.
qint64 numberOr(const QVariantMap &entry, const QString &key, qint64 fallback)
{
    const qint64 value = entry.value(key).toLongLong();
    return value == 0 ? fallback : value;
}

} // namespace

bool ArchiveCleanupPreferences::load(const QString &userName, Values *values, QString *error)
{
    *values = Values();
    const ExclusionStore::Contents contents = ExclusionStore::read();
    if (!contents.isWritable()) {
        if (error)
            *error = contents.error;
        return false;
    }
    const QVariantMap entry = ExclusionStore::entry(contents.store, userName);
    values->automaticSync = entry.value(kAutomaticSync).toBool();
    values->numberOfDays = numberOr(entry, kNumberOfDays, 30);
    values->percentageOfFiles = numberOr(entry, kPercentageOfFiles, 5);
    values->totalPercentageOfFiles = numberOr(entry, kTotalPercentageOfFiles, 100);
    return true;
}

bool ArchiveCleanupPreferences::save(const QString &userName, const Values &values, QString *error)
{
    return ExclusionStore::updateEntry(
        userName,
        [&values](QVariantMap &entry) {
            entry.insert(kAutomaticSync, values.automaticSync);
            entry.insert(kNumberOfDays, qlonglong(values.numberOfDays));
            entry.insert(kPercentageOfFiles, qlonglong(values.percentageOfFiles));
            entry.insert(kTotalPercentageOfFiles, qlonglong(100));
        },
        error);
}

bool ArchiveCleanupPreferences::isAutomaticCleanupLocked()
{
    // Read only, and asked where no session is at hand.
    return AccountFiles::unattached().lockDetails().value(QStringLiteral("arch_cleanup")).toBool();
}
