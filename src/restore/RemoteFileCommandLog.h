#pragma once

#include "foundation/log/HCBackupProgressLogger.h"

#include <QString>
#include <QStringList>

class Session;

// The bookkeeping every command on backed-up files shares: deleting, renaming,
// putting back, emptying the trash, deleting search results. One object per
// run of a command:
//
//   RemoteFileCommandLog log(RemoteFileCommandLog::deletion());
//   log.openSessionLog();      // "<session logs>/Delete/<start time>", folder made when missing
//   log.writeHeader(...);      // the session log's opening lines (their own buffer)
//   log.startRecord();         // the session record: start time, "Success", a new session text file
//   log.write(...); log.message(...);
//   log.markFailure();         // an item or the whole run failed: the run ends "Failure"
//   log.end(session, opType, fileCount);
//
// or, for a run that failed as a whole or was cancelled, log.fail(...) and
// log.endCancelled(...).
//
// end() is the close of every run: the session log's end lines (the
// command's success lines only when nothing failed), the session record's
// success line, the session upload {"opType"}, the day's record and
// "LogReports" {"operationType", "operationStatus"}. A run with a failed
// item ends "Failure" everywhere, never with the success lines. The texts
// that differ between commands are data (Command); the parts of end() are
// public for the commands whose endings leave steps out.
class RemoteFileCommandLog {
public:
    enum class Status { Success, Failure, Cancelled };

    struct Command {
        // Subfolder of the session-log folder: "Delete", "Rename", "PutBack".
        QString folder;
        // "operationType" of the "LogReports" message.
        QString reportType;
        // The end-time line, %1 the session time.
        QString endTimeLine;
        // Session-log lines after the end-time line when the run succeeded.
        QStringList successLines;
        // The session record's last line when the run succeeded (none when empty).
        QString successMessage;
        // The session-log text of a run that failed with an error, %1 the error.
        QString failureReason;
        // The session upload also follows a failed run.
        bool uploadOnFailure = true;
        // "opType" of the session upload when it differs from the day record's.
        QString uploadType;
    };
    static Command deletion();
    static Command rename();
    // The trash's commands.
    static Command putBack();
    static Command trashDeletion();
    static Command emptyTrash();

    explicit RemoteFileCommandLog(Command command);
    RemoteFileCommandLog(const RemoteFileCommandLog &) = delete;
    RemoteFileCommandLog &operator=(const RemoteFileCommandLog &) = delete;

    const Command &command() const { return mCommand; }

    // Names a new session log by the time now, in the command's folder of
    // the session-log folder, which is made when missing. Returns its path.
    QString openSessionLog();
    QString sessionFilePath() const { return mSessionFile; }

    // The header's lines and the body's lines have buffers of their own.
    void writeHeader(const QString &text, bool flush);
    // The usual header: the application and its version, the operation
    // line, the user, the start time, then the content.
    void writeStandardHeader(const QString &operationLine, const QString &content);
    void write(const QString &text, bool flush);
    // Writes what is buffered.
    void flush();

    // The session record of the run: start time now, status "Success"
    // (unless the run has failed already), a new session text file in
    // "<root user folder>/SessionUpload/Int".
    void startRecord();
    // One line of the session record.
    static void message(const QString &text);
    // The session record's start time.
    static QString startTime();

    // The run ends "Failure" (the session record says so at once).
    void markFailure();
    // A later success of the whole run (a rename) clears it.
    void markSuccess();
    // The run's status, told to the session record at once.
    void setStatus(Status status);
    Status status() const { return mStatus; }
    static QString statusText(Status status);

    // --- end() and its parts, in end()'s order
    // The end-time line, then the success lines when nothing failed.
    void writeEnd();
    static void upload(Session *session, const QString &opType);
    // The day's record: counts, this session log, the time since the
    // record started; as a request it carries the count alone ("FileCount").
    // As Dashes, the counts show as "-".
    enum class RecordForm { Counts, Request, Dashes };
    void recordDay(Session *session, const QString &opType, qint64 fileCount,
                   RecordForm form = RecordForm::Counts) const;
    void report(Session *session) const;
    void end(Session *session, const QString &opType, qint64 fileCount, RecordForm form = RecordForm::Counts);

    // How a run ends: the day record's operation and count, and whether the
    // session upload follows.
    struct Ending {
        QString opType;
        qint64 fileCount = 0;
        RecordForm form = RecordForm::Counts;
        bool upload = true;
    };
    void end(Session *session, const Ending &ending);
    // A run that failed as a whole: the error in the session record, the
    // command's reason ("Unexpected error" for an unauthorized user) and the
    // end time in the session log, status "Failure" everywhere.
    void fail(Session *session, const Ending &ending, const QString &error);
    // A cancelled run: the end time, the day's record "Cancelled"; no upload
    // and no log report.
    void endCancelled(Session *session, const Ending &ending);
    // The error's session-log text.
    QString failureText(const QString &error) const;
    // Time from the session record's start until now, "HH:MM:SS".
    static QString durationSinceStart();

private:
    Command mCommand;
    QString mSessionFile;
    Status mStatus = Status::Success;
    HCBackupProgressLogger mHeaderLogger;
    HCBackupProgressLogger mLogger;
};
