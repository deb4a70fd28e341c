/*
 * Builds the messages that tell the daemon about a changed set or deleted paths: account data
 * first, then the message's own fields, then one envelope of type and data, which is dropped
 * without notice when there is no session.
 */
#include "backupset/BackupSetNotices.h"

#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/DaemonClient.h"
#include "session/Session.h"

namespace BackupSetNotices {

namespace {

// Read afresh for each message, so a change of console user or account shows in the next one.
QVariantMap accountData()
{
    return {{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
            {QStringLiteral("UserName"), User::sharedUser()->UserName()}};
}

void send(Session *session, const QString &type, const QVariantMap &data)
{
    if (session)
        session->daemon().sendDataTag({{QStringLiteral("type"), type}, {QStringLiteral("data"), data}}, 0L);
}

} // namespace

void sendBackupSetChanged(Session *session, const QString &changeType)
{
    QVariantMap data = accountData();
    data.insert(QStringLiteral("ChangeType"), changeType);
    send(session, QStringLiteral("BackupSetChanged"), data);
}

void sendDeleteOperation(Session *session, const QStringList &paths)
{
    QVariantMap data = accountData();
    data.insert(QStringLiteral("BackupsetType"), QStringLiteral("Online"));
    data.insert(QStringLiteral("Delete"), QVariant(paths));
    send(session, QStringLiteral("DeleteOperation"), data);
}

} // namespace BackupSetNotices
