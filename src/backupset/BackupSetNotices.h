#pragma once

#include <QString>
#include <QStringList>

class Session;

// What the set views tell the daemon about their sets.
namespace BackupSetNotices {

// "BackupSetChanged" with the change type ("Online" or "Local").
void sendBackupSetChanged(Session *session, const QString &changeType);
// "DeleteOperation": the daemon drops these paths from its counted online set.
void sendDeleteOperation(Session *session, const QStringList &paths);

} // namespace BackupSetNotices
