#pragma once

#include "engines/EngineRun.h"
#include "engines/ZarnCommandLine.h"

#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"
#include "storage/utility/OrvaneProcessLib.h"
#include "storage/utility/OrvaneProcessLibController.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QThread;
class ThumbnailHandOver;
class ZarnBackupRestoreHandlerProtocol;

// The storage-service backup and restore engine: runs the transfer utility
// as up to two child processes ("engine one" and "engine two") and talks to
// them only through the files of one working folder W: the file lists, the
// output and error files, the throttle file and the cancel file. W and its
// files are readable by this user only.
//
// A run: the owner sets the engine up (createTempFilePaths first), then
// startBackup (the enumeration, filtering and list writing run on a thread
// of their own; engines are started on the main thread) or startRestore (on
// the calling thread, the main thread). Paths found become numbered lists;
// each engine starts on its first list and takes the next unclaimed list
// when it finishes. Every run ends with exactly one outcome callback on the
// main thread; after it nothing more starts.
class ZarnBackupManager : public EngineRun,
                          public OrvaneProcessLibController,
                          public ZarnSearchControllerDelegateProtocol {
    Q_OBJECT
public:
    // Paths per list, and half a batch (950; 5000 for local runs).
    static std::atomic<int> CHANGEABLE_VALUE;
    static constexpr quint64 kLargestFat32File = 4294967295ULL;

    ZarnBackupManager();
    ~ZarnBackupManager() override;

    // Configuration, set by the owner before a run.
    void setIsLocalBackup(bool value) { mIsLocalBackup = value; }
    void setIsLocalRestore(bool value) { mIsLocalRestore = value; }
    void setIsWifiDevice(bool value) { mIsWifiDevice = value; }
    void setMirrorRestore(bool value) { mIsMirrorRestore = value; }
    void setRestoreMirrorPath(bool value) { mIsMirrorRestore = value; }
    void setIsFatFS(bool value) { isFatFS = value; }
    void setIsFolderVersionRestore(bool value) { isFolderVersionRestore = value; }
    void setFolderVersion(qint64 value) { folderVersion = value; }
    void setProxyArgument(const QString &argument) { mProxyArgument = argument; }
    void setProxyObjectWithSettingsFile(const QString &path);
    void setDelegate(ZarnBackupRestoreHandlerProtocol *delegate) { mDelegate = delegate; }
    void setTiming(const ZarnTiming &timing);
    ZarnTiming timing() const { return mTiming; }
    // The selection (setFileFolderSetForOperation): paths for a backup; for
    // an online restore remote paths, or with forOB dictionaries with
    // "FileType", "FileName", "fileSize".
    // A local restore: device folders to list and single files to look up.
    void setFolderSetForRelativeRestore(const QStringList &folders) { mFolderSetForRelativeRestore = folders; }
    void setFileSetForRestore(const QStringList &files) { mFileSetForRestore = files; }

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
    QString listFileStem() const override { return mBackupTempSourceFilePath; }

    // The throttle.
    QString getBandwidthThrottleVale() const;
    QString getCurrentBandwidthThrottleValeKey() const;
    void setBandwidthThrottleValue(const QString &value);
    QString bandWidthThrottleValue() const;
    void setBandwidthThrottle() override;
    void initBandwidthThrottle();
    void setPauseState(bool paused) { mPauseState = paused; }

    // Lists.
    void setSourceFileContents(const QString &listPath, int engine);
    QString folderForRelativeRestoreRead() const { return mFolderForRelativeRestoreRead.value_or(QString()); }

    // Starts: the first one of an engine on a list, and a restart on the list
    // now in its source file.
    void resetRunCounters();
    void ZarnfireBackupProcessForEngine(const QStringList &engineAndList) override;
    void ZarnProcessLoadsharing(OrvaneProcessLib *engine);
    OrvaneProcessLib *engineOne() const { return mEngineOne.get(); }
    OrvaneProcessLib *engineTwo() const { return mEngineTwo.get(); }
    // The vector the kind of this run takes, for an engine and its files.
    ZarnCommandLine commandLine(int engine, bool restart) const;

    // The run.
    void startBackup();
    void startRestore();
    void pause(bool paused);
    void CancelBackupProcess();
    qint64 totalBytes() const { return mTotalBytes; }

    void setPermissionDeniedFolder(const QString &folder)
    {
        if (!folder.isEmpty())
            mPermissionDeniedFoldersArr << folder;
    }
    // Splits a batch into lists and hands first lists to the engines.
    void writeRestoreSetToOperationFiles(const QStringList &paths);

    // The unscrambled key of the account's key file.
    QString privateKeyValueForUser(const QString &userName) const;
    static QString fetchDecryptedPvtKeyFilePath() { return QStringLiteral("pvtkey"); }

    // Progress and errors.
    void updateProgressOfEngine(const QString &text, OrvaneProcessLib *engine) override;
    void getErrorOfEngine(const QString &text, OrvaneProcessLib *engine) override;
    void processFinishedOfEngine(OrvaneProcessLib *engine) override;
    void parseErrorFileforEngine(OrvaneProcessLib *engine);
    void parseError() override;
    bool handleCritialErrors(const QString &text);
    bool containsFileInBackupFileLists(const QString &path, OrvaneProcessLib *engine);
    bool containsFileInSyncList(const QString &path) const { return mTotalSyncFileList.contains(path); }

    // ZarnSearchControllerDelegateProtocol.
    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller) override;
    void searchDidFinishSuccessfully(ZarnSearchController *controller) override;
    void searchDidFailWithError(const QString &error, ZarnSearchController *controller) override;
    void searchDidCancel(ZarnSearchController *) override {}

    // The enumerator (the run's thread).
    void didFoundFile(const QString &path) override;
    void didEndCalculation() override;

private:
    ChildProcessRunner *runnerOf(int engine) const override;
    bool processRuns(int engine) const override;
    void stopEngines() override { stopProcesses(); }
    void readErrorFile(int engine) override;
    void readErrorText(int engine, const QString &text) override;
    bool startNextList(int engine) override;
    void writeStopValue() override { stopRSyncOperation(); }
    void stopListing() override;
    void runEnding(Outcome outcome) override;
    void tellOutcome(Outcome outcome, const QString &message) override;
    void tellElapsedTime(const QString &text) override;
    void tellKeyPathChanged(const QString &keyPath) override;
    QString sessionFilePath() const override;

    void writeControl(const QString &path, const QString &text) const;
    void startEngine(OrvaneProcessLib *runner, int engine, const QStringList &arguments);
    // Names the engine's output and error files with the number and builds
    // the vector of this run's kind.
    QStringList prepareStart(OrvaneProcessLib *runner, int engine, int number, bool restart);
    QString operationFolderName() const;
    int engineNumber(const OrvaneProcessLib *runner) const { return runner == mEngineOne.get() ? 1 : 2; }

    // The run.
    void resetRunState();
    void runBackup() override;
    void handBatch(const QStringList &taken, bool thumbnails);
    void writeBackupSetList(const QStringList &list, int engine);
    bool continueBackupOrRestoreForEngine(OrvaneProcessLib *runner);
    void retryEngine(int engine) override;
    void cleanUpSection() override;
    void exitBackupFormally();
    void toDelegate(std::function<void(ZarnBackupRestoreHandlerProtocol *)> call);
    void reportFailedFiles(const ZarnErrorRules::FailedFiles &found, OrvaneProcessLib *runner, bool atEnd);
    QString sizeTextOfFile(const QString &path) const;

    // The restore listing.
    void listRestoreSelection();
    void listLocalRestore();
    void walkWifiDevice();
    // A record met by the walk of a Wi-Fi device's structure tree (the
    // walk's thread) becomes a pending path.
    void wifiRecordFound(const QString &recordPath);
    void lookUpNextFile();
    void searchNextFolder(ZarnSearchController *controller);
    void startFolderSearch(ZarnSearchController *controller, const QString &folder);
    ZarnSearchController *newSearchController(bool local);
    void refuseRow(const QString &path, const QString &folder) override;
    // A folder's listing failed: a failure of the run, told with its cause.
    void listingFailed(const QString &folder, const QString &error);
    // Starts the next folder's listing; false when the listing has ended.
    bool restoreListingGoesOn(ZarnSearchController *ended);
    // Hands on what a search found; true when that search ended the listing.
    bool restoreListingEndsWith(ZarnSearchController *ended);

    bool mIsLocalBackup = false;
    bool mIsLocalRestore = false;
    bool mIsWifiDevice = false;
    bool mIsMirrorRestore = false;
    bool isFatFS = false;
    bool isFolderVersionRestore = false;
    qint64 folderVersion = 0;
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
    QString mFolderForRelativeRestoreWrite;

    QString mPreviousThrottleValue;
    QString mCurrentThrottleValueKey;
    std::atomic<bool> mPauseState{false};
    QDateTime mPauseStarted;
    double mTotalPausedTime = 0;

    int mFirstStartFileNumber = -1;     // output file numbers of first starts
    int gErrorFileCount = 1;
    double mCumulativeSizeTillPreviousSession1 = 0;
    double mCumulativeSizeTillPreviousSession2 = 0;

    // The run (main thread unless atomic).
    std::atomic<int> mTempFileCount{0};
    std::atomic<bool> mShouldDecreseCount{false};
    quint64 mTotalSyncSize = 0;
    quint64 mTotalTransferedBytes = 0;
    quint64 mTotalTransferedBytes1 = 0;
    quint64 mTotalTransferedBytes2 = 0;
    // Error text each engine's current process wrote, for its end.
    QString mErrorTextOfEngine[2];

    // The restore listing.
    QStringList mFolderSetForRelativeRestore;
    int mFolderCountForRelativeRestore = 0;
    QStringList mFileSetForRestore;
    int mFileCountforRestore = 0;
    QString mWifiUserTree;
    bool mFolderListingDone = true;
    bool mFileListingDone = true;
    std::vector<std::unique_ptr<ZarnSearchController>> mSearchControllers;
    QHash<ZarnSearchController *, int> mRowsOfSearch;

    QStringList mPermissionDeniedFoldersArr;

    std::unique_ptr<OrvaneProcessLib> mEngineOne;
    std::unique_ptr<OrvaneProcessLib> mEngineTwo;
};
