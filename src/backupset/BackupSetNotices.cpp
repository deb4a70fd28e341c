#include "backupset/BackupSetNotices.h"

#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "shell/OVMainController.h"

namespace BackupSetNotices {

namespace {

QVariantMap accountData()
{
    return {{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
            {QStringLiteral("UserName"), User::sharedUser()->UserName()}};
}

void send(OVMainController *mainController, const QString &type, const QVariantMap &data)
{
    if (mainController)
        mainController->sendDataTag({{QStringLiteral("type"), type}, {QStringLiteral("data"), data}}, 0L);
}

} // namespace

void sendBackupSetChanged(OVMainController *mainController, const QString &changeType)
{
    QVariantMap data = accountData();
    data.insert(QStringLiteral("ChangeType"), changeType);
    send(mainController, QStringLiteral("BackupSetChanged"), data);
}

void sendDeleteOperation(OVMainController *mainController, const QStringList &paths)
{
    QVariantMap data = accountData();
    data.insert(QStringLiteral("BackupsetType"), QStringLiteral("Online"));
    data.insert(QStringLiteral("Delete"), QVariant(paths));
    send(mainController, QStringLiteral("DeleteOperation"), data);
}

} // namespace BackupSetNotices
