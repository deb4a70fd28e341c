/*
 * Converts four cleanup settings between typed values and one account's map in the store that
 * ExclusionStore reads and writes. load and save each go to the store anew, so nothing is cached
 * between calls. fromEntry and storeInto do the conversion without touching a file, so a caller
 * that already holds an entry can use them alone.
 */
#include "foundation/config/ArchiveCleanupPreferences.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/ExclusionStore.h"

namespace {

const QString kAutomaticSync = QStringLiteral("AutomaticSync");
const QString kNumberOfDays = QStringLiteral("mNumberOfDays");
const QString kPercentageOfFiles = QStringLiteral("mPercentageOfFiles");
const QString kTotalPercentageOfFiles = QStringLiteral("mTotalPercentageOfFiles");

// A missing key, text that is no number and a stored 0 all come out of toLongLong as 0, so one
// test covers them. A negative number is passed on unchanged.
qint64 numberOr(const QVariantMap &entry, const QString &key, qint64 fallback)
{
    const qint64 value = entry.value(key).toLongLong();
    return value == 0 ? fallback : value;
}

} // namespace

ArchiveCleanupPreferences::Values ArchiveCleanupPreferences::fromEntry(const QVariantMap &entry)
{
    Values values;
    values.automaticSync = entry.value(kAutomaticSync).toBool();
    values.numberOfDays = numberOr(entry, kNumberOfDays, 30);
    values.percentageOfFiles = numberOr(entry, kPercentageOfFiles, 5);
    values.totalPercentageOfFiles = numberOr(entry, kTotalPercentageOfFiles, 100);
    return values;
}

void ArchiveCleanupPreferences::storeInto(const Values &values, QVariantMap &entry)
{
    entry.insert(kAutomaticSync, values.automaticSync);
    entry.insert(kNumberOfDays, qlonglong(values.numberOfDays));
    entry.insert(kPercentageOfFiles, qlonglong(values.percentageOfFiles));
    entry.insert(kTotalPercentageOfFiles, qlonglong(100));
}

bool ArchiveCleanupPreferences::load(const QString &userName, Values *values, QString *error)
{
    *values = Values();
    const ExclusionStore::Contents contents = ExclusionStore::read();
    if (!contents.isWritable()) {
        if (error)
            *error = contents.error;
        return false;
    }
    *values = fromEntry(ExclusionStore::entry(contents.store, userName));
    return true;
}

bool ArchiveCleanupPreferences::save(const QString &userName, const Values &values, QString *error)
{
    // storeInto runs on the entry as updateEntry has just read it, so keys it does not set survive
    // the save.
    return ExclusionStore::updateEntry(
        userName, [&values](QVariantMap &entry) { storeInto(values, entry); }, error);
}

bool ArchiveCleanupPreferences::isAutomaticCleanupLocked()
{
    return AdminLocks::read().isLocked(QStringLiteral("arch_cleanup"));
}
