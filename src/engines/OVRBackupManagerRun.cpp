/*
 * Drives a run from set-up to its end: it resets the state, feeds found files into numbered lists,
 * gives each idle engine its next list and settles the outcome. Enumeration calls didFoundFile for
 * each file and didEndCalculation at the close; both filter the pending paths and split them
 * between the two engines. An engine that finishes claims another list through startNextList until
 * none is left, and cleanUpSection then decides how the run ended. The base class EngineRun
 * supplies shared steps, while the overrides here add the waiting starts, retries, dry runs and
 * searches of this manager.
 */
#include "engines/OVRBackupManager.h"

#include "engines/EngineRunRules.h"
#include "engines/OVRBackupRestoreHandlerProtocol.h"
#include "engines/ThumbnailHandOver.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityParsers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <sys/stat.h>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

qint64 sizeOnDisk(const QString &path)
{
    // lstat describes a symbolic link itself and not its target, so a link counts with its own
    // small size. A path that cannot be read counts as 0 bytes.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

} // namespace

// Both engines are created here, which lets the other methods use mEngineOne and mEngineTwo
// without a null check.
OVRBackupManager::OVRBackupManager()
    : mEngineOne(std::make_unique<OVRProcessLib>(this))
    , mEngineTwo(std::make_unique<OVRProcessLib>(this))
{
}

OVRBackupManager::~OVRBackupManager()
{
    // The order matters: the run thread and the tunnel launches work on this object, so they are
    // stopped or joined before the processes are taken down and the members go away.
    stopRunThread();
    for (auto &launch : mTunnelThreads)
        if (launch.first.joinable())
            launch.first.join();
    for (auto &dryRun : mDryRun)
        if (dryRun) {
            // Disconnecting first keeps the finish signal of the killed process from calling into
            // an object that is being destroyed. The wait is limited to two seconds.
            dryRun->disconnect();
            dryRun->kill();
            dryRun->waitForFinished(2000);
        }
    stopEngines();
    // Both engines are waited for even if stopEngines skipped them as not running, so neither is
    // left behind when its owner is destroyed.
    for (OVRProcessLib *runner : {mEngineOne.get(), mEngineTwo.get()})
        runner->waitUntilExit();
    mSearches.clear();
}

void OVRBackupManager::setTiming(const ZarnTiming &timing)
{
    EngineRun::setTiming(timing);
    for (OVRProcessLib *runner : {mEngineOne.get(), mEngineTwo.get()})
        runner->setFinishDelayMs(timing.ms(ZarnTiming::kTick));
}

void OVRBackupManager::setTotalAvailableQuota(double megabytes)
{
    mTotalAvailableQuota = megabytes;
    // The separate flag lets a quota of 0 be told apart from one that was never set.
    mQuotaKnown = true;
}

// --- the owner ---

QString OVRBackupManager::sessionFilePath() const
{
    return sessionFileOf(mDelegate, isRestore);
}

void OVRBackupManager::tellOutcome(Outcome outcome, const QString &message)
{
    deliverOutcome(mDelegate, this, outcome, message);
}

void OVRBackupManager::tellElapsedTime(const QString &text)
{
    if (mDelegate)
        mDelegate->operationElapsedTimeString(text);
}

void OVRBackupManager::tellKeyPathChanged(const QString &keyPath)
{
    if (mDelegate)
        mDelegate->didChangeKeyPathfromObject(keyPath, this);
}

// --- run set-up ---

void OVRBackupManager::resetRunState()
{
    resetRun();
    mWaitingStarts.clear();
    // These bytes are part of the amount done, so a value left from the last run would make the
    // new run's percentage start above zero.
    mTotalSyncSizeValue = 0;
    mSearches.clear();
    mSearchesRunning = 0;
    // The tunnel: as the daemon preference file says, never written here.
    mIsSSL = shouldEnableSSL();
    mDirectFallback = directFallbackAllowed();
    cleanExecutables();
    // The state goes to Off before launchTunnel, so whatever the launch records is not overwritten
    // afterwards.
    mTunnelState = TunnelState::Off;
    if (mIsSSL)
        launchTunnel();
}

void OVRBackupManager::startBackup()
{
    // One run at a time.
    if (mRunThread || (mIsRunning && !mRunEnded))
        return;
    // The direction is set before resetRunState and the later steps, because shared methods such
    // as stopEngines and writeRestoreSetToOperationFiles choose their behaviour by it.
    isRestore = false;
    // A pause the owner set stays: the engines start after the resume.
    mFilesEnumerationDone = false;
    resetRunState();
    startRSyncOperation();
    if (mDestinationPath.isEmpty())
        mDestinationPath = QStringLiteral("/");
    // Enumeration starts only when beginBackup returns true; the callable passed in tells the
    // delegate that the operation has started.
    if (beginBackup([this] {
            if (mDelegate)
                mDelegate->operationDidStart(this);
        }))
        startEnumeration();
}

void OVRBackupManager::runBackup()
{
    QStringList toEnumerate;
    for (const QVariant &item : mFileFolderSetForOperation) {
        const QString path = item.toString();
        if (forOB) {
            toEnumerate << path;
            continue;
        }
        // Without forOB the items are taken as single files and queued directly. They stay pending
        // until didFoundFile fills a batch or didEndCalculation takes the rest.
        addPendingPath(path, sizeOnDisk(path));
        ++filesConsideredforOp;
    }
    fileListFetcher->getFolderSize(toEnumerate);
    trace(QStringLiteral("Exit of ExecuteBackup"));
}

// --- pending paths and lists ---

void OVRBackupManager::didFoundFile(const QString &path)
{
    addPendingPath(path, sizeOnDisk(path));
    if (mThumbnailController)
        mThumbnailController->checkAndConstructSourceFiles(path);
    // The file is counted before the batch test and before any filtering, so the count covers
    // every file found and not just those that reach a list.
    ++filesConsideredforOp;
    if (pendingCount() < kBatchSize || mIsBackupCancel || mRunEnded)
        return;
    // The filter may drop a whole batch. Nothing is written then and enumeration goes on, since
    // later files can still fill a list.
    const QStringList kept = getBackupSetAfterFiltration(takePendingPaths());
    if (!kept.isEmpty())
        writeRestoreSetToOperationFiles(kept);
}

void OVRBackupManager::didEndCalculation()
{
    // The pending paths are taken even when the run is cancelled or over, so none of them stay
    // queued.
    const QStringList taken = takePendingPaths();
    if (mIsBackupCancel || mRunEnded) {
        mFilesEnumerationDone = true;
        return;
    }
    const QStringList kept = taken.isEmpty() ? taken : getBackupSetAfterFiltration(taken);
    // Done before the last split: with no list at all it reports the
    // empty or excluded selection.
    const bool nothingWritten = mBackupsetFileCount == 0 && kept.isEmpty();
    // Real lists are written while the listing is still open, and the empty call comes after the
    // flag is set, because the failure message in writeRestoreSetToOperationFiles needs
    // mFilesEnumerationDone to be true.
    if (!nothingWritten)
        writeRestoreSetToOperationFiles(kept);
    mFilesEnumerationDone = true;
    if (nothingWritten)
        writeRestoreSetToOperationFiles({});
    if (mDelegate && !mRunEnded)
        onMainThread([this] {
            // Both conditions are tested again inside the lambda, as the delegate may be gone or
            // the run over by the time the main thread gets to it.
            if (mDelegate && !mRunEnded)
                mDelegate->backupsetSizeCalculationDidFinishSuccessfully();
        }, false);
}

void OVRBackupManager::writeRestoreSetToOperationFiles(const QStringList &paths)
{
    QStringList A, B;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QString path = paths.at(i);
        if (isRestore && !shouldRestoreMirrorPath && !mFolderForRelativeRestoreWrite.isEmpty()) {
            const qsizetype at = path.indexOf(mFolderForRelativeRestoreWrite);
            if (at >= 0)
                path.remove(at, mFolderForRelativeRestoreWrite.size());
            path = QStringLiteral("%1/%2").arg(QFileInfo(mFolderForRelativeRestoreWrite).fileName(), path);
        }
        // Counting from 1, odd positions go to engine two.
        ((i + 1) % 2 == 1 ? B : A) << path;
        // A full list is written at once and its buffer reused. If kListSize were 2, five paths
        // would give engine two 1 and 3, engine one 2 and 4, and engine two a last list with 5.
        if (A.size() >= kListSize) {
            writeList(A, 1, std::nullopt);
            A.clear();
        }
        if (B.size() >= kListSize) {
            writeList(B, 2, std::nullopt);
            B.clear();
        }
    }
    if (!A.isEmpty())
        writeList(A, 1, std::nullopt);
    if (!B.isEmpty())
        writeList(B, 2, std::nullopt);
    // Callers pass an empty list on purpose to reach this test. It fires only when no list exists
    // and none can follow; while enumeration is open an empty call does nothing.
    if (mBackupsetFileCount == 0 && mFilesEnumerationDone) {
        const QString message = isRestore
                                    ? QStringLiteral("Unable to get the filelist due to following reasons:\n1. Empty "
                                                     "folder(s) selected for restore.\n2. Intermittent internet connection.")
                                    : QStringLiteral("Unable to get the filelist due to following reasons:\n1. Empty or "
                                                     "excluded folder(s) selected for Backup.\n2. Intermittent internet "
                                                     "connection.");
        endRun(Outcome::Failure, HCLocalizedString(message));
    }
}

void OVRBackupManager::writeList(const QStringList &lines, int engine, const std::optional<QString> &parentFolder)
{
    // Whether a folder was passed at all decides this, not its text: an empty string still marks a
    // restore list, while the backup split passes nullopt.
    const bool restoreList = parentFolder.has_value();
    trace(restoreList ? QStringLiteral("In writeRestoreSetList") : QStringLiteral("In writeBackupSetList"));
    writeNumberedList(lines, parentFolder, engine, true);
    trace(restoreList ? QStringLiteral("Exit of writeRestoreSetList") : QStringLiteral("Exit of writeBackupSetList"));
}

// --- engines finishing ---

bool OVRBackupManager::engineBusy(int engine) const
{
    // An engine without a running process can still have work ahead: a start that waits, a
    // scheduled retry or a dry run. Counting it as idle could end the run too early. The arrays
    // start at 0, so engine 1 uses entry 0 and engine 2 entry 1.
    return EngineRun::engineBusy(engine) || mWaitingStarts.contains(engine) || mRetryScheduled[engine - 1] ||
           mDryRun[engine - 1] != nullptr;
}

void OVRBackupManager::stopEngines()
{
    for (OVRProcessLib *runner : {mEngineTwo.get(), mEngineOne.get()}) {
        if (!runner->isRunning())
            continue;
        // The finish setting is changed before the stop call, so it is in place when the process
        // ends.
        runner->setFinishCall(false);
        if (isRestore)
            runner->stopProcessForRestore();
        else
            runner->stopProcess();
    }
}

bool OVRBackupManager::continueBackupOrRestoreForEngine(OVRProcessLib *runner)
{
    if (runner != mEngineOne.get() && runner != mEngineTwo.get())
        return false;
    // No list to claim is a normal result: false travels through startNextList to its caller, and
    // the engine gets no further work for now.
    const std::optional<QString> list = claimNextList();
    if (!list)
        return false;
    const int engine = engineNumber(runner);
    if (isRestore) {
        setParentFolder(engine, setRestoreSourceFileContents(*list, engine, User::sharedUser()->isZarnUser()));
    } else {
        // A backup clears the engine's map of finished files with each new list, so the repeat
        // check in updateProgressOfEngine covers this engine's current list. Restores do not fill
        // these maps, so there is nothing to clear for them.
        setSourceFileContents(*list, engine);
        (engine == 1 ? mEngineOneBackupFileList : mEngineTwoBackupFileList).clear();
    }
    return true;
}

void OVRBackupManager::processFinishedOfEngine(OVRProcessLib *runner)
{
    engineFinished(engineNumber(runner));
}

void OVRBackupManager::connectionLost(int engine, int restartsBefore)
{
    // Restarts 0, 1 and 2 keep the tunnel; with three or more already behind it, the engine gives
    // it up. Without SSL there is no tunnel to give up and nothing happens.
    if (restartsBefore >= 3 && mIsSSL)
        giveUpTunnel(engine);
}

bool OVRBackupManager::startNextList(int engine)
{
    OVRProcessLib *runner = runnerOf(engine);
    if (!continueBackupOrRestoreForEngine(runner))
        return false;
    trace(isRestore ? QStringLiteral("ZarnProcessLoadsharing -----1")
                    : (engine == 1 ? QStringLiteral("ZarnProcessLoadsharing--- 2")
                                   : QStringLiteral("ZarnProcessLoadsharing--- 333")));
    ZarnProcessLoadsharing(runner);
    return true;
}

void OVRBackupManager::cleanUpSection()
{
    // An empty result means the outcome is not settled yet, so the method returns without touching
    // the run and can be called again later.
    const std::optional<EngineRunRules::Outcome> end = settleOutcome(QStringLiteral("Sync down completed**"));
    if (!end)
        return;
    // A cancelled restore, or one that failed with the connection failure text, writes neither
    // restore trace; the second branch serves backups that succeeded.
    if (isRestore && end->kind != EngineRunRules::Outcome::Cancel &&
        end->message != EngineRunRules::connectionFailureText())
        trace(end->kind == EngineRunRules::Outcome::Success ? QStringLiteral("Sync down completed")
                                                            : QStringLiteral("Sync down could not be completed"));
    else if (end->kind == EngineRunRules::Outcome::Success)
        trace(QStringLiteral("Successfully completed backup"));
    finishRun(*end);
}

void OVRBackupManager::stopListing()
{
    // Starts that wait go nowhere now; a dry run ends at once.
    mWaitingStarts.clear();
    // kill does not wait for the process, and the entry stays in mDryRun, so engineBusy keeps
    // reporting that engine as busy until the entry is reset.
    for (auto &dryRun : mDryRun)
        if (dryRun)
            dryRun->kill();
    cancelSearches();
}

void OVRBackupManager::runEnding(Outcome)
{
    // The engines are told to stop before cleanExecutables runs, so the clean-up does not come
    // ahead of processes that are still working.
    stopEngines();
    cleanExecutables();
}

// --- stop ---

void OVRBackupManager::CancelBackupProcess()
{
    cancelRun();
}
