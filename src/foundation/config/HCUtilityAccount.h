#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

// Program-wide operations on the account type and the server environment, and
// the account state kept in the user's files (HCUtilityAccount.cpp). The
// account type and the plan type are process-wide variables there.
namespace HCUtility {

// 2 for a deduplicated account, 0 for any other.
void setUserTypeWithDedupState(bool isDedup);
// Hot path: reads one word, no file access, no lock.
bool isDedupServer();
int isDedupUser();
bool checkDedupStatusFromPlist();
void setTabViewPlanType(int planType);
int getTabViewPlanType();

bool isPrivateCloud();
QString getZarnSrvPort();
// Null when the login details have no web-server port.
QString getZarnWebSrvPort();
QString getWebSvrIP(const QString &key);
QString portParam();
void writePort(const QString &port);
QString getUserAgent();
// The web site's page that a one-time token signs in: the main site's for a
// storage-service account, the sister service's otherwise. The token is
// percent-escaped; an empty address unless the page is https on that host.
QUrl desktopAutoSignInPage(const QString &token, bool storageAccount);
// The token of a token service's reply ("SUCCESS:" and the token, perhaps
// followed by a line break); empty for any other reply.
QString tokenOfTokenReply(const QByteArray &reply);

QString applicationName();
bool isOrvaneApplication();
bool isThinClient();

bool shouldRetainLogs();
bool shouldRunCLUCommand();
bool isSyncActivatedForUser();
bool ShowHiddenFilesKey();
bool EnableExcludeHiddenFiles();
bool shouldExcludeSystemFiles();
// The whole legacy preferences dictionary while the user's settings have
// not been taken over; an empty dictionary stands for nothing.
QVariantMap GetUserDefaultsForRsyncUser(const QString &userName);
void SetSnapShotStatusToForUser(bool show, const QString &userName);
bool FetchSnapshotStatusForUser(const QString &userName);
// The folder of the application's own preferences, with a closing "/": the
// desktop's configuration folder, beside the application's settings.
QString userPreferencePath();

} // namespace HCUtility
