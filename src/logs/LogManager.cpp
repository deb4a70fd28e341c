#include "logs/LogManager.h"

#include "logs/LogParseOperation.h"

#include "foundation/config/ApplicationFile.h"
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

namespace {

const QString kDayFormat = QStringLiteral("MM-dd-yyyy");

QByteArray readFile(const QString &path, bool *ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

QString canonicalFolder(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

// Lines holding the pattern; a file that cannot be read has none.
qint64 countLines(const QString &path, const QString &pattern, Qt::CaseSensitivity cs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 count = 0;
    while (!file.atEnd()) {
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
    mQueue.setMaxThreadCount(1);
}

LogManager::~LogManager()
{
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
    for (QDateTime day = start; day < end; day = day.addDays(1))
        parseXmlFile(QLocale::c().toString(day.date(), kDayFormat));
}

void LogManager::fetchAllLogs()
{
    const QStringList names = QDir(mLogDumpPath).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    const QSet<QString> listed(names.begin(), names.end());
    QSet<QString> requested;
    for (const QString &name : names) {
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
        if (requested.contains(day))
            continue;
        requested.insert(day);
        parseXmlFile(day);
    }
}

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
        if (key != todayKey && mCache.contains(key)) {
            mIsParsed = false;
            if (mMaster)
                mMaster->xmlParsed(mCache.value(key));
            continue;
        }
        mIsParsed = true;
        startParse(path);
    }
}

void LogManager::startParse(const QString &path)
{
    const QByteArray bytes = readFile(path);
    const auto cancelled = mCancelled;
    ++mPending;
    mQueue.start([this, bytes, cancelled] {
        std::optional<LogNodes> nodes = LogParseOperation(bytes).parse();
        if (cancelled->load()) {
            --mPending;
            return;
        }
        // The store outlives this task (its destructor waits); a delivery
        // still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, nodes = std::move(nodes)] {
                --mPending;
                if (mMaster)
                    mMaster->xmlParsed(nodes);
            },
            Qt::QueuedConnection);
    });
}

void LogManager::addToLogCache(const QString &key, const LogNodes &nodes)
{
    // Cached whatever the last request was: with several parses queued the
    // flag describes only the last one.
    if (!key.isEmpty())
        mCache.insert(key, nodes);
}

bool LogManager::isInsideLogFolders(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QStringList roots{
        canonicalFolder(SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath)),
        canonicalFolder(SessionValues::keyPath(QStringLiteral("LogsDumpOldPath"))),
        canonicalFolder(QFileInfo(mLogDumpPath).path()),
    };
    for (const QString &root : roots)
        if (!root.isEmpty() && canonical.startsWith(root))
            return true;
    return false;
}

void LogManager::removeLogFile(const QString &path) const
{
    if (!QFileInfo::exists(path))
        return;
    if (!isInsideLogFolders(path)) {
        SessionValues::trace(QStringLiteral("Log file kept: it lies outside the log folders: %1").arg(path));
        return;
    }
    QFile::remove(path);
}

void LogManager::deleteNode(const LogNode &node, const QString &key)
{
    if (!TextFormat::isPlainPathComponent(key)) {
        SessionValues::trace(QStringLiteral("Log record not deleted: its day is not one plain name"));
        return;
    }
    // The day file on disk is the truth: the writer may have added records
    // since the day was cached, and an uncached day is read here.
    const QString dayFile = mLogDumpPath + QLatin1Char('/') + key + QStringLiteral(".xml");
    bool read = false;
    const QByteArray bytes = readFile(dayFile, &read);
    std::optional<LogNodes> records = read ? LogParseOperation(bytes).parse() : std::nullopt;
    if (!records) {
        if (!mCache.contains(key)) {
            SessionValues::trace(QStringLiteral("Log record not deleted: its day file cannot be read: %1").arg(dayFile));
            return;
        }
        records = mCache.value(key);
    }

    for (const char *suffix : {".sync-up", ".sync-down", ".delete", ".rename"})
        removeLogFile(node.logfile + QLatin1String(suffix));
    removeLogFile(node.logfile);
    removeLogFile(node.logfile + QStringLiteral(".summary"));
    removeLogFile(node.logfile + QStringLiteral("_info"));

    const QString nodeKey = node.key();
    for (qsizetype i = 0; i < records->size(); ++i) {
        if (records->at(i).key() == nodeKey) {
            records->removeAt(i);
            break;
        }
    }
    if (!records->isEmpty()) {
        mCache.insert(key, *records);
        writeToXMLFile(key, *records);
    } else {
        mCache.remove(key);
        QFile::remove(dayFile);
    }
    if (mMaster)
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
    return QSettings().value(QStringLiteral("onlyonce"), 0).toInt() == 0
           && QDir(mLogDumpPath).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty();
}

void LogManager::createOldLogs()
{
    if (mOldLogsThread)
        return;
    QSettings settings;
    settings.setValue(QStringLiteral("onlyonce"), 1);
    settings.sync();
    mOldLogsThread = QThread::create([this] {
        const QDateTime limit = QDate::currentDate().addDays(-30).startOfDay();
        for (QDateTime date = QDateTime::currentDateTime(); limit < date; date = date.addSecs(-86400)) {
            if (mCancelled->load())
                return;
            generateLogsforDate(QLocale::c().toString(date.date(), kDayFormat));
            if (mLogLimit.load() > 50)
                return;
        }
    });
    mOldLogsThread->start();
}

bool LogManager::waitForOldLogs(int milliseconds)
{
    return !mOldLogsThread || mOldLogsThread->wait(QDeadlineTimer(milliseconds));
}

void LogManager::generateLogsforDate(const QString &day)
{
    const LogNodes nodes = createNodesForDate(day);
    if (!nodes.isEmpty())
        writeToXMLFile(nodes.first().logname, nodes);
}

LogNodes LogManager::createNodesForDate(const QString &day)
{
    LogNodes nodes;
    for (const char *operation : {"Backup", "Restore", "Delete", "Rename", "PutBack"})
        nodes += getNodesForOperation(QLatin1String(operation), day);
    return nodes;
}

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
        if (operation == QLatin1String("Backup")
            && countLines(path, QStringLiteral("Mode : Scheduled Backup"), Qt::CaseInsensitive) > 0)
            operationName = QStringLiteral("Schedule");
        const bool success = countLines(path, QStringLiteral("successfully"), Qt::CaseInsensitive) > 0;
        const QString date = getLogDate(name);
        if (files == 0 || date.isNull())
            continue;
        LogNode node;
        node.logfile = path;
        node.optype = getOptypeForOperationName(operationName);
        node.datetime = date;
        node.files = QString::number(files);
        node.status = success ? QStringLiteral("Success") : QStringLiteral("-----");
        node.duration = QStringLiteral("--:--:--");
        node.logname = node.getLogName();
        nodes.append(node);
        ++mLogLimit;
    }
    return nodes;
}

QString LogManager::getLogDate(const QString &name)
{
    const QString format = QStringLiteral("MM-dd-yyyy-HH-mm-ss");
    const QDateTime date = QLocale::c().toDateTime(name.left(format.size()), format);
    return date.isValid() ? QLocale::c().toString(date, format) : QString();
}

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
        const Qt::CaseSensitivity cs = code == 15 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (entry.compare(name, cs) == 0)
            return QString::number(code);
    }
    return QStringLiteral("12");
}
