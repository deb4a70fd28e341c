#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The plain parts of deleting backed-up items from the restore view: the
// folder and file sets of a drive deletion, the tree path of a reported
// item, and the lists of deleted paths the daemon reads.
namespace RestoreDeletion {

struct DriveSets {
    QStringList folders;
    // Groups {parent folder: [names]}, one per run of files with one parent.
    QVariantList fileGroups;
};
// From the rows of the drive restore-set size list ({"FileName",
// "FileType"}): "Folder" rows are folders, any other a file. On
// deduplicated accounts a name not under the device gets it in front. The
// files are sorted as plain text and every run of consecutive files with
// the same parent folder makes one group, so one parent may make several.
DriveSets driveSets(const QVariantList &sizeRows, bool dedup, const QString &device);

// Groups {parent folder: [names]} of file paths ("a/b/c") in their order:
// one per run of consecutive files with the same parent.
QVariantList fileGroups(const QStringList &files);

// The node path of an item the storage-service controller reports ("/" and
// the path, a drive folder "/path/"): without the leading "/", and on
// deduplicated accounts without the device component either.
QString treePathOfReported(const QString &reported, bool dedup);

// The deleted paths of a deduplicated account: "\n"-joined, no final line
// end. Whole, atomic, readable by the daemon.
bool writeDeletedPathsText(const QString &path, const QStringList &paths);
// The deleted paths of a standard storage-service account: first component
// to the rest of each path ("/" in front).
bool writeDeletedPathsList(const QString &path, const QVariantMap &byFirstComponent);
// Adds one deleted node path to that dictionary; a top-level item adds "/".
void addDeletedPath(QVariantMap &byFirstComponent, const QString &nodePath);
// The file of a key ("RestoreDeletedFilesList",
// "RestoreDeletedFilesProductionList") for the user, standardised; empty
// for a user name that is not one plain path component.
QString deletedPathsFile(const QString &key, const QString &userName);

// Parts of a node path ("a/b/c"): "a/b" (empty at the top) and "c".
QString parentPath(const QString &path);
QString lastComponent(const QString &path);

} // namespace RestoreDeletion
