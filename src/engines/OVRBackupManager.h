#pragma once

#include "engines/EngineControlFiles.h"
#include "engines/OVRCommandLine.h"
#include "engines/ZarnErrorRules.h"
#include "engines/ZarnExclusionFilter.h"
#include "engines/ZarnTiming.h"

#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"
#include "storage/operations/FolderEnumerator.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"
#include "storage/utility/OVRProcessLib.h"
#include "storage/utility/OVRProcessLibController.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class OVRBackupRestoreHandlerProtocol;
class QThread;
class RSyncSearchController;
class ThumbnailHandOver;

// The backup and restore engine of legacy accounts: up to two runs of the
// rsync-flavoured utility ("engine one" and "engine two"), talked to only
// through the files of one working folder.
//
// A run: the owner sets the engine up (createTempFilePaths first), then
// startBackup (enumeration and list writing on a thread of their own) or
// startRestore (on the calling thread, the main thread). Paths become
// numbered lists; each engine starts on its first list and takes the next
// unclaimed list when it finishes. An engine start waits while the run is
// paused, while the run's tunnel is not yet accepting, and, for a backup
// whose owner set the available quota, for the dry run that measures the
// list; none of these waits blocks the main thread. Every run ends with
// exactly one outcome callback on the main thread.
class OVRBackupManager : public QObject,
                         public OVRProcessLibController,
                         public folderEnumeratorDelegateProtocol,
                         public ZarnSearchControllerDelegateProtocol,
                         public RSyncSearchControllerDelegateProtocol {
    Q_OBJECT
public:
    // Paths per list; more pending paths than twice that are written out.
    static constexpr int kListSize = 950;
    static constexpr int kBatchSize = 2 * kListSize + 1;

    OVRBackupManager();
    ~OVRBackupManager() override;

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
    void setForOB(bool value) { forOB = value; }
    void setRelativeOperation(bool value) { mPerformRelativeOperation = value; }
    void setIsRelativeBackup(bool value) { mIsRelativeBackup = value; }
    void setRestoreMirrorPath(bool value) { shouldRestoreMirrorPath = value; }
    void setFolderForRelativeRestoreWrite(const QString &folder) { mFolderForRelativeRestoreWrite = folder; }
    void setRestoreFilePath(const QString &path) { mRestoreFilePath = path; }
    // The selection: local paths for a backup; for a restore remote paths,
    // or with forOB dictionaries with "FileType", "FileName", "fileSize".
    void setFileFolderSetForOperation(const QVariantList &items);
    QVariantList fileFolderSetForOperation() const { return mFileFolderSetForOperation; }
    // Replaces the pending paths.
    void setFileFoldersToBackup(const QStringList &paths);
    void setTotalRestoreSize(const QVariantList &sizes);
    // Megabytes the account may still take. Backups are measured and
    // trimmed to it only once it has been set.
    void setTotalAvailableQuota(double megabytes);
    double totalAvailableQuota() const { return mTotalAvailableQuota; }
    void setTiming(const ZarnTiming &timing);
    void setThumbnailController(ThumbnailHandOver *controller) { mThumbnailController = controller; }
    ThumbnailHandOver *thumbController() const { return mThumbnailController; }

    // Working folder and control files.
    void createTempFilePaths();
    void deleteTempFilePaths();
    // The working folder outlives a run until deleteTempFilePaths.
    void removeTempFilePaths() {}
    void setCancel(bool cancel);
    void startRSyncOperation();
    // Writes the stop value and stops the engines that run.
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
    // for the resume. The utility's processes are not suspended; no engine
    // starts until the resume.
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
    // Whether a run whose tunnel keeps failing may go on directly to the
    // server (configuration "AllowDirectRsyncFallback", shipped off).
    static bool directFallbackAllowed();
    // Stops the tunnel this program started (its own pid file).
    void cleanExecutables();
    // The tunnel accepted since it was last started.
    bool tunnelReady() const { return mTunnelState == TunnelState::Ready; }

    bool isQuotaExceeded() const { return false; }
    bool isOrvaneApplication() const { return true; }
    bool isMultipleMacEnabled() const { return true; }
    bool isZarnUser() const { return true; }

    // The run.
    void startBackup();
    void startRestore();
    void CancelBackupProcess();
    void setRunningState(bool running);
    bool isRunning() const { return mIsRunning; }
    // The backup's enumeration thread is still going.
    bool isListing() const { return mRunThread != nullptr; }
    // First start of an engine on a list ("1" or "2", list path), and a
    // restart on the list now in its source file.
    void ZarnfireBackupProcessForEngine(const QStringList &engineAndList);
    void ZarnProcessLoadsharing(OVRProcessLib *runner);
    OVRProcessLib *engineOne() const { return mEngineOne.get(); }
    OVRProcessLib *engineTwo() const { return mEngineTwo.get(); }
    int listsWritten() const { return mBackupsetFileCount; }
    bool zarnQuotaExceeded() const { return mZarnQuotaExceeded; }
    int retryCount(int engine) const { return engine == 1 ? mRetryCountEngine1 : mRetryCountEngine2; }

    // Results of the run.
    int succesFileCount() const { return std::max(0, mSuccessCount.load() - mVerificationFailedCount); }
    int incSuccessFileCount() const { return std::max(0, mIncSuccessCount.load()); }
    int verificationFailedCount() const { return mVerificationFailedCount; }
    int failureFileCount() const { return mFailureCount; }
    int syncFileCount() const { return mSyncFilesCountTheFly; }
    quint64 filesConsideredForBackup() const { return filesConsideredforOp; }
    QString fileSuccessfullySynced() const;
    QString fileIncSuccessSynced() const;
    QStringList filesConsideredForSync() const;
    int totalFileConsideredFroSync() const { return int(filesConsideredForSync().size()); }
    int errorCode() const { return mErrorCode; }
    bool isExcludedFromBackupSet() const { return mIsExcludedFromBackupSet; }
    quint64 excludedFilesCount() const { return mExcludedFilesCount; }
    QStringList excludedFiles() const { return mExclusionFilter.skipped(); }
    // The paths of a batch that may be backed up.
    QStringList getBackupSetAfterFiltration(const QStringList &paths);
    quint64 totalBackedupSize() const { return mTotalBackedupSize; }

    // Progress and errors.
    void updateProgressOfEngine(const QString &text, OVRProcessLib *engine) override;
    void getErrorOfEngine(const QString &text, OVRProcessLib *engine) override;
    void processFinishedOfEngine(OVRProcessLib *engine) override;
    void parseErrorFileforEngine(OVRProcessLib *engine);
    void parseError();
    bool handleCritialErrors(const QString &text);
    bool containsFileInBackupFileLists(const QString &path, OVRProcessLib *engine);

    // folderEnumeratorDelegateProtocol (the run's thread).
    void didFoundFile(const QString &path) override;
    void didCalculateSizeofFolder(const QVariant &size) override;
    void didEndCalculation() override;

    // Folder searches of a restore: storage-service and legacy accounts.
    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller) override;
    void searchDidFinishSuccessfully(ZarnSearchController *controller) override;
    void searchDidFailWithError(const QString &error, ZarnSearchController *controller) override;
    void searchDidCancel(ZarnSearchController *) override {}
    void searchDidStart(RSyncSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *controller) override;
    void searchDidFinishSuccessfully(RSyncSearchController *controller) override;
    void searchDidFailWithError(const QString &error, RSyncSearchController *controller) override;
    void searchDidCancel(RSyncSearchController *) override {}

    // Restore lists of whole remote paths: one list per remote folder, bare
    // names below the folder's line.
    void writeRestoreFiles(const QStringList &paths);
    // Backup lists, and restore lists of paths below a search's snapshot.
    void writeRestoreSetToOperationFiles(const QStringList &paths);
    void writeRestoreSet(const QStringList &paths, const QString &parentFolder);

signals:
    // Key-value forwarding for owners that watch the engine.
    void keyPathChanged(const QString &keyPath);

private:
    enum class Outcome { Success, Failure, OverQuota, Cancel };
    enum class TunnelState { Off, Waiting, Ready, Failed };

    QString operationFolderName() const;
    int engineNumber(const OVRProcessLib *runner) const { return runner == mEngineOne.get() ? 1 : 2; }
    OVRProcessLib *runnerOf(int engine) const { return engine == 1 ? mEngineOne.get() : mEngineTwo.get(); }

    // The run.
    void resetRunState();
    void runBackup();
    void addPendingPath(const QString &path);
    QStringList takePendingPaths();
    int pendingCount() const;
    void writeList(const QStringList &lines, int engine, const std::optional<QString> &parentFolder);
    bool continueBackupOrRestoreForEngine(OVRProcessLib *runner);
    void retryEngine(int engine);
    void cleanUpSection();
    void endRun(Outcome outcome, const QString &message = QString());
    // An engine works: its utility runs, or a start or a retry waits.
    bool engineBusy(int engine) const;
    bool neitherEngineRuns() const { return !engineBusy(1) && !engineBusy(2); }
    // Stops the running utilities without their end reports.
    void stopEnginesQuietly();
    void endIfIdle();
    void restartElapsedTimer();
    void updateBackupRestoreScreenTime();
    void later(double seconds, std::function<void()> work);
    void onMainThread(const std::function<void()> &work, bool wait);
    void sessionLog(const QString &line);

    // Starts: the gates a start passes (pause, tunnel, dry run), then the
    // launch with the vector of that moment.
    void proceedStart(int engine, int flags, bool measured);
    void launchEngine(int engine, int flags);
    void runWaitingStarts();
    void launchTunnel();
    void tunnelSettled(int generation, bool ready);
    void giveUpTunnel(int failedEngine);
    void measureBackupList(int engine, int flags);
    void trimToQuota(int engine);
    QString quotaFile(const char *kind, int engine) const;

    // Restore listing.
    void listRestoreSelection();
    void searchEnded();
    void cancelSearches();
    void takeSearchRows(const QVariantList &rows, const QString &prefix, const QString &folder);
    // A start that comes after the run ended or was stopped: nothing starts.
    bool stoppedBeforeStart();

    OVRBackupRestoreHandlerProtocol *mDelegate = nullptr;
    QString mApplicationSupportFolderPath;
    bool isRestore = false;
    QString mHalcoveExecutorPath;
    QString mDestinationPath;
    QString mBackupSourceFolder;
    bool mIsSSL = true;
    bool forOB = false;
    bool mPerformRelativeOperation = false;
    bool mIsRelativeBackup = false;
    bool shouldRestoreMirrorPath = false;
    QString mFolderForRelativeRestoreWrite;
    QString mRestoreFilePath;
    QString mParentFolderPathEngineOne;
    QString mParentFolderPathEngineTwo;
    ZarnTiming mTiming;
    ThumbnailHandOver *mThumbnailController = nullptr;

    EngineControlFiles mFiles;
    std::atomic<bool> mPauseState{false};
    QString mPreviousThrottleValue;
    QString mCurrentThrottleValueKey;

    // Quota.
    double mTotalAvailableQuota = 0;
    bool mQuotaKnown = false;
    bool mZarnQuotaExceeded = false;
    std::unique_ptr<QProcess> mDryRun[2];

    // Tunnel.
    TunnelState mTunnelState = TunnelState::Off;
    int mTunnelGeneration = 0;
    bool mDirectFallback = false;
    bool mTunnelStarted = false;
    // Tunnel launches, each with the flag it sets when done.
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> mTunnelThreads;

    // Starts waiting at a gate: engine -> what the start still needs.
    QHash<int, int> mWaitingStarts;
    bool mRetryScheduled[2] = {false, false};

    // Lists: written on the run's thread, taken on the main thread.
    std::atomic<int> mBackupsetFileCount{0};
    int mBackupsetCountOnTheFly = -1;
    QSet<int> mListsTaken;

    // The run.
    QVariantList mFileFolderSetForOperation;
    mutable QMutex mLockforSelectedFile;
    QStringList mSelectedFilePaths;
    std::atomic<bool> isEngine1Started{false};
    std::atomic<bool> isEngine2Started{false};
    std::atomic<bool> mIsBackupCancel{false};
    std::atomic<bool> mIsBackupRunning{false};
    std::atomic<bool> mFilesEnumerationDone{true};
    std::atomic<bool> mRunEnded{false};
    std::atomic<bool> mCleanupCalledOnce{false};
    std::atomic<bool> mIsRunning{false};
    bool mCriticalErrorCalledOnce = false;
    bool mAccountUnderMaintananceErrFlag = false;
    bool mEngineOneRetryFlag = false;
    bool mEngineTwoRetryFlag = false;
    int mRetryCountEngine1 = 0;
    int mRetryCountEngine2 = 0;
    std::atomic<quint64> filesConsideredforOp{0};
    std::atomic<qint64> mTotalBytes{0};
    std::atomic<quint64> mTotalBackupSize{0};
    std::atomic<int> mFailureCount{0};
    std::atomic<int> mSuccessCount{0};
    std::atomic<int> mIncSuccessCount{0};
    int mSyncFilesCountTheFly = 0;
    int mVerificationFailedCount = 0;
    int mErrorCode = 0;
    int mBlockCount = 0;
    quint64 mTotalSize = 0;
    quint64 mTotalBackedupSize = 0;
    qint64 mTotalRestoreFileSize = 0;
    QHash<QString, qint64> mEngineOneBackupFileList;
    QHash<QString, qint64> mEngineTwoBackupFileList;
    // Files reported in sync, and their total: this run's own.
    QHash<QString, qint64> mTotalSyncFileList;
    qint64 mTotalSyncSizeValue = 0;
    QString mFileSyncedSuccess;
    QString mFileIncSyncedSuccess;
    QString mEngineErrorStr;
    ZarnTransferSpeed mTransferSpeed;
    QDateTime mStartTime;
    std::unique_ptr<FolderEnumerator> fileListFetcher;
    QThread *mRunThread = nullptr;
    QTimer backupRestoreElapsedTimer;
    double timeElapsedSeconds = 0;
    std::atomic<bool> mIsExcludedFromBackupSet{false};
    std::atomic<quint64> mExcludedFilesCount{0};
    ZarnExclusionFilter mExclusionFilter;

    // Restore folder searches still going.
    std::vector<std::unique_ptr<QObject>> mSearches;
    int mSearchesRunning = 0;

    std::unique_ptr<OVRProcessLib> mEngineOne;
    std::unique_ptr<OVRProcessLib> mEngineTwo;
};
