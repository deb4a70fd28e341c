#pragma once

#include "engines/EngineControlFiles.h"
#include "engines/OVRCommandLine.h"

#include <QProcessEnvironment>
#include <QString>

class OVRBackupRestoreHandlerProtocol;

// The backup and restore engine of legacy accounts: up to two runs of the
// rsync-flavoured utility, talked to only through the files of one working
// folder. This part holds its configuration and control files.
class OVRBackupManager {
public:
    OVRBackupManager() = default;

    void setDelegate(OVRBackupRestoreHandlerProtocol *delegate) { mDelegate = delegate; }
    void setApplicationSupportFolder(const QString &path) { mApplicationSupportFolderPath = path; }
    void setRestore(bool restore) { isRestore = restore; }
    bool restore() const { return isRestore; }
    void setExecutorPath(const QString &path) { mHalcoveExecutorPath = path; }
    QString executorPath() const { return mHalcoveExecutorPath; }
    void setDestinationPath(const QString &path) { mDestinationPath = path; }
    QString DestinationPath() const { return mDestinationPath; }
    QString multipleMacFolderNameFromFile() const { return mDestinationPath; }
    void setBackupSourceFolder(const QString &path) { mBackupSourceFolder = path; }
    QString backupSourceFolder() const { return mBackupSourceFolder; }
    QString syncFolderPath() const { return mBackupSourceFolder; }
    void setSSL(bool ssl) { mIsSSL = ssl; }
    bool isSSL() const { return mIsSSL; }

    // Working folder and control files.
    void createTempFilePaths();
    void deleteTempFilePaths();
    // The working folder outlives a run until deleteTempFilePaths.
    void removeTempFilePaths() {}
    void setCancel(bool cancel);
    void startRSyncOperation();
    // Writes the stop value; the run stops its engines.
    void stopRSyncOperation();
    const EngineControlFiles &controlFiles() const { return mFiles; }

    // Throttle, as the storage engine keeps it.
    QString getCurrentBandwidthThrottleValeKey() const;
    QString getBandwidthThrottleVale() const;
    void setBandwidthThrottleValue(const QString &value);
    QString bandWidthThrottleValue() const;
    void setBandwidthThrottle();
    void initBandwidthThrottle();
    // Paused: the throttle file holds "-1" and the value before it is kept
    // for the resume. The utility's processes are not suspended.
    void pause(bool paused);
    bool isPaused() const { return mPauseState; }
    QString rememberedThrottleValue() const { return mPreviousThrottleValue; }

    void writeFile(const QString &fileName, const QString &contents);
    void setSourceFileContents(const QString &listPath, int engine);
    // The remote folder the engine's restore list names: "/" for a
    // storage-service account (its lines become whole paths), else the
    // list's first line; "" when the list is missing.
    QString setRestoreSourceFileContents(const QString &listPath, int engine, bool zarnUser);

    // The remote folder of the engine's current restore list.
    void setParentFolder(int engine, const QString &folder)
    {
        (engine == 1 ? mParentFolderPathEngineOne : mParentFolderPathEngineTwo) = folder;
    }
    QString parentFolder(int engine) const
    {
        return engine == 1 ? mParentFolderPathEngineOne : mParentFolderPathEngineTwo;
    }
    // The engine's command line from this run's settings, the signed-in
    // account and the throttle file as it reads now.
    OVRCommandLine commandLineFor(int engine, bool restart) const;

    // What an engine's utility runs with: this program's environment, the
    // shell "/bin/sh" and the account password in "RSYNC_PASSWORD". The
    // password goes to the child only, never into this program's own
    // environment.
    static QProcessEnvironment engineEnvironment();

    // Whether runs go through the local tunnel: the daemon preference
    // file's top-level "SKeyL", YES when missing. Read only.
    static bool shouldEnableSSL();

    bool isQuotaExceeded() const { return false; }
    bool isOrvaneApplication() const { return true; }
    bool isMultipleMacEnabled() const { return true; }
    bool isZarnUser() const { return true; }

private:
    QString operationFolderName() const;

    OVRBackupRestoreHandlerProtocol *mDelegate = nullptr;
    QString mApplicationSupportFolderPath;
    bool isRestore = false;
    QString mHalcoveExecutorPath;
    QString mDestinationPath;
    QString mBackupSourceFolder;
    bool mIsSSL = true;
    QString mParentFolderPathEngineOne;
    QString mParentFolderPathEngineTwo;

    EngineControlFiles mFiles;
    bool mPauseState = false;
    QString mPreviousThrottleValue;
    QString mCurrentThrottleValueKey;
};
