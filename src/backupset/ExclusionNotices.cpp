#include "backupset/ExclusionNotices.h"

#include "backup/BackupViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/NotificationCenter.h"
#include "shell/OVMainController.h"

namespace ExclusionNotices {

QString treesNoticeName()
{
    return HCLocalizedString(QStringLiteral("MainAppAddRemoveFileToExclude"));
}

QString settingsViewNoticeName()
{
    return HCLocalizedString(QStringLiteral("AddRemoveFileToExclude"));
}

void postToTrees(const QString &object, const QVariantMap &userInfo)
{
    platform::NotificationCenter::defaultCenter()->postNotificationName(treesNoticeName(), object, userInfo);
}

void postToSettingsView(const QString &key, const QString &storedPath)
{
    platform::NotificationCenter::defaultCenter()->postNotificationName(settingsViewNoticeName(), QVariant(),
                                                                        {{key, storedPath}});
}

void sendExcludeChanged(OVMainController *mainController)
{
    if (!mainController)
        return;
    mainController->sendDataTag(
        {{QStringLiteral("type"), QStringLiteral("ExcludeChanged")},
         {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                              {QStringLiteral("UserName"), User::sharedUser()->UserName()}}}},
        0L);
}

void requestEnumeration(OVMainController *mainController)
{
    BackupViewController *backup = mainController ? mainController->mBackupViewController() : nullptr;
    if (!backup)
        return;
    backup->setEnumNow(true);
    backup->setIsCallFromSetting(true);
    backup->startEnumerationForFiles(QVariantList{QStringLiteral("ExcludeSettings")});
}

void reportFailure(OVMainController *mainController, const QString &message)
{
    HCLogger::logAppInterfaceTrace(message);
    if (mainController)
        mainController->askUser(message, {QStringLiteral("OK")});
}

} // namespace ExclusionNotices
