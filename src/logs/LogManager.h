#pragma once

#include "logs/LogNode.h"
#include "logs/LogParseOperation.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

class QThread;

// What receives the store's results, on the main thread.
class LogStoreMaster {
public:
    virtual ~LogStoreMaster() = default;
    // Records of a day file, in file order. A large file comes in pieces of
    // at most LogManager::kPieceRecords, the last piece first, so that a
    // master that puts each piece in reverse order has the whole file in
    // reverse order.
    virtual void xmlParsed(LogNodes nodes) = 0;
    // A day file (its key) that gave no records: over the size limit,
    // unreadable or not well formed. The store has traced why.
    virtual void dayFileNotRead(const QString &key) = 0;
    virtual void postLogRecordDeleted() = 0;
};

// The store of day files: finds the files of a period, reads and parses them
// one at a time on a worker thread and hands their records over in pieces,
// keeps the days by key, deletes records with their log files and builds day
// files once from the older per-operation session logs. Requests, deletions
// and the cache belong to the main thread. A day file over the configured
// size limit ("LogDayFileSizeLimit", bytes) is never read.
class LogManager : public QObject {
    Q_OBJECT
public:
    enum class Folder {
        // "LogsDumpPath": the folder the session-logs writer fills.
        Current,
        // "LogsDumpOldPath": archived logs.
        Old,
    };

    // A piece small enough for the main thread to take in at once.
    static constexpr qsizetype kPieceRecords = 1000;
    static constexpr qint64 kDefaultDayFileLimit = 64 * 1024 * 1024;

    explicit LogManager(LogStoreMaster *master, Folder folder = Folder::Current, QObject *parent = nullptr);
    // Cancels the queued parses and waits for the running one and the
    // old-logs builder.
    ~LogManager() override;

    QString logDumpPath() const { return mLogDumpPath; }

    // Each calendar day from start while the day is earlier than end, the
    // newest first.
    void fetchLogsFrom(const QDateTime &start, const QDateTime &end);
    // Every day that has a day file in the folder, each day once, the
    // newest first.
    void fetchAllLogs();
    // The day's "_cdp", "_sync" and plain files: today's are parsed on every
    // request, other days once per cache.
    void parseXmlFile(const QString &day);
    void addToLogCache(const QString &key, const LogNodes &nodes);
    // Deletes the record's log files (only inside the log folders) and its
    // entry in the day file of key; the last record takes the day file away.
    void deleteNode(const LogNode &node, const QString &key);
    // The same for several records of one day: the day file is read and
    // written once.
    void deleteNodes(const LogNodes &nodes, const QString &key);
    // The configured size limit of a day file, in bytes.
    static qint64 dayFileLimit();

    static QString getXMLfromNodes(const LogNodes &nodes);
    // Writes the day file of key atomically; nothing for no records.
    bool writeToXMLFile(const QString &key, const LogNodes &nodes) const;

    // The old-logs builder on its own thread; marks "onlyonce" at its start.
    void createOldLogs();
    // Whether the viewer should start the builder: not done before for this
    // user and no day file yet.
    bool shouldCreateOldLogs() const;
    // Waits for a running builder; false when it is still running.
    bool waitForOldLogs(int milliseconds);
    void generateLogsforDate(const QString &day);
    LogNodes createNodesForDate(const QString &day);
    LogNodes getNodesForOperation(const QString &operation, const QString &day);
    LogNodes createNodesFromFileList(const QStringList &names, const QString &operation);
    // "MM-dd-yyyy-HH-mm-ss" from the start of a session log's name; null when
    // the name does not begin with such a date.
    static QString getLogDate(const QString &name);
    static QString getOptypeForOperationName(const QString &name);

    QHash<QString, LogNodes> mLogData() const { return mCache; }
    void setMLogData(const QHash<QString, LogNodes> &data) { mCache = data; }
    QString currentLog() const { return mCurrentLog; }
    void setCurrentLog(const QString &log) { mCurrentLog = log; }
    bool isParsed() const { return mIsParsed; }
    void setIsParsed(bool parsed) { mIsParsed = parsed; }
    qint64 logLimit() const { return mLogLimit.load(); }
    // Parses queued or running.
    int pendingParses() const { return mPending.load(); }

    // Whether a path lies inside the folders whose files the store may delete.
    bool isInsideLogFolders(const QString &path) const;

private:
    void startParse(const QString &path, const QString &key);
    // On the main thread: one piece of a parsed day; the last also caches
    // the day and ends the parse.
    void deliverPiece(LogNodes piece, const QString &key, const std::optional<LogNodes> &wholeDay);
    void deliverFailure(const LogParseOperation::DayFile &read, const QString &path, const QString &key, qint64 limit);
    void removeLogFile(const QString &path, const QStringList &roots) const;
    QStringList logFolderRoots() const;

    QString mLogDumpPath;
    QThreadPool mQueue;
    LogStoreMaster *mMaster;
    QString mCurrentLog;
    bool mIsParsed = false;
    std::atomic<qint64> mLogLimit{0};
    QHash<QString, LogNodes> mCache;
    std::shared_ptr<std::atomic_bool> mCancelled = std::make_shared<std::atomic_bool>(false);
    std::atomic<int> mPending{0};
    QThread *mOldLogsThread = nullptr;
};
