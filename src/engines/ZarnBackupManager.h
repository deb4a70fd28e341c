#pragma once

#include "engines/ZarnCommandLine.h"
#include "engines/ZarnExclusionFilter.h"

#include "storage/utility/OrvaneProcessLib.h"
#include "storage/utility/OrvaneProcessLibController.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ZarnBackupRestoreHandlerProtocol;

// The storage-service backup and restore engine: runs the transfer utility
// as up to two child processes ("engine one" and "engine two") and talks to
// them only through the files of one working folder W: the file lists, the
// output and error files, the throttle file and the cancel file. W and its
// files are readable by this user only.
class ZarnBackupManager : public QObject, public OrvaneProcessLibController {
public:
    ZarnBackupManager();
    ~ZarnBackupManager() override;

    // Configuration, set by the owner before a run.
    void setApplicationSupportFolder(const QString &folder) { mApplicationSupportFolderPath = folder; }
    void setRestore(bool value) { isRestore = value; }
    void setExecutorPath(const QString &path) { mHalcoveExecutorPath = path; }
    void setDestinationPath(const QString &path) { mDestinationPath = path; }
    QString DestinationPath() const { return mDestinationPath; }
    void setBackupSourceFolder(const QString &folder) { mBackupSourceFolder = folder; }
    QString backupSourceFolder() const { return mBackupSourceFolder; }
    QString syncFolderPath() const { return mBackupSourceFolder; }
    void setRelativeOperation(bool value) { mPerformRelativeOperation = value; }
    void setIsRelativeBackup(bool value) { mIsRelativeBackup = value; }
    void setIsLocalBackup(bool value) { mIsLocalBackup = value; }
    void setIsLocalRestore(bool value) { mIsLocalRestore = value; }
    void setIsWifiDevice(bool value) { mIsWifiDevice = value; }
    void setMirrorRestore(bool value) { mIsMirrorRestore = value; }
    void setProxyArgument(const QString &argument) { mProxyArgument = argument; }
    void setProxyObjectWithSettingsFile(const QString &path);
    void setDelegate(ZarnBackupRestoreHandlerProtocol *delegate) { mDelegate = delegate; }

    // The working folder and its control files.
    void createTempFilePaths();
    void removeTempFilePaths();
    void deleteTempFilePaths();
    void setCancel(bool cancel);
    void startRSyncOperation();
    void stopRSyncOperation();
    QString workingFolder() const { return mBackupZarnTempPath; }
    QString sourceFile(int engine) const { return engine == 1 ? mSourceA : mSourceB; }
    QString errorFile(int engine) const { return engine == 1 ? mErrorA : mErrorB; }
    QString cancelFilePath() const { return mCheckForFile; }
    QString throttleFilePath() const { return mBandwidthThrottleFilePath; }
    QString listFileStem() const { return mBackupTempSourceFilePath; }

    // The throttle.
    QString getBandwidthThrottleVale() const;
    QString getCurrentBandwidthThrottleValeKey() const;
    void setBandwidthThrottleValue(const QString &value);
    QString bandWidthThrottleValue() const;
    void setBandwidthThrottle();
    void initBandwidthThrottle();
    void setPauseState(bool paused) { mPauseState = paused; }

    // Lists.
    void writeFile(const QString &fileName, const QString &contents);
    void setSourceFileContents(const QString &listPath, int engine);
    QString folderForRelativeRestoreRead() const { return mFolderForRelativeRestoreRead.value_or(QString()); }

    // Starts: the first one of an engine on a list, and a restart on the list
    // now in its source file.
    void resetRunCounters();
    void ZarnfireBackupProcessForEngine(const QStringList &engineAndList);
    void ZarnProcessLoadsharing(OrvaneProcessLib *engine);
    OrvaneProcessLib *engineOne() const { return mEngineOne.get(); }
    OrvaneProcessLib *engineTwo() const { return mEngineTwo.get(); }
    // The vector the kind of this run takes, for an engine and its files.
    ZarnCommandLine commandLine(int engine, bool restart) const;

    // The paths of a batch that may be backed up; the skipped ones go to
    // the session log and the run's count.
    QStringList getBackupSetAfterFiltration(const QStringList &paths);
    bool isExcludedFromBackupSet() const { return mIsExcludedFromBackupSet; }
    quint64 excludedFilesCount() const { return mExcludedFilesCount; }
    QStringList excludedFiles() const { return mExclusionFilter.skipped(); }
    void setPermissionDeniedFolder(const QString &folder)
    {
        if (!folder.isEmpty())
            mPermissionDeniedFoldersArr << folder;
    }

    // The unscrambled key of the account's key file.
    QString privateKeyValueForUser(const QString &userName) const;
    static QString fetchDecryptedPvtKeyFilePath() { return QStringLiteral("pvtkey"); }

    void updateProgressOfEngine(const QString &text, OrvaneProcessLib *engine) override;
    void getErrorOfEngine(const QString &text, OrvaneProcessLib *engine) override;
    void processFinishedOfEngine(OrvaneProcessLib *engine) override;

private:
    void writeControl(const QString &path, const QString &text) const;
    void startEngine(OrvaneProcessLib *runner, int engine, const QStringList &arguments);
    // Names the engine's output and error files with the number and builds
    // the vector of this run's kind.
    QStringList prepareStart(OrvaneProcessLib *runner, int engine, int number, bool restart);
    QString operationFolderName() const;

    QString mApplicationSupportFolderPath;
    bool isRestore = false;
    QString mHalcoveExecutorPath;
    QString mDestinationPath;
    QString mBackupSourceFolder;
    bool mPerformRelativeOperation = false;
    bool mIsRelativeBackup = false;
    bool mIsLocalBackup = false;
    bool mIsLocalRestore = false;
    bool mIsWifiDevice = false;
    bool mIsMirrorRestore = false;
    QString mProxyArgument = QStringLiteral("--proxy=");
    ZarnBackupRestoreHandlerProtocol *mDelegate = nullptr;

    QString mBackupZarnTempPath;
    QString mBackupTempSourceFilePath;
    QString mSourceA;
    QString mSourceB;
    QString mErrorA;
    QString mErrorB;
    QString mCheckForFile;
    QString mBandwidthThrottleFilePath;
    std::optional<QString> mFolderForRelativeRestoreRead;

    QString mPreviousThrottleValue;
    QString mCurrentThrottleValueKey;
    std::atomic<bool> mPauseState{false};

    int mBackupsetCountOnTheFly = -1;
    int gErrorFileCount = 1;
    std::atomic<bool> mCleanupCalledOnce{false};
    bool mRetryFlag1 = false;
    bool mRetryFlag2 = false;
    double mCumulativeSizeTillPreviousSession1 = 0;
    double mCumulativeSizeTillPreviousSession2 = 0;

    ZarnExclusionFilter mExclusionFilter;
    QStringList mPermissionDeniedFoldersArr;
    std::atomic<bool> mIsExcludedFromBackupSet{false};
    std::atomic<quint64> mExcludedFilesCount{0};

    std::unique_ptr<OrvaneProcessLib> mEngineOne;
    std::unique_ptr<OrvaneProcessLib> mEngineTwo;
};
