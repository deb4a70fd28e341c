#pragma once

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
};
