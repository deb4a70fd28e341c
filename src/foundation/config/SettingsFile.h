#pragma once

#include "foundation/config/ArchiveCleanupPreferences.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The per-account preferences of the application settings file, their
// stored types and their defaults. The daemon and the monitor read the same
// entry, so the key names (two end in a blank), the types (booleans and
// integers) and the defaults are theirs as much as ours. Reading and writing
// the file goes through ExclusionStore, which keeps every other key.
namespace SettingsKeys {
inline const QString kSleepWakeupMode = QStringLiteral("SleepWakeupModeKey");
inline const QString kPowerAfterScheduledJob = QStringLiteral("PowerAfterScheduledJob ");
inline const QString kScheduleBackupFailAlert = QStringLiteral("ScheduleBackupFailAlert");
inline const QString kBackupFailDays = QStringLiteral("BackupFailTextFieldValue");
inline const QString kNotifyFailureValue = QStringLiteral("NotifyFaiulreValue");
inline const QString kNotifySpecialFailureState = QStringLiteral("NotifySpecialFailureState");
inline const QString kNotifySpecialFailureValue = QStringLiteral("NotifySpecialFailureValue");
inline const QString kAutoUpdate = QStringLiteral("AutoUpdate");
inline const QString kShowHiddenFiles = QStringLiteral("ShowHiddenFilesKey ");
inline const QString kUploadMultipleFileChunks = QStringLiteral("UploadMultipleFileChunksKey");
inline const QString kMonochromeMenuIcon = QStringLiteral("MonochromeMenuIcon");
inline const QString kLaunchOnStartup = QStringLiteral("launchOnStartup");
inline const QString kBatteryButtonStatus = QStringLiteral("batteryButtonStatus");
inline const QString kBatteryPercent = QStringLiteral("batteryPercent");
inline const QString kStartBackupTimer = QStringLiteral("StartBackupTimer");
} // namespace SettingsKeys

class SettingsFile {
public:
    struct Values {
        bool sleepWakeupMode = true;
        bool powerAfterScheduledJob = false;
        bool scheduleBackupFailAlert = true;
        qint64 backupFailDays = 2;
        qint64 notifyFailureValue = 5;
        bool notifySpecialFailureState = true;
        qint64 notifySpecialFailureValue = 5;
        bool autoUpdate = true;
        bool showHiddenFiles = false;
        bool uploadMultipleFileChunks = true;
        bool monochromeMenuIcon = false;
        bool launchOnStartup = true;
        qint64 batteryButtonStatus = 0;
        qint64 batteryPercent = 20;
        ArchiveCleanupPreferences::Values cleanup;
    };

    // The entry's values, a missing key (and a days count of 0 or less) read
    // as its default. The two failure percentages are read by takeFailureValue.
    static Values load(const QVariantMap &entry);
    // Every key of the values into the entry with its stored type; the
    // archive-cleanup keys only when withArchiveCleanup (storage accounts).
    static void store(const Values &values, QVariantMap &entry, bool withArchiveCleanup);

    // A failure percentage from the account's entry, else from the top level
    // of the file where older installations left it, else 5. A value found
    // at the top level is removed from there (*movedFromTop tells the caller
    // to write the file back).
    static qint64 takeFailureValue(QVariantMap &store, const QVariantMap &entry, const QString &key,
                                   bool *movedFromTop);

    // The older start-backup-timer option of the entry: its value when
    // present (the entry then holds false), nothing otherwise.
    static std::optional<bool> takeStartBackupTimer(QVariantMap &entry);
};
