/*
 * Loads day files of log records for a viewer, deletes records from them and builds day files out
 * of older operation logs. The fetch methods choose the days and parseXmlFile answers each variant
 * of a day from mCache or passes it to startParse, which reads it on a one-thread queue. Results
 * come back as queued calls to deliverPiece or deliverFailure, which keep the cache and tell
 * mMaster. createOldLogs runs on a thread of its own and goes through generateLogsforDate to
 * writeToXMLFile; neither that thread nor the parse tasks touch mCache. The destructor has to stop
 * both before the members go.
 */
#include "logs/LogManager.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <algorithm>

namespace {

// The month comes first, so the names do not sort by date across years; fetchAllLogs turns them
// into dates for that reason.
const QString kDayFormat = QStringLiteral("MM-dd-yyyy");

QString canonicalFolder(const QString &path)
{
    // The canonical path has links and ".." resolved and is empty for a folder that does not
    // exist. The closing slash keeps "/logs/Old" from matching "/logs/Older/x".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

// Whether the file lies inside one of the folders (canonical, each ending in "/").
bool isInside(const QString &path, const QStringList &roots)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // An empty root stands for a missing folder and is skipped, since every path starts with the
    // empty text.
    for (const QString &root : roots)
        if (!root.isEmpty() && canonical.startsWith(root))
            return true;
    return false;
}

// Lines holding the pattern; a file that cannot be read has none.
qint64 countLines(const QString &path, const QString &pattern, Qt::CaseSensitivity cs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 count = 0;
    while (!file.atEnd()) {
        // A line counts once, however often it holds the pattern.
        if (QString::fromUtf8(file.readLine()).contains(pattern, cs))
            ++count;
    }
    return count;
}

} // namespace

LogManager::LogManager(LogStoreMaster *master, Folder folder, QObject *parent)
    : QObject(parent)
    , mMaster(master)
{
    mLogDumpPath = SessionValues::keyPath(folder == Folder::Current ? QStringLiteral("LogsDumpPath")
                                                                    : QStringLiteral("LogsDumpOldPath"));
    // With one thread the files are parsed one after another in the order they were asked for,
    // which keeps the newest day first.
    mQueue.setMaxThreadCount(1);
}

LogManager::~LogManager()
{
    // The flag goes up first so that a running parse and the old-logs loop can stop early; clear
    // then drops the tasks that have not started. Both threads use this object, so both are waited
    // for.
    mCancelled->store(true);
    mQueue.clear();
    mQueue.waitForDone();
    if (mOldLogsThread) {
        mOldLogsThread->wait();
        delete mOldLogsThread;
    }
}

void LogManager::fetchLogsFrom(const QDateTime &start, const QDateTime &end)
{
    // Newest day first: a viewer that keeps its rows newest first adds
    // each day at the end of its rows.
    QStringList days;
    // The end is excluded: from 05-01 00:00 to 05-03 00:00 the days asked for are 05-02 and then
    // 05-01.
    for (QDateTime day = start; day < end; day = day.addDays(1))
        days.prepend(QLocale::c().toString(day.date(), kDayFormat));
    for (const QString &day : std::as_const(days))
        parseXmlFile(day);
}

void LogManager::fetchAllLogs()
{
    const QStringList names = QDir(mLogDumpPath).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    const QSet<QString> listed(names.begin(), names.end());
    QSet<QString> requested;
    QList<QPair<QDate, QString>> days;
    for (const QString &name : names) {
        // Takes off ".xml"; the loop below then cuts "05-03-2021_cdp" down to "05-03-2021".
        QString day = name.chopped(4);
        for (const char *marker : {"_cdp", "_sync"}) {
            const qsizetype at = day.indexOf(QLatin1String(marker));
            if (at >= 0) {
                day.truncate(at);
                break;
            }
        }
        // A plain day file brings its variants; each day is asked for once.
        if (day != name.chopped(4) && listed.contains(day + QStringLiteral(".xml")))
            continue;
        // Without a plain file, the _cdp and _sync files of one day both come down to the same
        // name.
        if (requested.contains(day))
            continue;
        requested.insert(day);
        days.append({QLocale::c().toDate(day, kDayFormat), day});
    }
    // Newest day first, as for a period; names that are no date come last.
    std::stable_sort(days.begin(), days.end(), [](const QPair<QDate, QString> &a, const QPair<QDate, QString> &b) {
        // Two names that are no date compare as equal in both directions, as the sort requires,
        // and so stay in name order.
        return a.first.isValid() && (!b.first.isValid() || a.first > b.first);
    });
    for (const auto &day : std::as_const(days))
        parseXmlFile(day.second);
}

// Looks for up to three files of one day and skips those that do not exist. A cached file is
// delivered at once and in one call, so it can overtake parses that are still queued, whereas a
// parsed one arrives later and in pieces.
void LogManager::parseXmlFile(const QString &day)
{
    const QString today = QLocale::c().toString(QDate::currentDate(), kDayFormat);
    const struct {
        const char *suffix;
    } variants[] = {{"_cdp"}, {"_sync"}, {""}};
    for (const auto &variant : variants) {
        const QString key = day + QLatin1String(variant.suffix);
        const QString todayKey = today + QLatin1String(variant.suffix);
        const QString path = mLogDumpPath + QLatin1Char('/') + key + QStringLiteral(".xml");
        if (!QFileInfo::exists(path))
            continue;
        mCurrentLog = key;
        // Today's files are read again on each request, even when cached, because records may
        // still be added to them.
        if (key != todayKey && mCache.contains(key)) {
            mIsParsed = false;
            if (mMaster)
                mMaster->xmlParsed(mCache.value(key));
            continue;
        }
        mIsParsed = true;
        startParse(path, key);
    }
}

// A setting that is no number, or is zero or negative, gives the default limit.
qint64 LogManager::dayFileLimit()
{
    bool ok = false;
    const qint64 limit = HCLocalizedString(QStringLiteral("LogDayFileSizeLimit")).toLongLong(&ok);
    return ok && limit > 0 ? limit : kDefaultDayFileLimit;
}

void LogManager::startParse(const QString &path, const QString &key)
{
    // The task holds its own share of the flag, and the limit is read before the task starts, so
    // the worker does not look up settings.
    const auto cancelled = mCancelled;
    const qint64 limit = dayFileLimit();
    // Raised before the task starts and lowered once for each task that runs: on cancel, with the
    // first piece, or on failure.
    ++mPending;
    mQueue.start([this, path, key, limit, cancelled] {
        LogParseOperation::DayFile read = LogParseOperation::readDayFile(path, limit, cancelled.get());
        if (cancelled->load() || read.outcome == LogParseOperation::DayFile::Cancelled) {
            --mPending;
            return;
        }
        // The store outlives this task (its destructor waits); deliveries
        // still queued when it goes are dropped with it.
        if (read.outcome != LogParseOperation::DayFile::Read) {
            QMetaObject::invokeMethod(
                this, [this, read, path, key, limit] { deliverFailure(read, path, key, limit); }, Qt::QueuedConnection);
            return;
        }
        const LogNodes day = std::move(read.nodes);
        // The last piece first; the first piece, delivered last, ends the parse.
        qsizetype start = day.isEmpty() ? 0 : (day.size() - 1) / kPieceRecords * kPieceRecords;
        // With 250 records and pieces of, say, 100, the starts are 200, 100 and 0. The division
        // rounds down to a multiple of the piece size, so the loop always reaches 0. An empty day
        // also starts at 0 and sends one empty piece, without which its parse would never count as
        // ended.
        for (; start >= 0; start -= kPieceRecords) {
            std::optional<LogNodes> whole = start == 0 ? std::optional<LogNodes>(day) : std::nullopt;
            QMetaObject::invokeMethod(
                this,
                [this, piece = day.mid(start, kPieceRecords), key, whole = std::move(whole)]() mutable {
                    deliverPiece(std::move(piece), key, whole);
                },
                Qt::QueuedConnection);
        }
    });
}

// The whole day comes only with the final piece, so the cache never holds part of a day. The count
// and the cache are updated before the master is told, so both are current if it asks during the
// call.
void LogManager::deliverPiece(LogNodes piece, const QString &key, const std::optional<LogNodes> &wholeDay)
{
    if (wholeDay) {
        --mPending;
        addToLogCache(key, *wholeDay);
    }
    if (mMaster)
        mMaster->xmlParsed(std::move(piece));
}

// Ends a parse that gave no records. The cache is left alone, so a copy from an earlier read
// stays.
void LogManager::deliverFailure(const LogParseOperation::DayFile &read, const QString &path, const QString &key,
                                qint64 limit)
{
    --mPending;
    switch (read.outcome) {
    case LogParseOperation::DayFile::TooLarge:
        SessionValues::trace(QStringLiteral("Day file not read: it holds %1 bytes, over the limit of %2: %3")
                                 .arg(read.size)
                                 .arg(limit)
                                 .arg(path));
        break;
    case LogParseOperation::DayFile::Malformed:
        SessionValues::trace(QStringLiteral("Day file not read: it is not well formed: %1").arg(path));
        break;
    default:
        SessionValues::trace(QStringLiteral("Day file not read: it cannot be read: %1").arg(path));
        break;
    }
    if (mMaster)
        mMaster->dayFileNotRead(key);
}

void LogManager::addToLogCache(const QString &key, const LogNodes &nodes)
{
    // Cached whatever the last request was: with several parses queued the
    // flag describes only the last one.
    if (!key.isEmpty())
        mCache.insert(key, nodes);
}

QStringList LogManager::logFolderRoots() const
{
    // The operation folders such as Backup and Restore lie beside the dump folder, so its parent
    // is a root as well. The roots are worked out anew on each call, as a folder that is missing
    // now may exist later.
    return {
        canonicalFolder(SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath)),
        canonicalFolder(SessionValues::keyPath(QStringLiteral("LogsDumpOldPath"))),
        canonicalFolder(QFileInfo(mLogDumpPath).path()),
    };
}

bool LogManager::isInsideLogFolders(const QString &path) const
{
    return isInside(path, logFolderRoots());
}

// A missing file is passed over without a trace, since deleteNodes tries several suffixes and a
// record need not have them all.
void LogManager::removeLogFile(const QString &path, const QStringList &roots) const
{
    if (!QFileInfo::exists(path))
        return;
    if (!isInside(path, roots)) {
        SessionValues::trace(QStringLiteral("Log file kept: it lies outside the log folders: %1").arg(path));
        return;
    }
    QFile::remove(path);
}

void LogManager::deleteNode(const LogNode &node, const QString &key)
{
    deleteNodes({node}, key);
}

// Removes records from one day file together with the log files they point to. The day is read
// before anything is removed, so a day that cannot be loaded leaves the log files in place. The
// read happens on the calling thread.
void LogManager::deleteNodes(const LogNodes &nodes, const QString &key)
{
    if (nodes.isEmpty())
        return;
    // The key becomes part of a file name below, so it must not lead into another folder.
    if (!TextFormat::isPlainPathComponent(key)) {
        SessionValues::trace(QStringLiteral("Log record not deleted: its day is not one plain name"));
        return;
    }
    // The day file on disk is the truth: the writer may have added records
    // since the day was cached, and an uncached day is read here.
    const QString dayFile = mLogDumpPath + QLatin1Char('/') + key + QStringLiteral(".xml");
    const qint64 limit = dayFileLimit();
    LogParseOperation::DayFile read = LogParseOperation::readDayFile(dayFile, limit);
    LogNodes records;
    if (read.outcome == LogParseOperation::DayFile::Read) {
        records = std::move(read.nodes);
    } else if (read.outcome == LogParseOperation::DayFile::TooLarge) {
        // The cached copy is not used here: writing it back would replace a day file that was
        // never read.
        SessionValues::trace(QStringLiteral("Log record not deleted: its day file holds %1 bytes, over the limit of %2: %3")
                                 .arg(read.size)
                                 .arg(limit)
                                 .arg(dayFile));
        return;
    } else if (mCache.contains(key)) {
        // A file that is malformed or cannot be opened is replaced by the cached records, less the
        // deleted ones.
        records = mCache.value(key);
    } else {
        SessionValues::trace(QStringLiteral("Log record not deleted: its day file cannot be read: %1").arg(dayFile));
        return;
    }

    // Resolved once for the whole batch rather than for each file.
    const QStringList roots = logFolderRoots();
    // QSet::remove returns true only while the key is still in the set, which limits the removal
    // below to one record per key.
    QSet<QString> doomed;
    for (const LogNode &node : nodes) {
        for (const char *suffix : {".sync-up", ".sync-down", ".delete", ".rename"})
            removeLogFile(node.logfile + QLatin1String(suffix), roots);
        removeLogFile(node.logfile, roots);
        removeLogFile(node.logfile + QStringLiteral(".summary"), roots);
        removeLogFile(node.logfile + QStringLiteral("_info"), roots);
        doomed.insert(node.key());
    }
    // The first record of each key goes, as a day file holds a key once.
    records.removeIf([&doomed](const LogNode &record) { return doomed.remove(record.key()); });
    // writeToXMLFile refuses an empty list, so when the last record goes the day file is removed
    // here instead.
    if (!records.isEmpty()) {
        mCache.insert(key, records);
        writeToXMLFile(key, records);
    } else {
        mCache.remove(key);
        QFile::remove(dayFile);
    }
    // One call per node asked for, even if its key matched no record, while the early returns
    // above make none.
    if (mMaster)
        for (qsizetype i = 0; i < nodes.size(); ++i)
            mMaster->postLogRecordDeleted();
}

QString LogManager::getXMLfromNodes(const LogNodes &nodes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<records>\n");
    for (const LogNode &node : nodes)
        text += node.flattenSelfToXML();
    text += QStringLiteral("</records>\n");
    return text;
}

// Runs on the old-logs thread as well as for deleteNodes, so it must stay clear of mCache.
bool LogManager::writeToXMLFile(const QString &key, const LogNodes &nodes) const
{
    if (nodes.isEmpty())
        return false;
    if (!TextFormat::isPlainPathComponent(key)) {
        SessionValues::trace(QStringLiteral("Day file not written: its day is not one plain name"));
        return false;
    }
    QDir().mkpath(mLogDumpPath);
    QString error;
    const QString path = mLogDumpPath + QLatin1Char('/') + key + QStringLiteral(".xml");
    if (!platform::AtomicFile::write(path, getXMLfromNodes(nodes).toUtf8(), platform::FileAccess::Shared, &error)) {
        SessionValues::trace(QStringLiteral("Day file not written: %1").arg(error));
        return false;
    }
    return true;
}

bool LogManager::shouldCreateOldLogs() const
{
    // True as long as createOldLogs has not set its mark and the dump folder holds no day file.
    return QSettings().value(QStringLiteral("onlyonce"), 0).toInt() == 0
           && QDir(mLogDumpPath).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty();
}

void LogManager::createOldLogs()
{
    if (mOldLogsThread)
        return;
    QSettings settings;
    // Marked and synced before the work starts, so a pass that is cut short is not started again
    // at the next launch.
    settings.setValue(QStringLiteral("onlyonce"), 1);
    settings.sync();
    mOldLogsThread = QThread::create([this] {
        // On 05-31 at 10:00 the limit is 05-01 at 00:00, so the days run from 05-31 back to 05-01,
        // 31 in all.
        const QDateTime limit = QDate::currentDate().addDays(-30).startOfDay();
        for (QDateTime date = QDateTime::currentDateTime(); limit < date; date = date.addSecs(-86400)) {
            // Checked once per day, so the destructor may have to wait for the day in progress.
            if (mCancelled->load())
                return;
            generateLogsforDate(QLocale::c().toString(date.date(), kDayFormat));
            // The count runs across days and is looked at after a full day: 50 records go on to
            // the next day, 51 stop, and a single busy day can go well past that.
            if (mLogLimit.load() > 50)
                return;
        }
    });
    mOldLogsThread->start();
}

// True when no thread was started or it ended in time; -1 waits without limit.
bool LogManager::waitForOldLogs(int milliseconds)
{
    return !mOldLogsThread || mOldLogsThread->wait(QDeadlineTimer(milliseconds));
}

// All records of the day go into one file, named by the first record; a day without records leaves
// no file.
void LogManager::generateLogsforDate(const QString &day)
{
    const LogNodes nodes = createNodesForDate(day);
    if (!nodes.isEmpty())
        writeToXMLFile(nodes.first().logname, nodes);
}

// The records come out grouped by operation in this order, not sorted by time.
LogNodes LogManager::createNodesForDate(const QString &day)
{
    LogNodes nodes;
    for (const char *operation : {"Backup", "Restore", "Delete", "Rename", "PutBack"})
        nodes += getNodesForOperation(QLatin1String(operation), day);
    return nodes;
}

// Log names start with their date and time, so "05-03-2021-14-22-10" belongs to the day
// "05-03-2021".
LogNodes LogManager::getNodesForOperation(const QString &operation, const QString &day)
{
    const QString folder = QFileInfo(mLogDumpPath).path() + QLatin1Char('/') + operation;
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (name.startsWith(day))
            names.append(name);
    if (names.isEmpty())
        return {};
    return createNodesFromFileList(names, operation);
}

// Rebuilds records from the text of old logs: the number of files is the number of lines holding
// the operation's own phrase. A log with a ".summary" file beside it gets no record.
LogNodes LogManager::createNodesFromFileList(const QStringList &names, const QString &operation)
{
    const QString folder = QFileInfo(mLogDumpPath).path() + QLatin1Char('/') + operation;
    LogNodes nodes;
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path + QStringLiteral(".summary")))
            continue;
        QString operationName = operation;
        qint64 files = 0;
        if (operation == QLatin1String("Backup") || operation == QLatin1String("Restore"))
            files = countLines(path, QStringLiteral("file size:"), Qt::CaseInsensitive);
        else if (operation == QLatin1String("Delete"))
            files = countLines(path, QStringLiteral("Deleted file"), Qt::CaseSensitive);
        else if (operation == QLatin1String("Rename"))
            files = countLines(path, QStringLiteral("Renamed file"), Qt::CaseInsensitive);
        else if (operation == QLatin1String("PutBack"))
            files = countLines(path, QStringLiteral("Moved file"), Qt::CaseInsensitive);
        // The folder does not tell scheduled backups from manual ones, so the mode line in the log
        // decides, which turns type 1 into type 2.
        if (operation == QLatin1String("Backup")
            && countLines(path, QStringLiteral("Mode : Scheduled Backup"), Qt::CaseInsensitive) > 0)
            operationName = QStringLiteral("Schedule");
        // One line with this word is enough, wherever it stands in the log.
        const bool success = countLines(path, QStringLiteral("successfully"), Qt::CaseInsensitive) > 0;
        const QString date = getLogDate(name);
        // A log that handled no files, or whose name does not start with a valid time, gives no
        // record.
        if (files == 0 || date.isNull())
            continue;
        LogNode node;
        node.logfile = path;
        node.optype = getOptypeForOperationName(operationName);
        node.datetime = date;
        node.files = QString::number(files);
        node.status = success ? QStringLiteral("Success") : QStringLiteral("-----");
        // No duration is worked out from the log, so a placeholder is stored.
        node.duration = QStringLiteral("--:--:--");
        node.logname = node.getLogName();
        nodes.append(node);
        // Feeds the limit that createOldLogs checks after each day.
        ++mLogLimit;
    }
    return nodes;
}

// Reads the first 19 characters, the length of the format, and ignores the rest of the name. An
// impossible date such as month 13 gives a null text, which the caller tests for.
QString LogManager::getLogDate(const QString &name)
{
    const QString format = QStringLiteral("MM-dd-yyyy-HH-mm-ss");
    const QDateTime date = QLocale::c().toDateTime(name.left(format.size()), format);
    return date.isValid() ? QLocale::c().toString(date, format) : QString();
}

// Several names share a code, and a name that is not in the table gives "12".
QString LogManager::getOptypeForOperationName(const QString &name)
{
    static const QList<QPair<QString, int>> table{
        {QStringLiteral("Backup"), 1},
        {QStringLiteral("Network drive backup"), 1},
        {QStringLiteral("Schedule"), 2},
        {QStringLiteral("Restore"), 3},
        {QStringLiteral("Delete"), 5},
        {QStringLiteral("Rename"), 6},
        {QStringLiteral("PutBack"), 9},
        {QStringLiteral("Local Backup"), 13},
        {QStringLiteral("Local Restore"), 15},
        {QStringLiteral("Schedule Backup"), 2},
        {QStringLiteral("Scheduled Backup"), 2},
        {QStringLiteral("Schedule Restore"), 11},
        {QStringLiteral("Schedule Local Backup"), 14},
        {QStringLiteral("Local Scheduled Backup"), 14},
        {QStringLiteral("Continuous Data Protection"), 7},
        {QStringLiteral("Archive Cleanup"), 8},
        {QStringLiteral("Local Delete"), 16},
    };
    for (const auto &[entry, code] : table) {
        // Case is ignored for code 15 alone: "local restore" gives "15", but "local backup" finds
        // no entry and gives "12".
        const Qt::CaseSensitivity cs = code == 15 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (entry.compare(name, cs) == 0)
            return QString::number(code);
    }
    return QStringLiteral("12");
}
