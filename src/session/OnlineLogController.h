#pragma once

#include "session/StateUpdater.h"

#include <QMutex>
#include <QString>

// The session record of the remote operation running now (a delete, a
// rename, an archive cleanup...): its start time and status, as the views
// set them, and the session text file its lines go to. One for the process;
// the session upload and the day's record read it when the operation ends.
// It also keeps the account values and the bookkeeping of the last session
// upload, which the upload worker reads and reports to: every member takes
// the one lock.
class OnlineLogController : public StateUpdater {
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
    // Kept for the callers that set it; one file per operation all the same.
    void setSingleSessionFilePerDay(bool value);
    bool isSingleSessionFilePerDay() const;

    // One line ("\r\n" ended) of the current session text file, which the
    // first line of an operation creates in the session folder. Without a
    // folder, or when the file cannot be opened, the line is lost.
    void AppendOperationMessage(const QString &text);

    // --- Account values of the session upload, set before each upload ---
    void SetUserName(const QString &value);
    QString UserName() const;
    // The utility's encoded form for storage-service accounts, else clear.
    void SetPassword(const QString &value);
    QString Password() const;
    void SetServerIP(const QString &value);
    QString ServerIP() const;
    // The whole port option ("--port=...").
    void SetPort(const QString &value);
    QString Port() const;
    void SetExecuterPath(const QString &value);
    QString executerPath() const;
    void SetZarnUser(bool value);
    bool isZarnUser() const;
    void SetDefaultKeyFlag(bool value);
    bool isDefaultKey() const;
    // The key as the utility wants it.
    void SetPrivateKeyPath(const QString &value);
    QString privateKeyPath() const;

    // --- Bookkeeping of the last upload staged ---
    void SetTempSessionFilelocation(const QString &folder);
    QString TempSessionFilelocation() const;
    void SetBackupFileLocation(const QString &path);
    QString BackupFileLocation() const;
    void SetServerPath(const QString &path);
    QString ServerPath() const;
    void setCounter(qint64 value);
    qint64 counter() const;
    // 1 while an upload runs and after one that worked, 0 after a failure.
    qint64 state() const;

    // The type code of an operation for the backup summary ("Backup" is 1);
    // 0 for a name without one. Not the day records' table: the service
    // knows other names.
    static int getOperationType(const QString &name);

    // Stores the state; 1 also removes the temporary upload folder.
    void OperationState(qint64 state) override;
    // The same for one upload's own temporary folder.
    void OperationStateForFolder(qint64 state, const QString &tempFolder);

private:
    OnlineLogController() = default;

    mutable QMutex mLock;
    QString mOperationStartTime;
    QString mOperationStatus;
    QString mSessionPath;
    QString mOperationSessionFile;
    bool mIsSingleSessionFilePerDay = false;
    QString mUserName;
    QString mPassword;
    QString mServerIP;
    QString mPort;
    QString mExecuterPath;
    bool mIsZarnuser = false;
    bool mIsDefaultKey = false;
    QString mPrivateKeyPath;
    QString mTempSessionFilelocation;
    QString mBackupFileLocation;
    QString mServerPath;
    qint64 mCounter = 0;
    qint64 mState = 0;
};
