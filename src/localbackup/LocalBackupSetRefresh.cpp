/*
 * Decides whether the local set table needs new rows and builds them if so. refresh() asks
 * needsRebuild() first and, on a no, returns an empty listing with rebuilt false, which callers
 * must test before using the rows. Otherwise BackupSetRows reads the set, and the dates are added
 * from disk before sorting.
 */
#include "localbackup/LocalBackupSetRefresh.h"

#include "foundation/config/ApplicationFile.h"
#include "session/AccountFiles.h"

#include <QFileInfo>

namespace LocalBackupSetRefresh {

bool needsRebuild(AccountFiles &files, bool forced, const QDateTime &now)
{
    if (forced)
        return true;
    const QStringList set = files.readSet(files.pathOf(ApplicationFile::LocalBackupsetPath)).value_or(QStringList());
    for (const QString &path : set) {
        if (!QFileInfo::exists(path))
            return true;
    }
    const QFileInfo sizes(files.pathOf(ApplicationFile::LocalBackupsetSizePath));
    if (!sizes.exists())
        return true;
    // A list written 4 s before now gives 4000 and rebuilds; one 60 s old gives 60000 and does
    // not. A date later than now gives a negative number, which rebuilds too.
    return sizes.lastModified().msecsTo(now) <= 10000;
}

Result refresh(AccountFiles &files, bool forced, const QDateTime &now)
{
    Result result;
    if (!needsRebuild(files, forced, now))
        return result;
    result.rebuilt = true;
    BackupSetRows::SizeListSource source;
    source.setFile = ApplicationFile::LocalBackupsetPath;
    source.sizeFile = ApplicationFile::LocalBackupsetSizePath;
    source.statusFile = ApplicationFile::NewLocalBackupsetSizePath;
    source.readFileStatus = true;
    source.genericMissingText = true;
    source.emptyWritesList = true;
    result.listing = BackupSetRows::sizeListRows(files, source);
    for (FileSystemNode &row : result.listing.rows) {
        const QFileInfo item(row.fullPath());
        if (item.exists())
            row.setModificationDate(item.lastModified().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
    }
    // Folders (flagged as such) first; the order within each group is the list's.
    FileSystemNode::sortNodes(result.listing.rows, &FileSystemNode::compare);
    return result;
}

} // namespace LocalBackupSetRefresh
