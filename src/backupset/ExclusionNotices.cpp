#include "backupset/ExclusionNotices.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/log/SharedFileRefusals.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/NotificationCenter.h"
#include "session/Session.h"
#include "session/DaemonClient.h"
#include "session/Session.h"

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

QString treeExclusionChangedNoticeName()
{
    return QStringLiteral("TreeExclusionChanged");
}

void postTreeExclusionChanged(bool tellsDaemon)
{
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        treeExclusionChangedNoticeName(), QVariant(), {{QStringLiteral("tellsDaemon"), tellsDaemon}});
}

bool tellsDaemon(const QVariantMap &userInfo)
{
    return userInfo.value(QStringLiteral("tellsDaemon")).toBool();
}

void sendExcludeChanged(Session *session)
{
    if (!session)
        return;
    session->daemon().sendDataTag(
        {{QStringLiteral("type"), QStringLiteral("ExcludeChanged")},
         {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                              {QStringLiteral("UserName"), User::sharedUser()->UserName()}}}},
        0L);
}

void reportFailure(Session *session, const QString &message)
{
    HCLogger::logAppInterfaceTrace(message);
    // The user hears that the settings file cannot be used once a run,
    // from whichever of its writers or readers met it first.
    if (!SharedFileRefusals::firstTelling(ExclusionStore::path()))
        return;
    // After the step that met it: a save that ran the step may tell the same
    // failure among all it could not do, in one alert.
    if (session)
        session->showAlertAfterDaemonMessage(message, {QStringLiteral("OK")});
}

} // namespace ExclusionNotices
