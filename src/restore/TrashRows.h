#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The rules of the standard trash's table that need no window: a trash
// record as a row, when a page counts as full, the page-count text, the
// restore set of the checked rows and where a message is shown.
namespace TrashRows {

constexpr int kPageSize = 1000;

// A trash search record ("FileName", "FileSize", "FileModificationDate",
// "VersionInfo") as a row. Storage-service accounts list files only; other
// accounts mark a folder by a trailing "/".
FileSystemNode convert(const QVariantMap &record, bool storageService);

// A page is full when the rows shown and the rows left out of that page
// make a whole page: only then may another page follow.
bool isFullPage(qsizetype shown, int skippedOnPage);

// "%d - %d %@" of a page (index from 0) with its rows.
QString pageCountText(int pageIndex, qsizetype shown);

// The restore set of the checked rows (state 1), in row order: path -> is
// file, and the size list's entries.
struct Selection {
    QVariantMap set;
    QVariantList sizes;
};
Selection restoreSelection(const QList<FileSystemNode> &rows);

// Where a message goes: the operation line, or the no-item label. The text
// shown is returned ("unauthorized user" is not shown as such).
enum class MessagePlace { OperationLine, NoItemLabel };
QString messageText(const QString &text, MessagePlace *place);

// The full paths of the checked rows (state 1), in row order.
QStringList checkedPaths(const QList<FileSystemNode> &rows);
// An error as shown: its last ":"-separated part, or the whole error when
// that part is empty or missing.
QString shortError(const QString &error);
// "item" below 2, else "items".
QString itemWord(qsizetype count);
// A count message: "%lu" (or "%d") the count, "%@" its item word.
QString countText(const QString &format, qsizetype count);

} // namespace TrashRows
