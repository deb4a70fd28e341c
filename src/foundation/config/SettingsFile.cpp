/*
 * Turns one account's map of preferences into typed Values and back. Reading goes through two
 * small helpers that supply a default for an absent key, and writing puts the same keys back with
 * their stored types. Two further functions pick up older settings and change the map they are
 * given while doing so. All of it works on maps in memory, so the caller has to write the file
 * after a change.
 */
#include "foundation/config/SettingsFile.h"

using namespace SettingsKeys;

namespace {

// The fallback stands in for an absent key only. A stored value goes through toBool, so the text
// "0" or "false" reads as false even where the default is true.
bool flag(const QVariantMap &entry, const QString &key, bool fallback)
{
    const auto found = entry.constFind(key);
    return found == entry.constEnd() ? fallback : found->toBool();
}

// A key that is present but not numeric gives 0 from toLongLong, not the fallback.
qint64 number(const QVariantMap &entry, const QString &key, qint64 fallback)
{
    const auto found = entry.constFind(key);
    return found == entry.constEnd() ? fallback : found->toLongLong();
}

QVariant integer(qint64 value)
{
    return QVariant(qlonglong(value));
}

} // namespace

SettingsFile::Values SettingsFile::load(const QVariantMap &entry)
{
    Values values;
    values.sleepWakeupMode = flag(entry, kSleepWakeupMode, true);
    values.powerAfterScheduledJob = flag(entry, kPowerAfterScheduledJob, false);
    values.scheduleBackupFailAlert = flag(entry, kScheduleBackupFailAlert, true);
    // This also catches text that is no number: "abc" is read as 0 and becomes 2, as does -3,
    // while 7 stays 7.
    const qint64 days = number(entry, kBackupFailDays, 2);
    values.backupFailDays = days > 0 ? days : 2;
    values.notifyFailureValue = number(entry, kNotifyFailureValue, 5);
    values.notifySpecialFailureState = flag(entry, kNotifySpecialFailureState, true);
    values.notifySpecialFailureValue = number(entry, kNotifySpecialFailureValue, 5);
    values.autoUpdate = flag(entry, kAutoUpdate, true);
    values.showHiddenFiles = flag(entry, kShowHiddenFiles, false);
    values.uploadMultipleFileChunks = flag(entry, kUploadMultipleFileChunks, true);
    values.monochromeMenuIcon = flag(entry, kMonochromeMenuIcon, false);
    values.launchOnStartup = flag(entry, kLaunchOnStartup, true);
    values.batteryButtonStatus = number(entry, kBatteryButtonStatus, 0);
    values.batteryPercent = number(entry, kBatteryPercent, 20);
    values.cleanup = ArchiveCleanupPreferences::fromEntry(entry);
    return values;
}

void SettingsFile::store(const Values &values, QVariantMap &entry, bool withArchiveCleanup)
{
    entry.insert(kShowHiddenFiles, values.showHiddenFiles);
    entry.insert(kUploadMultipleFileChunks, values.uploadMultipleFileChunks);
    entry.insert(kPowerAfterScheduledJob, values.powerAfterScheduledJob);
    // When this is skipped, cleanup keys already in the entry keep their old values.
    if (withArchiveCleanup)
        ArchiveCleanupPreferences::storeInto(values.cleanup, entry);
    entry.insert(kSleepWakeupMode, values.sleepWakeupMode);
    entry.insert(kScheduleBackupFailAlert, values.scheduleBackupFailAlert);
    entry.insert(kNotifySpecialFailureState, values.notifySpecialFailureState);
    entry.insert(kBackupFailDays, integer(values.backupFailDays));
    entry.insert(kNotifyFailureValue, integer(values.notifyFailureValue));
    entry.insert(kNotifySpecialFailureValue, integer(values.notifySpecialFailureValue));
    entry.insert(kBatteryButtonStatus, integer(values.batteryButtonStatus));
    entry.insert(kBatteryPercent, integer(values.batteryPercent));
    // Read by the monitor as numbers, not booleans.
    entry.insert(kMonochromeMenuIcon, integer(values.monochromeMenuIcon ? 1 : 0));
    // load reads these numbers back with toBool, so 1 and 0 survive the round trip.
    entry.insert(kLaunchOnStartup, integer(values.launchOnStartup ? 1 : 0));
    entry.insert(kAutoUpdate, integer(values.autoUpdate ? 1 : 0));
}

qint64 SettingsFile::takeFailureValue(QVariantMap &store, const QVariantMap &entry, const QString &key,
                                      bool *movedFromTop)
{
    *movedFromTop = false;
    // A value in the entry wins, and a copy at the top level is then left where it is.
    if (entry.contains(key))
        return entry.value(key).toLongLong();
    if (store.contains(key)) {
        *movedFromTop = true;
        // The entry is const here, so once take has removed the value the caller holds it alone
        // and must put it into the entry before writing the file.
        return store.take(key).toLongLong();
    }
    return 5;
}

std::optional<bool> SettingsFile::takeStartBackupTimer(QVariantMap &entry)
{
    const auto found = entry.find(kStartBackupTimer);
    if (found == entry.end())
        return std::nullopt;
    // Read before the next line overwrites it in place. The key stays, so a second call returns
    // false and not nullopt.
    const bool value = found->toBool();
    *found = false;
    return value;
}
