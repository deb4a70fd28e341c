#pragma once

#include "logs/LogNode.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

// The log viewer's rules without widgets: periods, row names and order,
// running rows and archive names.
namespace LogViewRows {

// The period pop-up's tags and the "logsFrom" default.
enum Period { LastWeek = 0, LastMonth = 1, All = 2, LastTwoWeeks = 3, Archived = 4 };

// What a period loads.
struct PeriodLoad {
    enum Kind { Range, Everything, Nothing } kind = Nothing;
    // Start of the range: the start of a calendar day.
    QDateTime start;
};
PeriodLoad periodLoad(int period, const QDate &today);

// The operation's name (localised) and icon name for a type code.
QString operationName(const QString &code);
QString imageName(const QString &code);

// A record's date text read as the viewer reads it: "MM-dd-yyyy HH:mm:ss"
// (C locale), then in the user's locale, then "MMM dd, yyyy hh:mm:ss AP".
QDateTime readDate(const QString &text);

// A record's date as one number that orders as the dates do (the wall-clock
// time read as readDate reads it, or only in words for archived logs); a
// text no form reads ranks below every date. Computed once per row: reading
// a date through the locale is far too slow for a comparison.
qint64 dateKey(const QString &text, bool oldLogs);

// The table's columns by identifier.
inline const char *const kColumns[] = {"Operation", "DateTime", "Duration", "Status", "Files"};

// -1, 0 or 1; 0 for another column and for ties, so that sorting is stable.
int compare(const LogNode &a, const LogNode &b, const QString &column, bool descending, bool oldLogs);
// A stable sort by a column; each row's key is read once.
void sortRows(LogNodes &rows, const QString &column, bool descending, bool oldLogs);

// The viewer's rows, newest first, with the date key of each: records that
// arrive in any order are merged in, never the whole list sorted again. An
// order set from outside (a column sort, running rows on top) holds until
// the next merge, which puts the rows newest first again.
class DatedRows {
public:
    const LogNodes &nodes() const { return mNodes; }
    void clear();
    // Rows in an order of their own.
    void replace(LogNodes nodes);
    // Newest first, ties in their present order.
    void sortNewestFirst(bool oldLogs);
    // Adds records after the rows of the same date, ties among them kept in
    // the order given.
    void merge(LogNodes added, bool oldLogs);
    // Takes the rows at these indexes away at once, in any order.
    void removeRows(const QList<int> &rows);

private:
    LogNodes mNodes;
    // The date key of each row, while the rows are newest first.
    QList<qint64> mKeys;
    bool mOrdered = true;
    bool mOldLogs = false;
};

// The rows of operations in progress, one slot per kind: 0 "Backup",
// 1 "Restore", 2 "Schedule Backup", 3 "Schedule Restore", 4 "Local Backup",
// 5 "Local Restore".
class RunningRows {
public:
    static int operationCodeForOp(const QString &code);
    static int opCodeForOp(const QString &name);
    // A "logNotification"'s user info: the record, then its slot marked in
    // use, freed, or (for "Cleanup") the backup and restore slots freed.
    LogNode receive(const QVariantMap &userInfo);
    bool shouldAddProgressNode() const;
    // Whether the last notification reported a backup or restore running.
    bool isAnyBackupOrRestoreRunning() const { return mBackupOrRestoreRunning; }
    // The records of the slots in use.
    LogNodes nodes() const;
    bool isRunning(const LogNode &node) const;
    // Frees every slot; the names of the operations that were running.
    QStringList removeAll();

private:
    std::array<LogNode, 6> mNodes;
    std::array<bool, 6> mInUse{};
    bool mBackupOrRestoreRunning = false;
};

// The rows with the running rows on top, newest first, each once.
LogNodes withRunningRows(const LogNodes &rows, const LogNodes &running);

// The archive of a sync log's four sections: "sync_<name>" beside the
// copied folder, without blanks and without "_sync", ".zip" added.
QString syncArchivePath(const QString &copiedFolder);

} // namespace LogViewRows
