#pragma once

#include <QString>
#include <QStringList>

class OVMainController;

// What the set views tell the daemon about their sets.
namespace BackupSetNotices {

// "BackupSetChanged" with the change type ("Online" or "Local").
void sendBackupSetChanged(OVMainController *mainController, const QString &changeType);
// "DeleteOperation": the daemon drops these paths from its counted online set.
void sendDeleteOperation(OVMainController *mainController, const QStringList &paths);

} // namespace BackupSetNotices
