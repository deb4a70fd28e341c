#pragma once

#include "engines/EngineControlFiles.h"
#include "engines/EngineRun.h"
#include "engines/OVRCommandLine.h"

#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"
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
class OVRBackupManager : public EngineRun,
                         public OVRProcessLibController,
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
    bool restore() const { return isRestore; }
    QString executorPath() const { return mHalcoveExecutorPath; }
    QString multipleMacFolderNameFromFile() const { return mDestinationPath; }
    void setSSL(bool ssl) { mIsSSL = ssl; }
    bool isSSL() const { return mIsSSL; }
    void setRestoreMirrorPath(bool value) { shouldRestoreMirrorPath = value; }
    void setFolderForRelativeRestoreWrite(const QString &folder) { mFolderForRelativeRestoreWrite = folder; }
    void setRestoreFilePath(const QString &path) { mRestoreFilePath = path; }
    // The selection (setFileFolderSetForOperation): local paths for a
    // backup; for a restore remote paths, or with forOB dictionaries with
    // "FileType", "FileName", "fileSize".
    // Megabytes the account may still take. Backups are measured and
    // trimmed to it only once it has been set.
    void setTotalAvailableQuota(double megabytes);
    double totalAvailableQuota() const { return mTotalAvailableQuota; }
    void setTiming(const ZarnTiming &timing);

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
    void setBandwidthThrottle() override;
    void initBandwidthThrottle();
    // Paused: the throttle file holds "-1" and the value before it is kept
    // for the resume. The utility's processes are not suspended; no engine
    // starts until the resume.
    void pause(bool paused);
    bool isPaused() const { return mPauseState; }
    QString rememberedThrottleValue() const { return mPreviousThrottleValue; }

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
    // First start of an engine on a list ("1" or "2", list path), and a
    // restart on the list now in its source file.
    void ZarnfireBackupProcessForEngine(const QStringList &engineAndList) override;
    void ZarnProcessLoadsharing(OVRProcessLib *runner);
    OVRProcessLib *engineOne() const { return mEngineOne.get(); }
    OVRProcessLib *engineTwo() const { return mEngineTwo.get(); }
    int retryCount(int engine) const { return engine == 1 ? mRetryCountEngine1 : mRetryCountEngine2; }
    QString listFileStem() const override { return mFiles.listStem; }
    quint64 totalBackedupSize() const { return mTotalBackedupSize; }

    // Errors of the run, and a critical one that ends it.
    void parseError() override;
    bool handleCritialErrors(const QString &text);
    // Progress and errors of an engine.
    void updateProgressOfEngine(const QString &text, OVRProcessLib *engine) override;
    void getErrorOfEngine(const QString &text, OVRProcessLib *engine) override;
    void processFinishedOfEngine(OVRProcessLib *engine) override;
    void parseErrorFileforEngine(OVRProcessLib *engine);
    bool containsFileInBackupFileLists(const QString &path, OVRProcessLib *engine);

    // folderEnumeratorDelegateProtocol (the run's thread).
    void didFoundFile(const QString &path) override;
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

private:
    enum class TunnelState { Off, Waiting, Ready, Failed };

    QString operationFolderName() const;
    int engineNumber(const OVRProcessLib *runner) const { return runner == mEngineOne.get() ? 1 : 2; }
    OVRProcessLib *runnerOf(int engine) const override { return engine == 1 ? mEngineOne.get() : mEngineTwo.get(); }
    bool processRuns(int engine) const override { return runnerOf(engine)->isRunning(); }
    // The owner.
    QString sessionFilePath() const override;
    void tellElapsedTime(const QString &text) override;
    void tellKeyPathChanged(const QString &keyPath) override;
    void tellOutcome(Outcome outcome, const QString &message) override;

    // An engine works: its utility runs, or a start or a retry waits.
    bool engineBusy(int engine) const override;
    // Stops the running utilities without their end reports.
    void stopEngines() override;
    void readErrorFile(int engine) override { parseErrorFileforEngine(runnerOf(engine)); }
    void readErrorText(int engine, const QString &text) override { getErrorOfEngine(text, runnerOf(engine)); }
    bool startNextList(int engine) override;
    void connectionLost(int engine, int restartsBefore) override;
    bool quotaEndsRunAtOnce() const override { return false; }
    void writeStopValue() override { EngineControlFiles::write(mFiles.cancelFile, QStringLiteral("3")); }
    void stopListing() override;
    void runEnding(Outcome outcome) override;

    // The run.
    void resetRunState();
    void runBackup() override;
    void writeList(const QStringList &lines, int engine, const std::optional<QString> &parentFolder);
    bool continueBackupOrRestoreForEngine(OVRProcessLib *runner);
    void retryEngine(int engine) override;
    void cleanUpSection() override;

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
    void refuseRow(const QString &path, const QString &folder) override;
    // A folder's listing failed: a failure of the run, in the session log.
    void listingFailed(const QString &folder, const QString &error);

    OVRBackupRestoreHandlerProtocol *mDelegate = nullptr;
    bool mIsSSL = true;
    bool shouldRestoreMirrorPath = false;
    QString mFolderForRelativeRestoreWrite;
    QString mRestoreFilePath;
    QString mParentFolderPathEngineOne;
    QString mParentFolderPathEngineTwo;

    EngineControlFiles mFiles;
    std::atomic<bool> mPauseState{false};
    QString mPreviousThrottleValue;
    QString mCurrentThrottleValueKey;

    // Quota.
    double mTotalAvailableQuota = 0;
    bool mQuotaKnown = false;
    std::unique_ptr<QProcess> mDryRun[2];

    // Tunnel.
    TunnelState mTunnelState = TunnelState::Off;
    int mTunnelGeneration = 0;
    bool mDirectFallback = false;
    // The run has launched a tunnel and not stopped it yet; shared with the
    // launches, which stop what they started once it no longer holds.
    std::shared_ptr<std::atomic<bool>> mTunnelStarted = std::make_shared<std::atomic<bool>>(false);
    // Tunnel launches, each with the flag it sets when done.
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> mTunnelThreads;

    // Starts waiting at a gate: engine -> what the start still needs.
    QHash<int, int> mWaitingStarts;

    // Files reported in sync, and their total: this run's own.
    qint64 mTotalSyncSizeValue = 0;

    // Restore folder searches still going.
    std::vector<std::unique_ptr<QObject>> mSearches;
    int mSearchesRunning = 0;

    std::unique_ptr<OVRProcessLib> mEngineOne;
    std::unique_ptr<OVRProcessLib> mEngineTwo;
};
