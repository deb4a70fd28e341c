#pragma once

#include <QMutex>
#include <QString>

// The session record of the remote operation running now (a delete, a
// rename, an archive cleanup...): its start time and status, as the views
// set them, and the session text file its lines go to. One for the process;
// the session upload and the day's record read it when the operation ends.
class OnlineLogController {
public:
    static OnlineLogController *SharedOnlineLogController();

    // "MM-dd-yyyy HH:mm:ss", as the caller gives it.
    void setOperationStartTime(const QString &time);
    QString operationStartTime() const;
    // "InProgress", "Success", "Failure", "Cancelled", or a failed path's line.
    void setOperationStatus(const QString &status);
    QString operationStatus() const;
    // The folder new session text files are made in.
    void SetSessionPath(const QString &folder);
    QString SessionPath() const;
    // The current session text file; an empty one makes the next message
    // start a new file.
    void SetOperationSessionFile(const QString &path);
    QString OperationSessionFile() const;

    // One line ("\r\n" ended) of the current session text file, which the
    // first line of an operation creates in the session folder. Without a
    // folder, or when the file cannot be opened, the line is lost.
    void AppendOperationMessage(const QString &text);

private:
    OnlineLogController() = default;

    mutable QMutex mLock;
    QString mOperationStartTime;
    QString mOperationStatus;
    QString mSessionPath;
    QString mOperationSessionFile;
};
