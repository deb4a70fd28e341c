#pragma once

#include "backupset/BackupSetRows.h"

#include <QDateTime>

class AccountFiles;

// The local set table's refresh, read from the set files: whether the rows
// are built again, and the rows (folders first), the total and the
// unreadable mark when they are. An empty set writes an empty size list; a
// size list holding paths no longer in the set is pruned and written back.
namespace LocalBackupSetRefresh {

struct Result {
    bool rebuilt = false;
    BackupSetRows::Listing listing;
};

// Rebuilds when forced, when a path of the set no longer exists, or when
// the size list changed within the last 10 seconds (or has no date).
bool needsRebuild(AccountFiles &files, bool forced, const QDateTime &now);
Result refresh(AccountFiles &files, bool forced, const QDateTime &now = QDateTime::currentDateTime());

} // namespace LocalBackupSetRefresh
