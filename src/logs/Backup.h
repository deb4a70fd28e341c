#pragma once

#include "storage/utility/OVCommandDelegate.h"

#include <QMutex>
#include <QString>
#include <QStringList>

class OVCommandExcecuter;
class StateUpdater;

// Uploads the files a list names to a server folder through the transfer
// utility and says whether it worked. The session upload, and the thumbnail
// and metadata uploaders with other flags, each run one of these on a worker
// thread: BackupData blocks until the utility ends, stopProcess may come
// from any thread. The password and the key travel in the runner's private
// argument file, a legacy account's password in the child's environment;
// neither is ever in the argument vector.
class Backup : public OVCommandDelegate {
public:
    // Everything one command line depends on.
    struct CommandLine {
        bool isZarnUser = true;
        bool isLocalBackup = false;
        bool isDefaultKey = true;
        bool isUseSSL = false;
        bool uploadLog = true;
        bool thumbnail = false;
        bool updateIMD = false;
        bool timeMachine = false;
        QString userName;
        QString serverIP;
        QString serverPath;
        QString proxyArgument;
        QString listFile;
        QString outFile;
        QString errorFile;
        QString password;
        QString privateKey;
        // The whole port option.
        QString port;
        QString baseFolder;
        // The legacy utility's own error log.
        QString errorLogFile;
        QString nonSSLPort;
    };
    // The argument vector for the account and destination, then the
    // options the flags take out.
    static QStringList argumentList(const CommandLine &line);

    Backup(const QString &executable, const QString &userName, const QString &password, const QString &port,
           const QString &serverIP, const QString &errorFiles, const QString &backupSetPath, const QString &serverPath,
           bool isSSL, bool isZarnUser, bool isDefaultKey, const QString &privateKey, bool isLocalBackup);
    ~Backup() override;

    Backup(const Backup &) = delete;
    Backup &operator=(const Backup &) = delete;

    void setUploadLogFlag(bool value) { uploadFlag = value; }
    bool shouldUplaodLog() const { return uploadFlag; }
    void setThumbnailUploadFlag(bool value) { mIsThumbnail = value; }
    bool isThumbnailBackup() const { return mIsThumbnail; }
    void setshouldUpdateIMD(bool value) { mIsIMDUpload = value; }
    bool shouldUpdateIMD() const { return mIsIMDUpload; }
    void setTimeMachineBackup(bool value) { mShouldTimeMachineBackup = value; }
    bool shouldTimeMachineBackup() const { return mShouldTimeMachineBackup; }
    void setMIsLocalBackup(bool value) { mIsLocalDestination = value; }
    bool mIsLocalBackup() const { return mIsLocalDestination; }

    // Not owned.
    void SetDelegate(StateUpdater *delegate) { mDelegate = delegate; }

    // Uploads the files the list names (paths relative to the base folder)
    // to the server folder given at construction; 0 when the utility ended
    // well, -1 on any failure: a run already under way, a refused or failed
    // launch, a crash or a stop, a non-zero exit, error text in its error
    // file. Blocks until the utility ends.
    int BackupData(const QString &listFile, const QString &serverPath);
    void stopProcess();

    QString errorFilePath() override { return mErrorFilePath; }
    QString outFilePath() override { return mOutFilePath; }
    // For a runner that reports its end: the delegate hears 1 when the error
    // log is empty or unreadable, else 0.
    void onTaskCompletion();

    // The lines joined by "\n" in the first free "Backup_<n>" of the base
    // folder; its path, or a null text when nothing could be written (or a
    // line is not one line).
    QString ListInFile(const QStringList &lines) const;
    bool ParseServerListing(const QString &listing) const;

    QString Port() const { return mPort; }
    void SetPort(const QString &value) { mPort = value; }
    QString ServerIP() const { return mServerIP; }
    void SetServerIP(const QString &value) { mServerIP = value; }
    QString UserName() const { return mUserName; }
    void SetUserName(const QString &value) { mUserName = value; }
    QString Password() const { return mPassword; }
    void SetPassword(const QString &value) { mPassword = value; }
    QString BackupSetPath() const { return mBackupSetPath; }
    void SetBackupSetPath(const QString &value) { mBackupSetPath = value; }
    QString ErrorFiles() const { return mErrorFiles; }
    void SetErrorFiles(const QString &value) { mErrorFiles = value; }
    QString HalcoveExecutorPath() const { return mHalcoveExecutorPath; }
    void SetHalcoveExecutorPath(const QString &value) { mHalcoveExecutorPath = value; }
    bool IsUseSSL() const { return mIsUseSSL; }
    void SetIsUseSSL(bool value) { mIsUseSSL = value; }
    QString ServerPath() const { return mServerPath; }
    void SetServerPath(const QString &value) { mServerPath = value; }
    void SetZarnUser(bool value) { mIsZarnuser = value; }
    void SetDefaultKeyFlag(bool value) { mIsDefaultKey = value; }
    void SetPrivateKeyPath(const QString &value);
    QString proxyFilePath() const { return mProxyFilePath; }
    void setProxyFilePath(const QString &value) { mProxyFilePath = value; }
    void setOutFilePath(const QString &value) { mOutFilePath = value; }
    void setErrorFilePath(const QString &value) { mErrorFilePath = value; }

private:
    int RunOVZARNCommand(const QStringList &arguments);

    QString mPort;
    QString mServerIP;
    QString mUserName;
    QString mPassword;
    QString mBackupSetPath;
    QString mErrorFiles;
    QString mHalcoveExecutorPath;
    QString mOutFilePath;
    QString mErrorFilePath;
    QString mServerPath;
    QString mProxyFilePath;
    bool mIsUseSSL = false;
    bool mIsZarnuser = true;
    bool mIsDefaultKey = true;
    QString mPrivateKeyPath;
    bool uploadFlag = true;
    bool mIsThumbnail = false;
    bool mIsIMDUpload = false;
    bool mShouldTimeMachineBackup = false;
    bool mIsLocalDestination = false;
    StateUpdater *mDelegate = nullptr;
    // The runner of the run under way; stopProcess reaches it from another
    // thread under the lock.
    mutable QMutex mRunLock;
    OVCommandExcecuter *cmExec = nullptr;
};
