/*
 * Turns log records into what the viewer shows: the range a period loads, names and icons for type
 * codes, row order, rows of running operations and archive names. Every sort goes through a key
 * read once per row; dates become integers through dateKey, which tries fixed-position readers
 * first and the slower locale parsing only when they fail. DatedRows keeps rows and date keys as
 * parallel lists, so a merge or removal must move both together. RunningRows is fed by
 * notifications and holds one record per slot, which withRunningRows then puts on top of the
 * loaded rows.
 */
#include "logs/LogViewRows.h"

#include "logs/LogManager.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>

namespace LogViewRows {

// The range starts at midnight of the day counted back from today, so that whole first day is
// included. Archived and unknown tags fall to the default, whose kind is Nothing.
PeriodLoad periodLoad(int period, const QDate &today)
{
    switch (period) {
    case LastWeek:
        return {PeriodLoad::Range, today.addDays(-7).startOfDay()};
    case LastMonth:
        // addMonths clamps to the length of the month: from March 31 it gives the last day of
        // February.
        return {PeriodLoad::Range, today.addMonths(-1).startOfDay()};
    case LastTwoWeeks:
        return {PeriodLoad::Range, today.addDays(-14).startOfDay()};
    case All:
        return {PeriodLoad::Everything, {}};
    default:
        return {};
    }
}

QString operationName(const QString &code)
{
    // Text that is not a number reads as 0 and so gets the default name.
    switch (code.toInt()) {
    case 1:
    case 2:
        return HCLocalizedString(QStringLiteral("Backup"));
    case 3:
    case 11:
        return HCLocalizedString(QStringLiteral("Restore"));
    case 4:
        return HCLocalizedString(QStringLiteral("Search"));
    case 5:
    case 18:
        return HCLocalizedString(QStringLiteral("Delete"));
    case 6:
        return HCLocalizedString(QStringLiteral("Rename"));
    case 7:
        return HCLocalizedString(QStringLiteral("Continuous Data Protection"));
    case 8:
    case 10:
        return HCLocalizedString(QStringLiteral("Archive Cleanup"));
    case 9:
        return HCLocalizedString(QStringLiteral("Putback"));
    case 12:
        return HCLocalizedString(QStringLiteral("Sync"));
    case 13:
    case 14:
        return HCLocalizedString(QStringLiteral("Local Backup"));
    case 15:
        return HCLocalizedString(QStringLiteral("Local Restore"));
    case 16:
        return HCLocalizedString(QStringLiteral("Local Delete"));
    default:
        return HCLocalizedString(QStringLiteral("ApplicationFullName"));
    }
}

QString imageName(const QString &code)
{
    // Indexed directly by type code. Code 0 has no icon, so a null entry fills its place and keeps
    // code 1 at index 1.
    static const char *const names[] = {nullptr,          "backup12px",   "schedule12px", "restore12px", "search12px",
                                        "trash12px",      "rename12px",   "cdp12px",      "archcleanup12px",
                                        "putback12px",    "archive12px",  "schedule12px", "Sync12px",
                                        "backup12px",     "schedule12px", "restore12px",  "trash12px",
                                        "default12px",    "archcleanup12px"};
    bool ok = false;
    const int value = code.toInt(&ok);
    // The bounds must follow the table: 18 is its last index, and 0 would hand out the null entry.
    // A new code needs both a table entry and a higher limit here.
    if (!ok || value < 1 || value > 18)
        return {};
    return QLatin1String(names[value]);
}

QDateTime readDate(const QString &text)
{
    // The US English locale comes first so that the result does not depend on the user's settings;
    // the user's own locale is only a second try. If the last form fails too, the invalid date is
    // returned and callers must test for it.
    const QString format = QStringLiteral("MM-dd-yyyy HH:mm:ss");
    QDateTime date = QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(text, format);
    if (!date.isValid())
        date = QLocale().toDateTime(text, format);
    if (!date.isValid())
        date = QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(text, QStringLiteral("MMM dd, yyyy hh:mm:ss AP"));
    return date;
}

namespace {

// The smallest value of the type, so unreadable dates come last when rows are newest first.
constexpr qint64 kUnreadDate = std::numeric_limits<qint64>::min();

// Puts the fields side by side as decimal digits, largest unit first, so comparing two numbers
// compares the times. March 5, 2024 at 14:07:09 becomes 20240305140709. This is an ordering value,
// not a count of seconds: differences between keys mean nothing.
qint64 wallClockKey(int year, int month, int day, int hour, int minute, int second)
{
    // The year is widened before the first multiplication because the finished key, about 2 *
    // 10^13, does not fit in 32 bits.
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

// Takes the date's own clock fields without converting to UTC, so keys made here agree with those
// the fixed-position readers build from text.
qint64 wallClockKey(const QDateTime &date)
{
    if (!date.isValid())
        return kUnreadDate;
    const QDate d = date.date();
    const QTime t = date.time();
    return wallClockKey(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

// The digits at [at, at + count) as a number; -1 when one is not a digit.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    // No bounds are checked here: callers test the length of the text before they ask for
    // positions.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        // Only ASCII digits pass. Signs and blanks are refused, so "+5" gives -1 where a general
        // number parser could read 5.
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Also catches the -1 that digits returns. QDate accepts negative years, so the year needs its own
// test; a month, day, hour, minute or second of -1 is already out of range.
bool isCalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    return year >= 0 && QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second, 0);
}

// "MM-dd-yyyy HH:mm:ss" exactly as the day files write it, read without the
// locale; nullopt for anything else.
std::optional<qint64> numericKey(QStringView text)
{
    // The length is tested first because the indexes after it rely on it. "03-05-2024 14:07:09"
    // has 19 characters, with its separators at 2, 5, 10, 13 and 16.
    if (text.size() != 19 || text[2] != u'-' || text[5] != u'-' || text[10] != u' ' || text[13] != u':'
        || text[16] != u':')
        return std::nullopt;
    const int month = digits(text, 0, 2), day = digits(text, 3, 2), year = digits(text, 6, 4);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    // Digits in the right places can still name no real day, such as 02-30-2024. Such a text gets
    // no key here, and dateKey goes on to its other readers.
    if (!isCalendarTime(year, month, day, hour, minute, second))
        return std::nullopt;
    return wallClockKey(year, month, day, hour, minute, second);
}

// "MMM dd, yyyy hh:mm:ss AP" with an English month as "Jan" and "AM" or
// "PM", read without the locale; nullopt for anything else.
std::optional<qint64> wordsKey(QStringView text)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // In "Mar 05, 2024 02:07:09 PM" the day is at 4, the year at 8, the time at 13 and the half of
    // the day at 22, 24 characters in all. A one-digit day without its zero is therefore left to
    // the locale parser.
    if (text.size() != 24 || text[3] != u' ' || text.mid(6, 2) != u", " || text[12] != u' ' || text[15] != u':'
        || text[18] != u':' || text[21] != u' ')
        return std::nullopt;
    // Stays 0 when no name matches, which the test below turns into a refusal.
    int month = 0;
    for (int m = 0; m < 12 && month == 0; ++m)
        if (text.left(3) == QLatin1String(months[m]))
            month = m + 1;
    const QStringView half = text.mid(22, 2);
    const bool pm = half == u"PM";
    if (month == 0 || (!pm && half != u"AM"))
        return std::nullopt;
    const int day = digits(text, 4, 2), year = digits(text, 8, 4);
    const int hour12 = digits(text, 13, 2), minute = digits(text, 16, 2), second = digits(text, 19, 2);
    // Must come before the conversion below, whose remainder would turn a wrong 13 into a
    // plausible 1. A failed digits call, -1, is refused here too.
    if (hour12 < 1 || hour12 > 12)
        return std::nullopt;
    // 12 counts as 0 within its half of the day: 12 AM gives 0, 12 PM gives 12 and 02 PM gives 14.
    const int hour = hour12 % 12 + (pm ? 12 : 0);
    if (!isCalendarTime(year, month, day, hour, minute, second))
        return std::nullopt;
    return wallClockKey(year, month, day, hour, minute, second);
}

// Must stay the same pattern as the last one in readDate, so that both paths read this form alike.
const QString kWordsFormat = QStringLiteral("MMM dd, yyyy hh:mm:ss AP");

// Needs only operator<, so one template serves text, numbers and date keys.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// What a column orders its rows by, read once per row.
struct SortKey {
    // Tells which one of the three fields below is filled; the others keep their defaults and take
    // no part in the comparison.
    enum Kind { None, Text, Number, Date };
    qint64 date = 0;
    double number = 0;
    QString text;

    // Settled once per sort, so the comparisons switch on an enum instead of comparing column
    // names. An unknown column gives None, under which all rows tie.
    static Kind kindOf(const QString &column)
    {
        if (column == QLatin1String("Operation") || column == QLatin1String("Status"))
            return Text;
        if (column == QLatin1String("Duration") || column == QLatin1String("Files"))
            return Number;
        if (column == QLatin1String("DateTime"))
            return Date;
        return None;
    }

    // Operations sort by their localised name, not by code, so the order follows the words of the
    // user's language. For Duration and Files, text that is not a number counts as 0, as does the
    // "--:--:--" of a running row; as numbers, 9 comes before 10, which it would not as text.
    static SortKey of(const LogNode &node, const QString &column, Kind kind, bool oldLogs)
    {
        SortKey key;
        if (kind == Text)
            key.text = column == QLatin1String("Operation") ? operationName(node.optype) : node.status;
        else if (kind == Number)
            key.number = (column == QLatin1String("Duration") ? node.duration : node.files).toDouble();
        else if (kind == Date)
            key.date = dateKey(node.datetime, oldLogs);
        return key;
    }

    // Both keys must have been made with this same kind, otherwise an unfilled field would be
    // compared.
    static int compare(const SortKey &a, const SortKey &b, Kind kind)
    {
        switch (kind) {
        case Text:
            return order(a.text, b.text);
        case Number:
            return order(a.number, b.number);
        case Date:
            return order(a.date, b.date);
        case None:
            break;
        }
        return 0;
    }
};

// The rows in the order of a stable sort of their keys.
template <typename Key, typename Less>
void sortByKeys(LogNodes &rows, QList<Key> &keys, Less less)
{
    // Sorts positions instead of rows, so each record is moved only once, after the order is
    // known. Keys 10, 30, 20 under "greater" give the positions 1, 2, 0. There must be one key per
    // row.
    QList<qsizetype> index(rows.size());
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(), [&](qsizetype a, qsizetype b) { return less(keys[a], keys[b]); });
    LogNodes sortedRows;
    QList<Key> sortedKeys;
    sortedRows.reserve(rows.size());
    sortedKeys.reserve(rows.size());
    // Each position occurs exactly once, so no row or key is read again after it was moved from.
    for (const qsizetype i : index) {
        sortedRows.append(std::move(rows[i]));
        sortedKeys.append(std::move(keys[i]));
    }
    rows = std::move(sortedRows);
    keys = std::move(sortedKeys);
}

} // namespace

// Archived logs are read in the words form only, so a numeric text there ranks as unreadable.
// Other logs try the numeric form, then words, then the whole of readDate. The early readers only
// save time: they accept strict layouts and give the key the locale parser would give.
qint64 dateKey(const QString &text, bool oldLogs)
{
    if (oldLogs) {
        if (const std::optional<qint64> key = wordsKey(text))
            return *key;
        return wallClockKey(QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(text, kWordsFormat));
    }
    if (const std::optional<qint64> key = numericKey(text))
        return *key;
    if (const std::optional<qint64> key = wordsKey(text))
        return *key;
    return wallClockKey(readDate(text));
}

// Reads both keys anew on each call, so it suits single comparisons; sortRows is the way to order
// a list.
int compare(const LogNode &a, const LogNode &b, const QString &column, bool descending, bool oldLogs)
{
    const SortKey::Kind kind = SortKey::kindOf(column);
    const int answer = SortKey::compare(SortKey::of(a, column, kind, oldLogs), SortKey::of(b, column, kind, oldLogs), kind);
    return descending ? -answer : answer;
}

void sortRows(LogNodes &rows, const QString &column, bool descending, bool oldLogs)
{
    const SortKey::Kind kind = SortKey::kindOf(column);
    // Without a sortable column the rows keep the order they have.
    if (kind == SortKey::None)
        return;
    QList<SortKey> keys;
    keys.reserve(rows.size());
    for (const LogNode &node : std::as_const(rows))
        keys.append(SortKey::of(node, column, kind, oldLogs));
    sortByKeys(rows, keys, [&](const SortKey &a, const SortKey &b) {
        const int answer = SortKey::compare(a, b, kind);
        // Reverses the comparison, not the finished list, so tied rows keep their present order in
        // both directions.
        return (descending ? -answer : answer) < 0;
    });
}

// An empty list counts as ordered, so nothing needs sorting before the first merge.
void DatedRows::clear()
{
    mNodes.clear();
    mKeys.clear();
    mOrdered = true;
}

void DatedRows::replace(LogNodes nodes)
{
    mNodes = std::move(nodes);
    // The old keys belong to other rows. Dropping them and the ordered mark makes the next
    // sortNewestFirst read the dates again.
    mKeys.clear();
    mOrdered = false;
}

void DatedRows::sortNewestFirst(bool oldLogs)
{
    // The keys can be reused only if they were read in the same mode, since oldLogs changes how a
    // date text is understood.
    if (mOrdered && mOldLogs == oldLogs && mKeys.size() == mNodes.size())
        return;
    mKeys.clear();
    mKeys.reserve(mNodes.size());
    for (const LogNode &node : std::as_const(mNodes))
        mKeys.append(dateKey(node.datetime, oldLogs));
    sortByKeys(mNodes, mKeys, std::greater<qint64>());
    mOrdered = true;
    mOldLogs = oldLogs;
}

void DatedRows::merge(LogNodes added, bool oldLogs)
{
    // Returns before any sorting, so an order set through replace survives a merge that brings
    // nothing.
    if (added.isEmpty())
        return;
    // The merge below needs both lists newest first, with keys that match their rows.
    sortNewestFirst(oldLogs);
    QList<qint64> addedKeys;
    addedKeys.reserve(added.size());
    for (const LogNode &node : std::as_const(added))
        addedKeys.append(dateKey(node.datetime, oldLogs));
    sortByKeys(added, addedKeys, std::greater<qint64>());
    // Merged in place from the end, the older of the two candidates last:
    // records older than every row (a period read newest day first) only
    // go to the end, and no second list of every row is made.
    qsizetype i = mNodes.size() - 1;
    qsizetype j = added.size() - 1;
    // Makes room at the end for the merge. The last old row's index was taken before this, and the
    // keys grow to the new row count.
    mNodes.resize(mNodes.size() + added.size());
    mKeys.resize(mNodes.size());
    // The write position k equals i + j + 1, so it stays ahead of the unread old rows and
    // overwrites none of them. With keys 30, 10 and added 20, 5, the writes from the end are 5,
    // 10, 20, and 30 is never touched. Once the added records run out, the remaining rows are
    // already in place.
    for (qsizetype k = mNodes.size() - 1; j >= 0; --k) {
        // An added record goes after a row already there of the same date.
        if (i < 0 || addedKeys[j] <= mKeys[i]) {
            mNodes[k] = std::move(added[j]);
            mKeys[k] = addedKeys[j--];
        } else {
            mNodes[k] = std::move(mNodes[i]);
            mKeys[k] = mKeys[i--];
        }
    }
}

void DatedRows::removeRows(const QList<int> &rows)
{
    // Marking first lets all indexes refer to the rows before removal, and makes repeated or
    // out-of-range ones harmless. Removing 2 and 0 from A, B, C, D leaves B, D.
    QList<bool> doomed(mNodes.size(), false);
    for (const int row : rows)
        if (row >= 0 && row < mNodes.size())
            doomed[row] = true;
    // After replace there are no keys to move along. When there are, they are compacted in step,
    // so the rows stay ordered without a new sort.
    const bool keyed = mKeys.size() == mNodes.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < mNodes.size(); ++i) {
        if (doomed[i])
            continue;
        if (kept != i) {
            mNodes[kept] = std::move(mNodes[i]);
            if (keyed)
                mKeys[kept] = mKeys[i];
        }
        ++kept;
    }
    mNodes.resize(kept);
    if (keyed)
        mKeys.resize(kept);
}

// The position in the list is the slot number, so "2" gives slot 2 but "3" gives slot 1. An
// unknown code gives 0, which keeps the result a valid array index.
int RunningRows::operationCodeForOp(const QString &code)
{
    static const QStringList codes{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"),
                                   QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("15")};
    return std::max<int>(0, int(codes.indexOf(code)));
}

// The same slots found by name. This list, the codes above and the names in removeAll must keep
// one common order.
int RunningRows::opCodeForOp(const QString &name)
{
    static const QStringList names{QStringLiteral("Backup"), QStringLiteral("Restore"), QStringLiteral("Schedule Backup"),
                                   QStringLiteral("Schedule Restore"), QStringLiteral("Local Backup"),
                                   QStringLiteral("Local Restore")};
    return std::max<int>(0, int(names.indexOf(name)));
}

LogNode RunningRows::receive(const QVariantMap &userInfo)
{
    // A key the notification lacks reads as an empty string.
    const auto value = [&](const char *key) { return userInfo.value(QLatin1String(key)).toString(); };
    const bool hasCode = userInfo.contains(QStringLiteral("OperationCode"));
    LogNode node;
    node.logfile = value("logFilePath");
    node.optype = hasCode ? value("OperationCode") : LogManager::getOptypeForOperationName(value("opType"));
    node.datetime = value("StartTime");
    node.files = value("TotalFileCount");
    // The raw status is kept apart because the slot handling below compares it, while the node
    // gets the localised text.
    const QString status = value("Status");
    node.status = status == QLatin1String("Inprogress") ? HCLocalizedString(QStringLiteral("In Progress")) : status;
    node.duration = QStringLiteral("--:--:--");
    node.logname = value("logfile");

    const int slot = hasCode ? operationCodeForOp(value("OperationCode")) : opCodeForOp(value("opType"));
    // A new record for a slot replaces the one before it. On release only the mark is cleared; the
    // old record stays in the array but is no longer listed.
    if (status == QLatin1String("Inprogress")) {
        mInUse[slot] = true;
        mNodes[slot] = node;
    } else if (status == QLatin1String("Cleanup")) {
        // The scheduled operations, slots 2 and 3, keep their marks through a cleanup.
        for (int freed : {0, 1, 4, 5})
            mInUse[freed] = false;
    } else {
        mInUse[slot] = false;
    }
    const QString operation = value("opType");
    // Set afresh by each notification from its operation name, without regard to the slots.
    // "Schedule Backup" and "Local Restore" count as well, since part of the name is enough.
    mBackupOrRestoreRunning = (operation.contains(QLatin1String("Backup"), Qt::CaseInsensitive)
                               || operation.contains(QLatin1String("Restore"), Qt::CaseInsensitive))
                              && status.contains(QLatin1String("Inprogress"), Qt::CaseInsensitive);
    return node;
}

bool RunningRows::shouldAddProgressNode() const
{
    return std::any_of(mInUse.begin(), mInUse.end(), [](bool used) { return used; });
}

LogNodes RunningRows::nodes() const
{
    LogNodes running;
    for (size_t i = 0; i < mNodes.size(); ++i)
        if (mInUse[i])
            running.append(mNodes[i]);
    return running;
}

// Compares whole records through LogNode's equality, and only against slots in use.
bool RunningRows::isRunning(const LogNode &node) const
{
    return nodes().contains(node);
}

QStringList RunningRows::removeAll()
{
    // In slot order, and left untranslated.
    static const char *const names[] = {"Backup", "Restore", "Schedule Backup", "Schedule Restore", "Local Backup",
                                        "Local Restore"};
    QStringList removed;
    for (size_t i = 0; i < mNodes.size(); ++i) {
        if (mInUse[i]) {
            removed.append(QLatin1String(names[i]));
            mInUse[i] = false;
        }
    }
    return removed;
}

LogNodes withRunningRows(const LogNodes &rows, const LogNodes &running)
{
    LogNodes added;
    for (const LogNode &node : running)
        if (!rows.contains(node))
            added.append(node);
    // Oldest first on purpose: each row is then prepended, which turns the order round. Of rows
    // from 09:00 and 10:00, the 10:00 row goes in last and ends on top.
    sortRows(added, QStringLiteral("DateTime"), false, false);
    LogNodes result = rows;
    for (const LogNode &node : added)
        result.prepend(node);
    return result;
}

// "/tmp/My Logs_sync" becomes "/tmp/sync_MyLogs.zip". Only the last part of the path is altered;
// blanks in the parent folders stay. The path must not end in a slash, as QFileInfo then reports
// an empty file name.
QString syncArchivePath(const QString &copiedFolder)
{
    const QFileInfo info(copiedFolder);
    QString name = info.fileName();
    name.remove(QLatin1Char(' '));
    name.remove(QStringLiteral("_sync"));
    return info.path() + QStringLiteral("/sync_") + name + QStringLiteral(".zip");
}

} // namespace LogViewRows
