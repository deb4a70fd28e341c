#pragma once

#include <QString>

// Buffered writer of the session logs and traces. The process-wide object
// (progressLogger) is the general diagnostic trace of the whole program;
// views that write one operation's session log create their own objects so
// that their buffers do not mix. A null text is "missing", which some
// operations tell apart from the empty text. Safe from any thread.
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

private:
    struct Private;
    Private *d;
};
