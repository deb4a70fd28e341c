#pragma once

#include <QString>

// Buffered writer of the session logs and traces. The process-wide object
// (progressLogger) is the general diagnostic trace of the whole program;
// views that write one operation's session log create their own objects so
// that their buffers do not mix. A null text is "missing", which some
// operations tell apart from the empty text. Safe from any thread: every
// destination file has a buffer of its own under a lock of its own, and what
// is still buffered is written when the object goes (for progressLogger, when
// the process exits).
class HCBackupProgressLogger {
public:
    static HCBackupProgressLogger *progressLogger();

    HCBackupProgressLogger();
    ~HCBackupProgressLogger();
    HCBackupProgressLogger(const HCBackupProgressLogger &) = delete;
    HCBackupProgressLogger &operator=(const HCBackupProgressLogger &) = delete;

    void logDaemonSessionFlush(const QString &text, bool flush);
    void logSyncInteractiveSessionFlush(const QString &text, bool flush);
    void logHalcoveSessionFlush(const QString &text, bool flush);
    void writeSessionLogToFileFlush(const QString &text, const QString &path, bool flush);
    void logInteractiveTraceFlush(const QString &text, bool flush);
    void logAppInterfaceTraceFlush(const QString &text, bool flush);
    void logDaemonTraceFlush(const QString &text, bool flush);
    void postRequestTraceFlush(const QString &text, bool flush);

    void clearLogs(const QString &path);
    void writeUsingMainThread();
    void refreshSessionLogBuffer();
    // Writes every pending buffer to its file.
    void flushAll();

    // A buffer is written once it holds this many UTF-16 units.
    static constexpr qsizetype kFlushThreshold = 51200;
    // The application-interface trace is emptied once it exceeds this size,
    // when this user owns it.
    static constexpr qint64 kMaxTraceFileSize = 512000;

private:
    struct Private;
    Private *d;
};
