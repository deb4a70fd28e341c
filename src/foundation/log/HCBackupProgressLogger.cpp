#include "foundation/log/HCBackupProgressLogger.h"

#include "foundation/log/SharedFileRefusals.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCLogger.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/LogLines.h"
#include "foundation/core/TextFormat.h"
#include "foundation/core/writeToFile.h"
#include "platform/SharedFiles.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <cstdlib>

#include <sys/stat.h>

namespace {

QString keyPath(const char *key)
{
    return HCLocalizedString(QString::fromLatin1(key));
}

QString standardizedKeyPath(const char *key)
{
    return TextFormat::standardizedPath(keyPath(key));
}

// One buffer for one destination file. The path is remembered with the text
// so that a buffer written at exit needs no configuration lookup, and a
// changed path first sends the old lines where they belong.
class Channel {
public:
    // Appends the line (unless it is null) and, when asked to test, writes
    // the buffer once it is due. `whileLocked` runs after that, still under
    // the lock.
    void add(const QString &path, const QString &line, bool test, bool flush,
             const std::function<void()> &whileLocked = {})
    {
        QMutexLocker locker(&mLock);
        if (path != mPath) {
            writeLocked();
            mPath = path;
        }
        if (!line.isEmpty())
            mBuffer += line;
        if (test && (flush || mBuffer.size() >= HCBackupProgressLogger::kFlushThreshold))
            writeLocked();
        if (whileLocked)
            whileLocked();
    }

    void writeNow(const QString &path)
    {
        QMutexLocker locker(&mLock);
        if (path != mPath) {
            writeLocked();
            mPath = path;
        }
        writeLocked();
    }

    void flush()
    {
        QMutexLocker locker(&mLock);
        writeLocked();
    }

private:
    void writeLocked()
    {
        if (!mBuffer.isEmpty())
            writeToFile(mPath, mBuffer);
        mBuffer.clear();
    }

    QMutex mLock;
    QString mPath;
    QString mBuffer;
};

void exitFlush()
{
    HCBackupProgressLogger::progressLogger()->flushAll();
}

} // namespace

struct HCBackupProgressLogger::Private {
    Channel interactiveTrace;
    Channel daemonTrace;
    Channel appInterfaceTrace;
    Channel postRequestTrace;
    Channel daemonSession;
    Channel syncInteractiveSession;
    Channel halcoveSession;

    // The operation session buffers, one per file.
    QMutex sessionLock;
    QHash<QString, QString> sessionBuffers;
};

HCBackupProgressLogger *HCBackupProgressLogger::progressLogger()
{
    // Never deleted: lines may still be logged while other statics go away.
    static HCBackupProgressLogger *const logger = [] {
        auto *created = new HCBackupProgressLogger;
        std::atexit(exitFlush);
        SharedFileRefusals::install();
        return created;
    }();
    return logger;
}

HCBackupProgressLogger::HCBackupProgressLogger()
    : d(new Private)
{
}

HCBackupProgressLogger::~HCBackupProgressLogger()
{
    flushAll();
    delete d;
}

void HCBackupProgressLogger::logDaemonSessionFlush(const QString &text, bool flush)
{
    const QString line = text.isNull() ? QString() : LogLines::bufferedSessionLine(text, LogLines::now());
    d->daemonSession.add(keyPath("ScheduledBackupLog"), line, true, flush);
}

void HCBackupProgressLogger::logSyncInteractiveSessionFlush(const QString &text, bool flush)
{
    const QString line = text.isNull() ? QString() : LogLines::bufferedSessionLine(text, LogLines::now());
    d->syncInteractiveSession.add(standardizedKeyPath("SyncInteractiveSessionLog"), line, true, flush);
}

void HCBackupProgressLogger::logHalcoveSessionFlush(const QString &text, bool flush)
{
    const QString line = text.isNull() ? QString() : LogLines::bufferedSessionLine(text, LogLines::now());
    d->halcoveSession.add(keyPath("InteractiveSessionLog"), line, true, flush);
}

void HCBackupProgressLogger::writeSessionLogToFileFlush(const QString &text, const QString &path, bool flush)
{
    QMutexLocker locker(&d->sessionLock);
    QString &buffer = d->sessionBuffers[path];
    if (!text.isNull())
        buffer += text + QStringLiteral(" \n");
    if (text.isNull() || flush || buffer.size() >= kFlushThreshold) {
        writeToFile(path, buffer);
        d->sessionBuffers.remove(path);
    }
}

void HCBackupProgressLogger::logInteractiveTraceFlush(const QString &text, bool flush)
{
    if (text.isNull())
        return;
    // Here even the empty text makes a line.
    d->interactiveTrace.add(standardizedKeyPath("InteractiveTraceFilePath"),
                            LogLines::bufferedTraceLine(text, LogLines::now()), true, flush);
}

void HCBackupProgressLogger::logAppInterfaceTraceFlush(const QString &text, bool flush)
{
    const QString path = standardizedKeyPath("AppInterfaceTraceFilePath");
    // A text of blanks alone would leave a line that says nothing.
    const QString line = text.trimmed().isEmpty() ? QString() : LogLines::bufferedTraceLine(text, LogLines::now());
    d->appInterfaceTrace.add(path, line, !text.isNull(), flush, [this, &path] { clearLogs(path); });
}

void HCBackupProgressLogger::logDaemonTraceFlush(const QString &text, bool flush)
{
    const QString line = text.isEmpty() ? QString() : LogLines::bufferedTraceLine(text, LogLines::now());
    d->daemonTrace.add(keyPath("DaemonTraceFilePath"), line, !text.isNull(), flush);
}

void HCBackupProgressLogger::postRequestTraceFlush(const QString &text, bool flush)
{
    QString line;
    if (!text.isEmpty()) {
        line = LogLines::bufferedTraceLine(text, LogLines::now());
        const QString mapped = HCLogger::mappedUserName();
        if (!mapped.isEmpty())
            line.replace(mapped, HCLogger::actualUserName(), Qt::CaseInsensitive);
        line.replace(QStringLiteral("::halcove"), QStringLiteral("::") + keyPath("ApplicationName").toLower(),
                     Qt::CaseInsensitive);
    }
    d->postRequestTrace.add(keyPath("PostRequestTraceFilePath"), line, !text.isNull(), flush);
}

void HCBackupProgressLogger::clearLogs(const QString &path)
{
    // The size first: it is one attribute read, the setting a file parse.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || info.st_size <= kMaxTraceFileSize
        || HCUtility::shouldRetainLogs())
        return;
    // Only this user's own trace: another writer's keeps its history.
    platform::SharedFiles::emptyOwnTrace(path, kMaxTraceFileSize);
}

void HCBackupProgressLogger::writeUsingMainThread()
{
    // The buffer is emptied once written, so that the next flush does not
    // write the same lines again.
    d->daemonTrace.writeNow(keyPath("DaemonTraceFilePath"));
}

void HCBackupProgressLogger::refreshSessionLogBuffer()
{
    QMutexLocker locker(&d->sessionLock);
    d->sessionBuffers.clear();
}

void HCBackupProgressLogger::flushAll()
{
    for (Channel *channel : {&d->interactiveTrace, &d->daemonTrace, &d->appInterfaceTrace, &d->postRequestTrace,
                             &d->daemonSession, &d->syncInteractiveSession, &d->halcoveSession})
        channel->flush();
    QMutexLocker locker(&d->sessionLock);
    for (auto it = d->sessionBuffers.cbegin(); it != d->sessionBuffers.cend(); ++it)
        writeToFile(it.key(), it.value());
    d->sessionBuffers.clear();
}
