#pragma once

#include "engines/EngineRunRules.h"
#include "engines/ZarnErrorRules.h"
#include "engines/ZarnExclusionFilter.h"
#include "engines/ZarnTiming.h"

#include "storage/operations/FolderEnumerator.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ChildProcessRunner;
class ThumbnailHandOver;
class FileTransferData;
class QThread;

// What a run of either engine is, apart from the utility it drives: the
// run's counters and flags, the pending paths and their lock, the numbered
// lists and which engine process took which, restarts after a lost
// connection, the stop, the elapsed-time timer, and the rule that a run
// ends with exactly one outcome on the main thread.
//
// An engine derives from it and answers the few questions below that are
// its own (its processes, its error file, its owner); the steps of a run
// keep their names on the engine, which calls these members.
class EngineRun : public QObject, public folderEnumeratorDelegateProtocol {
    Q_OBJECT
public:
    ~EngineRun() override;

    // The owner's settings of a run.
    void setApplicationSupportFolder(const QString &folder) { mApplicationSupportFolderPath = folder; }
    void setRestore(bool value) { isRestore = value; }
    void setExecutorPath(const QString &path) { mHalcoveExecutorPath = path; }
    void setDestinationPath(const QString &path) { mDestinationPath = path; }
    QString DestinationPath() const { return mDestinationPath; }
    void setBackupSourceFolder(const QString &folder) { mBackupSourceFolder = folder; }
    QString backupSourceFolder() const { return mBackupSourceFolder; }
    QString syncFolderPath() const { return mBackupSourceFolder; }
    void setForOB(bool value) { forOB = value; }
    void setRelativeOperation(bool value) { mPerformRelativeOperation = value; }
    void setIsRelativeBackup(bool value) { mIsRelativeBackup = value; }
    // Kept across runs: an owner may attach the thumbnail job before a backup.
    void setThumbnailController(ThumbnailHandOver *controller) { mThumbnailController = controller; }
    ThumbnailHandOver *thumbController() const { return mThumbnailController; }
    void setFileFolderSetForOperation(const QVariantList &items);
    QVariantList fileFolderSetForOperation() const { return mFileFolderSetForOperation; }
    // Replaces the pending paths.
    void setFileFoldersToBackup(const QStringList &paths);
    void setTotalRestoreSize(const QVariantList &sizes);
    void setRunningState(bool running);
    bool isRunning() const { return mIsRunning; }
    // The backup's enumeration thread is still going.
    bool isListing() const { return mRunThread != nullptr; }

    // Results of the run.
    int succesFileCount() const;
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
    int listsWritten() const { return mBackupsetFileCount; }
    bool zarnQuotaExceeded() const { return mZarnQuotaExceeded; }
    bool isExcludedFromBackupSet() const { return mIsExcludedFromBackupSet; }
    quint64 excludedFilesCount() const { return mExcludedFilesCount; }
    QStringList excludedFiles() const { return mExclusionFilter.skipped(); }
    // The paths of a batch that may be backed up; what was skipped is counted.
    QStringList getBackupSetAfterFiltration(const QStringList &paths);

    // A control file or list of the working folder, whole and private.
    void writeFile(const QString &fileName, const QString &contents);
    // The stem of the numbered lists ("<stem>_<n>").
    virtual QString listFileStem() const = 0;
    // First start of an engine on a list ("1" or "2", list path).
    virtual void ZarnfireBackupProcessForEngine(const QStringList &engineAndList) = 0;

    // The enumerator's folder sizes (the run's thread); each engine takes
    // the files and the end itself.
    void didCalculateSizeofFolder(const QVariant &size) override;

signals:
    // Key-value forwarding for owners that watch the engine.
    void keyPathChanged(const QString &keyPath);

protected:
    enum class Outcome { Success, Failure, OverQuota, Cancel, Nothing };

    EngineRun();

    // --- what each engine answers ---
    virtual ChildProcessRunner *runnerOf(int engine) const = 0;
    // The engine's utility process runs.
    virtual bool processRuns(int engine) const = 0;
    // The engine works: by default while its process runs and until the end
    // of that process has been reported (its errors read): a run that ended
    // before that report would miss the list's failure.
    virtual bool engineBusy(int engine) const;
    // Stops the engines that run when the run ends early.
    virtual void stopEngines() = 0;
    // Reads and judges the error file of an engine whose process ended.
    virtual void readErrorFile(int engine) = 0;
    // Reads error text of an engine's process as its error stream's own.
    virtual void readErrorText(int engine, const QString &text) = 0;
    virtual void parseError() = 0;
    virtual void cleanUpSection() = 0;
    virtual void retryEngine(int engine) = 0;
    // Moves a finished engine to the next list; false when none is ready.
    virtual bool startNextList(int engine) = 0;
    // An engine lost its connection again (restartsBefore restarts so far).
    virtual void connectionLost(int engine, int restartsBefore) { Q_UNUSED(engine); Q_UNUSED(restartsBefore); }
    // Over quota: true when the run ends at the next finish, false when the
    // lists being sent may finish first.
    virtual bool quotaEndsRunAtOnce() const { return true; }
    // The step of a stop that writes the stop value for the utility.
    virtual void writeStopValue() = 0;
    // What a stop or an outcome ends besides the engines: searches, waiting
    // starts.
    virtual void stopListing() = 0;
    // The engine's own part of the end of a run, before the owner hears it.
    virtual void runEnding(Outcome outcome) { Q_UNUSED(outcome); }
    virtual void tellOutcome(Outcome outcome, const QString &message) = 0;
    virtual void tellElapsedTime(const QString &text) = 0;
    virtual void tellKeyPathChanged(const QString &keyPath) = 0;
    virtual QString sessionFilePath() const = 0;
    // The backup's enumeration, on the run's thread.
    virtual void runBackup() = 0;
    virtual void setBandwidthThrottle() = 0;

    // Tells an owner of either protocol the outcome of the run.
    template <class Owner, class Engine>
    static void deliverOutcome(Owner *owner, Engine *engine, Outcome outcome, const QString &message)
    {
        if (!owner)
            return;
        switch (outcome) {
        case Outcome::Success:
            owner->operationDidFinishSuccessfully(engine);
            break;
        case Outcome::Failure:
            owner->operationDidFailWithError(message, engine);
            break;
        case Outcome::OverQuota:
            owner->operationDidFailWithOverQuota(message);
            break;
        case Outcome::Cancel:
            owner->operationDidCancel(engine);
            break;
        case Outcome::Nothing:
            break;
        }
    }
    template <class Owner>
    static QString sessionFileOf(const Owner *owner, bool restore)
    {
        if (!owner)
            return QString();
        return restore ? owner->mRestoreSessionFilePath() : owner->mBackupSessionFilePath();
    }

    // --- the run ---
    // Sets the state every run starts from.
    void resetRun();
    // The steps of a backup start both engines share, after the engine's
    // reset; false when the run ended at once (an empty selection).
    bool beginBackup(const std::function<void()> &tellStarted);
    // Runs the work (by default runBackup) on the run's own thread, with an
    // enumerator that reports to the engine.
    void startEnumeration(std::function<void()> work = {});
    // Stops the run's thread; an engine calls it first when it goes.
    void stopRunThread();
    void setTiming(const ZarnTiming &timing);

    void addPendingPath(const QString &path, qint64 size = 0);
    // A name the owner or the server chose for a restore list: one that is
    // not one line is refused (refuseRow) instead, and false returned.
    bool addRestorePath(const QString &path, qint64 size = 0);
    // A restore name that cannot be restored: traced, told, counted as
    // failed; folder is where it was listed ("" when the owner chose it).
    virtual void refuseRow(const QString &path, const QString &folder) = 0;
    QStringList takePendingPaths();
    int pendingCount() const;
    // The sizes of pending paths, for an engine that keeps them.
    QHash<QString, qint64> takePendingSizes(const QStringList &paths);

    // Writes the next numbered list (header line first when given) and,
    // when the engine has not started yet, starts it on that list from the
    // main thread. True when such a start was asked for.
    bool writeNumberedList(const QStringList &lines, const std::optional<QString> &header, int engine, bool mayStart);
    // The lowest list no engine has taken, now taken; none when it is not
    // written yet or gone.
    std::optional<QString> claimNextList();

    // An engine's process ended: the run goes on, retries, waits for lists
    // or ends.
    void engineFinished(int engine);
    // The verdict on the engine's ended process, read once a child: an
    // error line it wrote on standard output alone, which the progress
    // reader passes by, is read as error text, so the list it ended is no
    // success.
    void readRunEnd(int engine);
    // A start that comes after the run ended or was stopped: nothing starts.
    bool stoppedBeforeStart();
    bool neitherEngineRuns() const { return !engineBusy(1) && !engineBusy(2); }
    // When the last engine finished and no list is left, the run ends.
    void endIfIdle();
    void stopProcesses();
    // The stop of the owner.
    void cancelRun();
    // The first part of cleanUpSection: none when the outcome was reported.
    std::optional<EngineRunRules::Outcome> settleOutcome(const QString &restoreFailure);
    void finishRun(const EngineRunRules::Outcome &end);
    // Reports the outcome once per run, stops whatever still works and
    // keeps anything from starting again.
    void endRun(Outcome outcome, const QString &message = QString());
    // A critical error ends the run at once, reported once with the
    // description; false when the text names none.
    bool endOnCriticalError(const QString &text, const std::function<QString()> &description);

    void restartElapsedTimer();
    void updateBackupRestoreScreenTime();
    void later(double seconds, std::function<void()> work);
    // The engine's step after a delay; until then the engine counts as working.
    void laterForEngine(int engine, double seconds, void (EngineRun::*step)(int));
    // On the main thread; from another thread it waits for the call when
    // asked to.
    void onMainThread(const std::function<void()> &work, bool wait);
    void sessionLog(const QString &line);
    // One progress line of the utility read into the record; false for
    // any other line.
    bool readTransferLine(const QString &line, FileTransferData *record) const;
    // The speed and the time left of a progress report, from the
    // utility's rate text and the bytes of the run.
    void addSpeedAndTimeLeft(QVariantMap &progress, const QString &rate, double total, double done,
                             double pausedSeconds);

    bool &retryFlag(int engine) { return engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag; }
    int &retryCount(int engine) { return engine == 1 ? mRetryCountEngine1 : mRetryCountEngine2; }
    QHash<QString, qint64> &backupFileList(int engine)
    {
        return engine == 1 ? mEngineOneBackupFileList : mEngineTwoBackupFileList;
    }

    bool isRestore = false;
    QString mApplicationSupportFolderPath;
    QString mHalcoveExecutorPath;
    QString mDestinationPath;
    QString mBackupSourceFolder;
    bool forOB = false;
    bool mPerformRelativeOperation = false;
    bool mIsRelativeBackup = false;
    ThumbnailHandOver *mThumbnailController = nullptr;
    ZarnTiming mTiming;
    QVariantList mFileFolderSetForOperation;
    bool mPendingSizesKept = false;
    mutable QMutex mLockforSelectedFile;
    QStringList mSelectedFilePaths;
    QHash<QString, qint64> mSelectedFileSizes;

    // Lists: written on the run's thread, taken on the main thread.
    std::atomic<int> mBackupsetFileCount{0};
    int mBackupsetCountOnTheFly = -1;   // number of the last list an engine took
    QSet<int> mListsTaken;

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
    bool mZarnQuotaExceeded = false;
    bool mEngineOneRetryFlag = false;
    bool mEngineTwoRetryFlag = false;
    int mRetryCountEngine1 = 0;
    int mRetryCountEngine2 = 0;
    // A restart or a look for the next list is scheduled for the engine.
    bool mRetryScheduled[2] = {false, false};
    // Counts runs, so that a delay an earlier run left running does nothing.
    quint64 mRunNumber = 0;
    // Each runner's child count when the run began: a finish reported while
    // it is unchanged comes from a child of an earlier run.
    quint64 mChildBeforeRun[2] = {0, 0};
    // Each runner's last child whose verdict was read.
    quint64 mVerdictReadOfChild[2] = {0, 0};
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
    QHash<QString, qint64> mTotalSyncFileList;
    QString mFileSyncedSuccess;
    QString mFileIncSyncedSuccess;
    QString mEngineErrorStr;
    ZarnTransferSpeed mTransferSpeed;
    QDateTime mStartTime;
    std::unique_ptr<FolderEnumerator> fileListFetcher;
    QThread *mRunThread = nullptr;
    QTimer backupRestoreElapsedTimer;
    double timeElapsedSeconds = 0;
    ZarnExclusionFilter mExclusionFilter;
    std::atomic<bool> mIsExcludedFromBackupSet{false};
    std::atomic<quint64> mExcludedFilesCount{0};
};
