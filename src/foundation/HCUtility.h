#pragma once

#include <QVariant>
#include <QStringList>
#include <QString>
#include <QVariantMap>

// Program-wide class operations; never instantiated. The few pieces of state
// are process-wide variables. Each family of operations lives in its own
// source file (HCUtility*.cpp) and its own block below.
class HCUtility {
public:
    HCUtility() = delete;

    // --- Account type and server environment (HCUtility.cpp) ---

    // 2 for a deduplicated account, 0 for any other.
    static void setUserTypeWithDedupState(bool isDedup);
    // Hot path: reads one word, no file access, no lock.
    static bool isDedupServer();
    static int isDedupUser();
    static bool checkDedupStatusFromPlist();
    static void setTabViewPlanType(int planType);
    static int getTabViewPlanType();

    static bool isPrivateCloud();
    static QString getZarnSrvPort();
    // Null when the login details have no web-server port.
    static QString getZarnWebSrvPort();
    static QString getWebSvrIP(const QString &key);
    static QString portParam();
    static void writePort(const QString &port);
    static QString getUserAgent();

    static QString applicationName();
    static bool isOrvaneApplication();
    static bool isThinClient();

    static bool shouldRetainLogs();
    static bool shouldRunCLUCommand();
    static bool isSyncActivatedForUser();
    static bool ShowHiddenFilesKey();
    static bool EnableExcludeHiddenFiles();
    static bool shouldExcludeSystemFiles();
    // The whole legacy preferences dictionary while the user's settings have
    // not been taken over; an empty dictionary stands for nothing.
    static QVariantMap GetUserDefaultsForRsyncUser(const QString &userName);
    static void SetSnapShotStatusToForUser(bool show, const QString &userName);
    static bool FetchSnapshotStatusForUser(const QString &userName);
    static QString userPreferencePath();

    // --- Machine identity and remote folder names (HCUtilityMachine.cpp) ---

    // "machineId" of the machine-information file, else the platform serial
    // number, else "null".
    static QString machineID();
    // getMachineName() for storage-service accounts, "" for every other.
    static QString machineName();
    static QString getMachineName();
    static QString getValidMachineName();
    // "(null)" when the system has no computer name.
    static QString currentMachineName();
    // "/" + this computer's folder name on the account.
    static QString mpcName();
    static QString remoteManageComputereName();
    // The same computer name always gives the same folder name.
    static QString getRemoteFolderName(const QString &computerName);
    static QString getValidRemoteFolderName(const QString &text);
    static QString validateText(const QString &text);
    // A copy of the last entry of the profile's remote-management list; an
    // invalid QVariant for nothing.
    static QVariant isAnyUserDeletedForProfile(const QString &profile);
    static bool isMachineDeletedForUserAndProfile(const QString &userName, const QString &profile);
};
