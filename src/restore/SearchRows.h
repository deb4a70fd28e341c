#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The rules of the search results that need no window: turning an engine's
// row into a result row, which rows are skipped, the restore-set entries of
// the checked rows, the check-all state and the texts of the message line.
namespace SearchRows {

// What the conversion needs to know of the account and the search.
struct Inputs {
    bool storageService = true;
    // The rows come from a backup drive's database (dates kept as stored).
    bool driveMode = false;
    bool deduplicated = false;
    // The device searched on a deduplicated account.
    QString nickName;
    // Legacy accounts: the engine's root and the two user names.
    QString legacyRoot;
    QString signInName;
    QString storageUserName;
};

// The fields of an engine's row that the view reads, found in one pass over
// the row: a page holds a thousand rows, each looked up for nine keys.
struct EngineRow {
    QString fileName;
    QString fileSize;
    QString fileType;
    QString version;
    QString date;
    QString refId;
    QString encFileName;
    QString folderID;
    QString mpcName;
};
EngineRow readRow(const QVariantMap &row);

FileSystemNode convertRow(const EngineRow &row, const Inputs &in);
FileSystemNode convert(const QVariantMap &row, const Inputs &in);
QList<FileSystemNode> convertAll(const QVariantList &rows, const Inputs &in);

// A drive search's answer as the view shows it, made off the main thread:
// the rows converted (skipped ones counted), ordered by their parent folder,
// cut into pages of pageRows.
struct Page {
    QList<FileSystemNode> rows;
    qsizetype skipped = 0;
};
constexpr int kDrivePageRows = 1000;
QVariantList drivePages(const QVariantList &rows, const Inputs &in, bool showHidden, int pageRows = kDrivePageRows);

// A row is not shown: a hidden name while hidden files are not shown, or a
// Time Machine attribute list.
bool isSkipped(const QVariantMap &row, bool showHidden);
bool isSkippedName(const QString &fileName, bool showHidden);

// Bytes of a row: its live byte size, else the archived one.
qint64 byteSize(const FileSystemNode &node);

// The root row (full and relative path "/") is never checked or deleted.
bool isRootRow(const FileSystemNode &node);

// One entry of the restore set's size list. A drive search lists the path
// without its leading "/" and a folder without its trailing "/".
QVariantMap sizeEntry(const FileSystemNode &node, bool driveMode);

// A drive row's path as the drive's lists take it: without its leading "/",
// a folder also without its trailing "/" (neither taken from "/" itself).
QString drivePath(const FileSystemNode &node);

// What a drive deletion of rows hands the delete controller.
struct DriveDelete {
    // Folder paths (drivePath).
    QStringList folders;
    // Groups {parent folder: [names]}, one per run of consecutive files, in
    // table order, that share a parent; one parent may make several.
    QVariantList fileGroups;
    // Every row asked for, as the session log lists it.
    QStringList content;
    // Rows the drive cannot take: a name that is not one plain component, a
    // folder with an empty, "." or ".." component (the whole drive among them).
    QStringList refused;
};
DriveDelete driveDeleteSets(const QList<FileSystemNode> &rows);

enum class CheckAll { Off, On, Mixed };
CheckAll checkAllState(const QList<FileSystemNode> &rows);

// The checked rows of an online restore, in table order, without any row
// that lies under another checked folder row (whatever their order).
QList<FileSystemNode> onlineRestoreSelection(const QList<FileSystemNode> &rows);

// The name column: the full path, or on a deduplicated drive search the
// device's nickname in place of the device folder.
QString nameTitle(const FileSystemNode &node, bool dedupDrive, const QString &nickName);

// "%ld %@ found" and "Showing %ld - %ld %@".
QString foundText(qsizetype count);
QString pageCountText(int pageIndex, qsizetype shown);

// The comparator of a sort key ("Size", "Version", "modificationDate",
// anything else the name).
FileSystemNode::Comparator comparatorFor(const QString &key, bool ascending);

} // namespace SearchRows

Q_DECLARE_METATYPE(SearchRows::Page)
