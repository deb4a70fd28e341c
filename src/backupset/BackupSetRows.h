#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

class AccountFiles;

// How the set tables turn the set files into rows. Nothing here draws: the
// files are read afresh at every call, pruned size lists are written back
// whole, and the table controllers show what comes out.
namespace BackupSetRows {

// The daemon counts the online set itself: a deduplicated account with its
// enumeration status on.
bool isEnumeratedMode();

// The rows shown while nobody is signed in: the usual home folders, each
// under the startup volume when the home folder is on the startup disk.
QList<FileSystemNode> defaultRows();

// What a path that no longer exists shows, by the "IsFile" of its entry in
// the daemon's size list.
QString missingText(const QVariantMap &dedupSizes, const QString &path, bool enumerated);

// "Total Size: ..." for a sum of stored byte counts.
QString totalSizeText(double total);
// "Total: 1 File / ..." for the daemon's totals.
QString totalCountText(qint64 count, QString sizeText);

struct Listing {
    QList<FileSystemNode> rows;
    // Sum of the stored sizes ("--" counts 0).
    double total = 0;
    // The set file lists nothing.
    bool empty = true;
    // The set file is there but cannot be read (and so lists nothing).
    bool setUnreadable = false;
    // A present path the daemon cannot read.
    bool unreadable = false;
    // Counted rows only: some item is still being counted.
    bool counting = false;
};

// Rows from a size list (path -> byte count text or "--"): the list is
// pruned to the set and written back when that removed anything; an empty
// set writes an empty list when emptyWritesList is set.
struct SizeListSource {
    int setFile = 0;
    int sizeFile = 0;
    // Present paths take "fileStatus" from the merged list (file 127).
    bool readFileStatus = true;
    // The list "fileStatus" is read from (the local set has its own).
    int statusFile = 127;
    // A missing path shows the generic text in the size column only.
    bool genericMissingText = false;
    bool emptyWritesList = true;
    bool enumerated = false;
};
Listing sizeListRows(AccountFiles &files, const SizeListSource &source);

// Rows from the daemon's counted lists (files 82 and 83): the size list is
// pruned to the online set, and the order list is walked by its numeric
// keys, showing each path still in the set once.
struct CountedSource {
    // "fileStatus" is read only from entries that hold a size.
    bool fileStatusNeedsSize = false;
};
Listing countedRows(AccountFiles &files, const CountedSource &source);

} // namespace BackupSetRows
