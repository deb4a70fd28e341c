#pragma once

#include <QString>
#include <QStringList>

class Session;

// The session log of one remote file command of a trash view (Empty Trash
// here): a session-log file named by its start time in a per-operation folder
// of the session-log folder, the session recorded when it ends, and, unless it
// was cancelled, the upload and the daemon's log report with its status. The
// status is given by the caller: a delete that reported item errors ends
// "Failure".
class TrashCommandLog {
public:
    explicit TrashCommandLog(Session *session) : mSession(session) {}
    virtual ~TrashCommandLog() = default;

    // Starts a session: "<folder>/<MM-dd-yyyy-HH-mm-ss>" with the header (the
    // application and its version, the operation line, the user, the start
    // time, the content). Answers the file's path.
    virtual QString begin(const QString &folder, const QString &operationLine, const QString &content);
    virtual void append(const QString &line);
    // Ends it: the closing lines, then the record; report adds the upload
    // ({"opType": uploadType}) and the log report of operationType.
    virtual void end(const QString &operationType, const QString &uploadType, const QString &status,
                     const QStringList &closing, bool report);

    QString filePath() const { return mFilePath; }
    QString startTime() const { return mStartTime; }

private:
    Session *mSession;
    QString mFilePath;
    QString mStartTime;
};
