/*
 * Holds a constant table that turns a file number into a text key and a rule, and tells how many
 * arguments each rule takes. A caller passes a number to entry, gets a pointer to the row, and can
 * hand that row's rule to argumentCount to learn whether zero, one or two values go with the key.
 * Nothing here builds a path or touches the disk. The table is fixed at compile time and never
 * changes, so both functions can be called from any thread without a lock.
 */
#include "foundation/config/ApplicationFileTable.h"

namespace {

using R = ApplicationFileRule;

// A row's position is its number; the numbers in the comments are for the reader and the compiler
// does not check them. Inserting or removing a row in the middle shifts every later number, so
// callers would silently get another file's key. Rows 96 and 97 have no key but must stay to hold
// their places. Keys need not be unique: 74 and 75 share "LDBLocalFolder" and differ only in their
// rule, so a key cannot stand in for a number. Spellings matter too, as ZarnThrottle looks up
// "DeamonPreferencePath" exactly as row 12 has it.
constexpr ApplicationFileEntry kTable[ApplicationFileTable::kCount] = {
    /*   0 */ {"RestoresetPathTS", R::UserStandardised},
    /*   1 */ {"RestoresetPathSnapShot", R::UserStandardised},
    /*   2 */ {"RestoreSetSizePathTS", R::UserStandardised},
    /*   3 */ {"RestoreSetSizePathSnapShot", R::UserStandardised},
    /*   4 */ {"DestinationDrivePermissionCheck", R::UserStandardised},
    /*   5 */ {"UserStatusForDedup", R::UserStandardised},
    /*   6 */ {"DestinationDrivePath", R::UserStandardised},
    /*   7 */ {"LocalRestoreDestinationDrivePath", R::UserStandardised},
    /*   8 */ {"DeduplicationTraceFilePath", R::Value},
    /*   9 */ {"WifiDrivePath", R::ValueStandardised},
    /*  10 */ {"ApplicationRootFolderPath", R::Value},
    /*  11 */ {"ApplicationUserFolderPath", R::ValueStandardised},
    /*  12 */ {"DeamonPreferencePath", R::Value},
    /*  13 */ {"ShortcutPreferencePath", R::ValueStandardised},
    /*  14 */ {"ShortcutPath", R::ValueStandardised},
    /*  15 */ {"SourceAFilePath", R::UserStandardised},
    /*  16 */ {"SourceBFilePath", R::UserStandardised},
    /*  17 */ {"Engine1ErrorPath", R::UserStandardised},
    /*  18 */ {"Engine2ErrorPath", R::UserStandardised},
    /*  19 */ {"NodeChecklistPath", R::User},
    /*  20 */ {"BackupsetPath", R::UserStandardised},
    /*  21 */ {"networkDriveBackupSetPath", R::UserStandardised},
    /*  22 */ {"LocalBackupsetPath", R::UserStandardised},
    /*  23 */ {"TempLocalBackupsetPath", R::UserStandardised},
    /*  24 */ {"ApplicationStatusPath", R::Value},
    /*  25 */ {"MultiplePCStateFilePath", R::Value},
    /*  26 */ {"InteractiveTraceFilePath", R::Value},
    /*  27 */ {"OperationTraceFilePath", R::Value},
    /*  28 */ {"AppInterfaceTraceFilePath", R::Value},
    /*  29 */ {"MonitorTraceFilePath", R::Value},
    /*  30 */ {"DaemonTraceFilePath", R::Value},
    /*  31 */ {"ScheduleTraceFilePath", R::Value},
    /*  32 */ {"InteractiveSessionLog", R::Value},
    /*  33 */ {"ScheduledBackupLog", R::Value},
    /*  34 */ {"UserDetailsPath", R::User},
    /*  35 */ {"UserInfoPath", R::User},
    /*  36 */ {"LoginDetailsFilePath", R::UserStandardised},
    /*  37 */ {"ThinClientFilePath", R::Value},
    /*  38 */ {"SyncDetailsFilePath", R::UserStandardised},
    /*  39 */ {"InProcessState", R::UserStandardised},
    /*  40 */ {"LogsFolderPath", R::Value},
    /*  41 */ {"SessionLogsFolderPath", R::ValueStandardised},
    /*  42 */ {"SessionLogsNewFolderPath", R::ValueStandardised},
    /*  43 */ {"InteractiveBackupFolderPath", R::UserStandardised},
    /*  44 */ {"InteractiveBackupProgressFilePath", R::UserAndCounter},
    /*  45 */ {"InteractiveBackupRequestListA", R::UserStandardised},
    /*  46 */ {"InteractiveBackupRequestListB", R::UserStandardised},
    /*  47 */ {"InteractiveBackupRequestIncrementListA", R::UserStandardised},
    /*  48 */ {"InteractiveBackupRequestIncrementListB", R::UserStandardised},
    /*  49 */ {"InteractiveBackupRequestSizeA", R::UserStandardised},
    /*  50 */ {"InteractiveBackupRequestSizeB", R::UserStandardised},
    /*  51 */ {"LoginCheckilePath", R::UserStandardised},
    /*  52 */ {"LastUserLoginDetailsFilePath", R::ValueStandardised},
    /*  53 */ {"LastSyncUserLoginDetailsFilePath", R::ValueStandardised},
    /*  54 */ {"SyncFolderReference", R::ValueStandardised},
    /*  55 */ {"SyncUnlinkFilePath", R::ValueStandardised},
    /*  56 */ {"SyncEnableStateFilePath", R::ValueStandardised},
    /*  57 */ {"UserFolder", R::UserStandardised},
    /*  58 */ {"RootUserFolder", R::User},
    /*  59 */ {"LoginInfo", R::ValueStandardised},
    /*  60 */ {"STunnelRelativePath", R::Value},
    /*  61 */ {"STunnelPath", R::ValueStandardised},
    /*  62 */ {"STunnelConfName", R::ValueStandardised},
    /*  63 */ {"STunnelPIDName", R::ValueStandardised},
    /*  64 */ {"BandwidthThrottleFilePath", R::UserStandardised},
    /*  65 */ {"BandwidthThrottleFilePathForZarn", R::UserStandardised},
    /*  66 */ {"SchedulerSettingsFile", R::Value},
    /*  67 */ {"SchedulerState", R::Value},
    /*  68 */ {"MachineAdoptStatus", R::User},
    /*  69 */ {"RemoteEnumerationFileListPath", R::ValueStandardised},
    /*  70 */ {"LDBFolder", R::User},
    /*  71 */ {"LDBDetailsFilePath", R::User},
    /*  72 */ {"LDBTempFolderPath", R::User},
    /*  73 */ {"BGFilePath", R::ValueStandardised},
    /*  74 */ {"LDBLocalFolder", R::DestinationDriveAndUser},
    /*  75 */ {"LDBLocalFolder", R::RestoreDriveAndUser},
    /*  76 */ {"WifiLDBLocalFolder", R::DestinationDriveAndUser},
    /*  77 */ {"LDBDetailsLocalFilePath", R::User},
    /*  78 */ {"LDBTempLocalFolderPath", R::User},
    /*  79 */ {"BGLocalFilePath", R::ValueStandardised},
    /*  80 */ {"BackupsetSizePath", R::UserStandardised},
    /*  81 */ {"networkDriveSizePath", R::UserStandardised},
    /*  82 */ {"DedupBackupsetSize", R::UserStandardised},
    /*  83 */ {"DedupBackupsetOrder", R::UserStandardised},
    /*  84 */ {"OldBackupsetSize", R::UserStandardised},
    /*  85 */ {"OldBackupsetOrder", R::UserStandardised},
    /*  86 */ {"LocalBackupsetSizePath", R::UserStandardised},
    /*  87 */ {"RestoreSetSizePath", R::UserStandardised},
    /*  88 */ {"BackupsetSizeFlagPath", R::UserStandardised},
    /*  89 */ {"LocalBackupsetSizeFlagPath", R::UserStandardised},
    /*  90 */ {"DrivePermissions", R::Value},
    /*  91 */ {"LocalDriveUsedSpace", R::User},
    /*  92 */ {"SyncErrorFile", R::UserStandardised},
    /*  93 */ {"SyncCommandOutput", R::UserStandardised},
    /*  94 */ {"TempFile", R::UserStandardised},
    /*  95 */ {"TempFileOne", R::UserStandardised},
    /*  96 */ {nullptr, R::Empty},
    /*  97 */ {nullptr, R::Empty},
    /*  98 */ {"ProxySetting", R::ValueStandardised},
    /*  99 */ {"LoggedInUserNamesListPath", R::Value},
    /* 100 */ {"EncryptionKeyPath", R::UserStandardised},
    /* 101 */ {"DefaultKeyPath", R::UserStandardised},
    /* 102 */ {"TempEncryptionKeyPath", R::UserStandardised},
    /* 103 */ {"DecryptionKeyPath", R::UserStandardised},
    /* 104 */ {"ZarnUserDetails", R::UserStandardised},
    /* 105 */ {"RSyncCancelFilePath", R::ValueStandardised},
    /* 106 */ {"WebManagementLogFilePath", R::Value},
    /* 107 */ {"SelectiveSyncFilePath", R::UserStandardised},
    /* 108 */ {"SyncDaemonTraceLogFilePath", R::Value},
    /* 109 */ {"ApplicationBandwidthThrottleForRestore", R::User},
    /* 110 */ {"EncPrefKeyPath", R::ValueStandardised},
    /* 111 */ {"EncKeyPath", R::UserStandardised},
    /* 112 */ {"CDPFilePath", R::User},
    /* 113 */ {"MonitorPreferenceFile", R::ValueStandardised},
    /* 114 */ {"RestoresetPath", R::UserStandardised},
    /* 115 */ {"LocalRestoresetPath", R::UserStandardised},
    /* 116 */ {"LocalRestoreSetSizePath", R::UserStandardised},
    /* 117 */ {"DatabaseReIndexingStatusPath", R::Value},
    /* 118 */ {"AppDefaultSettings", R::ValueStandardised},
    /* 119 */ {"lockDetailsPath", R::UserStandardised},
    /* 120 */ {"EnumerationVerifySelectionSettings", R::AccountUserStandardised},
    /* 121 */ {"ExpendCollapse", R::AccountUserStandardised},
    /* 122 */ {"DeviceInfoPath", R::User},
    /* 123 */ {"RootDeviceInfoPath", R::Value},
    /* 124 */ {"ArchiveCleanupRecreateDBDetails", R::UserStandardised},
    /* 125 */ {"PermissionDeniedFilePath", R::UserStandardised},
    /* 126 */ {"SyncFirstTimeUsageDetails", R::UserStandardised},
    /* 127 */ {"NewOnlineBackupsetSizePath", R::UserStandardised},
    /* 128 */ {"NewLocalBackupsetSizePath", R::UserStandardised},
};

} // namespace

// Returns null for a number outside the table, otherwise a pointer into it that stays valid for
// the whole run and must not be freed. A non-null result can still carry a null key, as for 96 and
// 97, so check the key as well before making a string from it.
const ApplicationFileEntry *ApplicationFileTable::entry(int number)
{
    // The unsigned casts let one comparison cover both ends: -1 becomes the largest unsigned
    // value, which is not below kCount, so it is refused just like kCount itself. Without them a
    // negative number would index before the table.
    if (static_cast<unsigned>(number) >= static_cast<unsigned>(kCount))
        return nullptr;
    return &kTable[number];
}

// Depends on the rule alone, not on the row. For example, row 119, "lockDetailsPath", has
// UserStandardised and gives 1, row 44 has UserAndCounter and gives 2, and row 12 has Value and
// gives 0.
int ApplicationFileTable::argumentCount(ApplicationFileRule rule)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a rule is added.
    switch (rule) {
    case R::User:
    case R::UserStandardised:
    // Counts as one argument although its name joins two words; rows 120 and 121 use it.
    case R::AccountUserStandardised:
        return 1;
    // Rows 74 and 76 use this rule and row 75 the next, so all three need two values.
    case R::DestinationDriveAndUser:
    case R::RestoreDriveAndUser:
    case R::UserAndCounter:
        return 2;
    case R::Value:
    case R::ValueStandardised:
    // Shares 0 with the plain value rules, so a count of 0 does not show that a row has a key.
    case R::Empty:
        return 0;
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum; it is
    // treated as taking no arguments.
    return 0;
}
