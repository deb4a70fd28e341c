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
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

} // namespace

OVRBackupManager::OVRBackupManager()
    : mEngineOne(std::make_unique<OVRProcessLib>(this))
    , mEngineTwo(std::make_unique<OVRProcessLib>(this))
{
    connect(&backupRestoreElapsedTimer, &QTimer::timeout, this, &OVRBackupManager::updateBackupRestoreScreenTime);
}

OVRBackupManager::~OVRBackupManager()
{
    mRunEnded = true;
    mIsBackupCancel = true;
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    if (mRunThread) {
        // The list writer may be waiting for the main thread.
        while (!mRunThread->wait(10))
            QCoreApplication::processEvents();
        delete mRunThread;
        mRunThread = nullptr;
    }
    for (auto &launch : mTunnelThreads)
        if (launch.first.joinable())
            launch.first.join();
    for (auto &dryRun : mDryRun)
        if (dryRun) {
            dryRun->disconnect();
            dryRun->kill();
            dryRun->waitForFinished(2000);
        }
    stopEnginesQuietly();
    for (OVRProcessLib *runner : {mEngineOne.get(), mEngineTwo.get()})
        runner->waitUntilExit();
    mSearches.clear();
}

void OVRBackupManager::setTiming(const ZarnTiming &timing)
{
    mTiming = timing;
    for (OVRProcessLib *runner : {mEngineOne.get(), mEngineTwo.get()})
        runner->setFinishDelayMs(timing.ms(ZarnTiming::kTick));
    backupRestoreElapsedTimer.setInterval(timing.ms(ZarnTiming::kTick));
}

void OVRBackupManager::setFileFolderSetForOperation(const QVariantList &items)
{
    mFileFolderSetForOperation = items;
    filesConsideredforOp = 0;
}

void OVRBackupManager::setFileFoldersToBackup(const QStringList &paths)
{
    QMutexLocker lock(&mLockforSelectedFile);
    mSelectedFilePaths = paths;
}

void OVRBackupManager::setTotalRestoreSize(const QVariantList &sizes)
{
    qint64 sum = 0;
    for (const QVariant &size : sizes)
        sum += size.toLongLong();
    mTotalRestoreFileSize = sum;
}

void OVRBackupManager::setTotalAvailableQuota(double megabytes)
{
    mTotalAvailableQuota = megabytes;
    mQuotaKnown = true;
}

void OVRBackupManager::setRunningState(bool running)
{
    mIsRunning = running;
    if (!running)
        backupRestoreElapsedTimer.stop();
}

QString OVRBackupManager::fileSuccessfullySynced() const
{
    return QFileInfo(mFileSyncedSuccess).fileName();
}

QString OVRBackupManager::fileIncSuccessSynced() const
{
    return QFileInfo(mFileIncSyncedSuccess).fileName();
}

QStringList OVRBackupManager::filesConsideredForSync() const
{
    QMutexLocker lock(&mLockforSelectedFile);
    return mSelectedFilePaths;
}

QStringList OVRBackupManager::getBackupSetAfterFiltration(const QStringList &paths)
{
    const QStringList result = mExclusionFilter.filterBatch(paths);
    const QStringList skipped = mExclusionFilter.skipped();
    if (!skipped.isEmpty()) {
        if (!isRestore)
            mExcludedFilesCount += quint64(skipped.size());
        mIsExcludedFromBackupSet = true;
    }
    return result;
}

// --- threads and delegate ---

void OVRBackupManager::onMainThread(const std::function<void()> &work, bool wait)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, work, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void OVRBackupManager::later(double seconds, std::function<void()> work)
{
    QTimer::singleShot(mTiming.ms(seconds), this, std::move(work));
}

void OVRBackupManager::sessionLog(const QString &line)
{
    if (!mDelegate)
        return;
    const QString path = isRestore ? mDelegate->mRestoreSessionFilePath() : mDelegate->mBackupSessionFilePath();
    if (!path.isEmpty())
        HCBackupProgressLogger::progressLogger()->writeSessionLogToFileFlush(line, path, true);
}

// --- run set-up ---

void OVRBackupManager::resetRunState()
{
    mBackupsetCountOnTheFly = -1;
    mListsTaken.clear();
    mBackupsetFileCount = 0;
    mTotalBytes = 0;
    mTotalBackupSize = 0;
    mTotalBackedupSize = 0;
    mVerificationFailedCount = 0;
    mErrorCode = 0;
    mRetryCountEngine1 = mRetryCountEngine2 = 0;
    mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
    mRetryScheduled[0] = mRetryScheduled[1] = false;
    mWaitingStarts.clear();
    mBlockCount = 0;
    mExcludedFilesCount = 0;
    mSuccessCount = 0;
    mIncSuccessCount = 0;
    mSyncFilesCountTheFly = 0;
    mFailureCount = 0;
    filesConsideredforOp = 0;
    isEngine1Started = isEngine2Started = false;
    mCriticalErrorCalledOnce = false;
    mZarnQuotaExceeded = false;
    mIsBackupCancel = false;
    mCleanupCalledOnce = false;
    mRunEnded = false;
    mIsExcludedFromBackupSet = false;
    mAccountUnderMaintananceErrFlag = false;
    mFileSyncedSuccess.clear();
    mFileIncSyncedSuccess.clear();
    mEngineErrorStr.clear();
    mTotalSyncFileList.clear();
    mTotalSyncSizeValue = 0;
    mEngineOneBackupFileList.clear();
    mEngineTwoBackupFileList.clear();
    mTotalSize = 0;
    mTransferSpeed = ZarnTransferSpeed();
    mStartTime = QDateTime::currentDateTimeUtc();
    mSearches.clear();
    mSearchesRunning = 0;
    for (OVRProcessLib *runner : {mEngineOne.get(), mEngineTwo.get()}) {
        runner->setCumulativeSizeForSession(0);
        runner->setCumalativeIncrimaentalSkipSize(0);
        runner->setCumulativeSizeTillPrevSession(0);
        runner->SetCumulativeIncrimaentalSkipSizeTillPrevSession(0);
    }
    // The tunnel: as the daemon preference file says, never written here.
    mIsSSL = shouldEnableSSL();
    mDirectFallback = directFallbackAllowed();
    cleanExecutables();
    mTunnelState = TunnelState::Off;
    if (mIsSSL)
        launchTunnel();
}

void OVRBackupManager::startBackup()
{
    // One run at a time.
    if (mRunThread || (mIsRunning && !mRunEnded))
        return;
    isRestore = false;
    // A pause the owner set stays: the engines start after the resume.
    trace(QStringLiteral("In ExecuteBackup"));
    mFilesEnumerationDone = false;
    resetRunState();
    mIsBackupRunning = true;
    startRSyncOperation();
    setRunningState(true);
    if (mDestinationPath.isEmpty())
        mDestinationPath = QStringLiteral("/");
    if (mDelegate)
        mDelegate->operationDidStart(this);
    if (mFileFolderSetForOperation.isEmpty()) {
        // Nothing to do is done.
        trace(QStringLiteral("Exit of ExecuteBackup: due to no files/folders in backupset"));
        mFilesEnumerationDone = true;
        endRun(Outcome::Success);
        return;
    }
    fileListFetcher = std::make_unique<FolderEnumerator>();
    fileListFetcher->setDelegate(this);
    fileListFetcher->shouldEnumerateFolder(true);
    mRunThread = QThread::create([this] { runBackup(); });
    connect(mRunThread, &QThread::finished, this, [this] {
        if (!mRunThread)
            return;
        mRunThread->deleteLater();
        mRunThread = nullptr;
    });
    mRunThread->start();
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
        addPendingPath(path);
        mTotalBytes += sizeOnDisk(path);
        ++filesConsideredforOp;
    }
    fileListFetcher->getFolderSize(toEnumerate);
    trace(QStringLiteral("Exit of ExecuteBackup"));
}

// --- pending paths and lists ---

void OVRBackupManager::addPendingPath(const QString &path)
{
    QMutexLocker lock(&mLockforSelectedFile);
    mSelectedFilePaths << path;
}

int OVRBackupManager::pendingCount() const
{
    QMutexLocker lock(&mLockforSelectedFile);
    return int(mSelectedFilePaths.size());
}

QStringList OVRBackupManager::takePendingPaths()
{
    QMutexLocker lock(&mLockforSelectedFile);
    QStringList taken;
    taken.swap(mSelectedFilePaths);
    return taken;
}

void OVRBackupManager::didFoundFile(const QString &path)
{
    addPendingPath(path);
    mTotalBytes += sizeOnDisk(path);
    if (mThumbnailController)
        mThumbnailController->checkAndConstructSourceFiles(path);
    ++filesConsideredforOp;
    if (pendingCount() < kBatchSize || mIsBackupCancel || mRunEnded)
        return;
    const QStringList kept = getBackupSetAfterFiltration(takePendingPaths());
    if (!kept.isEmpty())
        writeRestoreSetToOperationFiles(kept);
}

void OVRBackupManager::didCalculateSizeofFolder(const QVariant &size)
{
    const QVariantMap sizes = size.toMap();
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        mTotalBackupSize += it.value().toULongLong();
}

void OVRBackupManager::didEndCalculation()
{
    const QStringList taken = takePendingPaths();
    if (mIsBackupCancel || mRunEnded) {
        mFilesEnumerationDone = true;
        return;
    }
    const QStringList kept = taken.isEmpty() ? taken : getBackupSetAfterFiltration(taken);
    // Done before the last split: with no list at all it reports the
    // empty or excluded selection.
    const bool nothingWritten = mBackupsetFileCount == 0 && kept.isEmpty();
    if (!nothingWritten)
        writeRestoreSetToOperationFiles(kept);
    mFilesEnumerationDone = true;
    if (nothingWritten)
        writeRestoreSetToOperationFiles({});
    if (mDelegate && !mRunEnded)
        onMainThread([this] {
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
    const bool restoreList = parentFolder.has_value();
    trace(restoreList ? QStringLiteral("In writeRestoreSetList") : QStringLiteral("In writeBackupSetList"));
    const int number = mBackupsetFileCount;
    const QString fileName = QStringLiteral("%1_%2").arg(mFiles.listStem).arg(number);
    const QString text = lines.join(QLatin1Char('\n'));
    writeFile(fileName, restoreList ? QStringLiteral("%1\n%2").arg(*parentFolder, text) : text);
    ++mBackupsetFileCount;
    std::atomic<bool> &started = engine == 1 ? isEngine1Started : isEngine2Started;
    if (!started && !mIsBackupCancel && !mRunEnded) {
        onMainThread(
            [this, engine, fileName, number, &started] {
                // A stop or an outcome that came meanwhile starts nothing;
                // nor does a list the other engine, finishing first, took
                // since it was written: this engine waits for a later one.
                if (mIsBackupCancel || mRunEnded || started || mListsTaken.contains(number))
                    return;
                started = true;
                mListsTaken.insert(number);
                mBackupsetCountOnTheFly = std::max(mBackupsetCountOnTheFly, number);
                ZarnfireBackupProcessForEngine({QString::number(engine), fileName});
            },
            true);
    }
    trace(restoreList ? QStringLiteral("Exit of writeRestoreSetList") : QStringLiteral("Exit of writeBackupSetList"));
}

// --- engines finishing ---

bool OVRBackupManager::engineBusy(int engine) const
{
    return runnerOf(engine)->isRunning() || mWaitingStarts.contains(engine) || mRetryScheduled[engine - 1] ||
           mDryRun[engine - 1] != nullptr;
}

void OVRBackupManager::stopEnginesQuietly()
{
    for (OVRProcessLib *runner : {mEngineTwo.get(), mEngineOne.get()}) {
        if (!runner->isRunning())
            continue;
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
    // The lowest list no engine has taken: lists go strictly in number order
    // to whichever engine finishes first.
    int next = 0;
    while (mListsTaken.contains(next))
        ++next;
    const QString list = QStringLiteral("%1_%2").arg(mFiles.listStem).arg(next);
    if (next >= mBackupsetFileCount || !QFileInfo::exists(list))
        return false;
    mListsTaken.insert(next);
    mBackupsetCountOnTheFly = std::max(mBackupsetCountOnTheFly, next);
    const int engine = engineNumber(runner);
    if (isRestore) {
        setParentFolder(engine, setRestoreSourceFileContents(list, engine, User::sharedUser()->isZarnUser()));
    } else {
        setSourceFileContents(list, engine);
        (engine == 1 ? mEngineOneBackupFileList : mEngineTwoBackupFileList).clear();
    }
    return true;
}

void OVRBackupManager::processFinishedOfEngine(OVRProcessLib *runner)
{
    if (mRunEnded)
        return;
    const int engine = engineNumber(runner);
    if (mIsBackupCancel || mAccountUnderMaintananceErrFlag) {
        stopEnginesQuietly();
        cleanUpSection();
        return;
    }
    parseErrorFileforEngine(runner);
    if (mRunEnded)
        return;
    if (mIsBackupCancel || mAccountUnderMaintananceErrFlag) {
        stopEnginesQuietly();
        cleanUpSection();
        return;
    }
    if (mZarnQuotaExceeded) {
        // Over quota: the lists being sent finish, no list follows.
        if (neitherEngineRuns())
            cleanUpSection();
        return;
    }
    bool &flag = engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag;
    int &count = engine == 1 ? mRetryCountEngine1 : mRetryCountEngine2;
    const int other = engine == 1 ? mRetryCountEngine2 : mRetryCountEngine1;
    if (flag && count <= 10) {
        const int was = count++;
        if (was >= 3 && mIsSSL)
            giveUpTunnel(engine);
        if (const auto delay = EngineRunRules::retryDelay(was, other)) {
            trace(QStringLiteral("Retrying block -- %1").arg(engine));
            mRetryScheduled[engine - 1] = true;
            later(*delay, [this, engine] { retryEngine(engine); });
        } else {
            cleanUpSection();
        }
        return;
    }
    trace(EngineRunRules::finishTrace({mIsBackupCancel, mAccountUnderMaintananceErrFlag, mIsBackupRunning, isRestore,
                                       mEngineOneRetryFlag, mEngineTwoRetryFlag, mBackupsetFileCount, mBackupsetCountOnTheFly,
                                       mFilesEnumerationDone}));
    const bool enumerationDone = mFilesEnumerationDone;
    if ((mIsBackupRunning || isRestore) && !mEngineOneRetryFlag && !mEngineTwoRetryFlag) {
        if (continueBackupOrRestoreForEngine(runner)) {
            trace(isRestore ? QStringLiteral("ZarnProcessLoadsharing -----1")
                            : (engine == 1 ? QStringLiteral("ZarnProcessLoadsharing--- 2")
                                           : QStringLiteral("ZarnProcessLoadsharing--- 333")));
            ZarnProcessLoadsharing(runner);
            return;
        }
        if (!enumerationDone) {
            // Lists are still coming: look again later.
            trace(QStringLiteral("processFinishedOfEngine Afer Delay 5 - Enumeration in progress"));
            mRetryScheduled[engine - 1] = true;
            later(ZarnTiming::kRecheck, [this, engine] {
                mRetryScheduled[engine - 1] = false;
                if (!mRunEnded)
                    processFinishedOfEngine(runnerOf(engine));
            });
            return;
        }
    }
    endIfIdle();
    trace(QStringLiteral("Exit of processFinishedOfEngine:  "));
}

void OVRBackupManager::endIfIdle()
{
    // The last engine to finish decides.
    if (mRunEnded || !neitherEngineRuns() || !mFilesEnumerationDone)
        return;
    trace(QStringLiteral("Entered running condition..."));
    mEngineOneBackupFileList.clear();
    mEngineTwoBackupFileList.clear();
    if (!isRestore && !mEngineOneRetryFlag && !mEngineTwoRetryFlag)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(QStringLiteral("Entered successful part."),
                                                                          true);
    mIsBackupRunning = false;
    cleanUpSection();
}

void OVRBackupManager::cleanUpSection()
{
    if (QThread::currentThread() != thread()) {
        onMainThread([this] { cleanUpSection(); }, false);
        return;
    }
    if (mCleanupCalledOnce.exchange(true) || mRunEnded) {
        trace(QStringLiteral("cleanUpSection---- already Called"));
        return;
    }
    parseError();
    if (mRunEnded)
        return;
    const EngineRunRules::Outcome end = EngineRunRules::outcomeOf(
        {isRestore, mRetryCountEngine1, mRetryCountEngine2, mIsBackupCancel, mZarnQuotaExceeded,
         mAccountUnderMaintananceErrFlag, mFailureCount},
        QStringLiteral("Sync down completed**"));
    if (!isRestore && end.message == EngineRunRules::connectionFailureText()) {
        trace(QStringLiteral("Entered error part. Retry count of both the engines have exceeded 10"));
        trace(QStringLiteral("Unable to continue backup operation. Reason: Connection Failed. Unable to connect to the "
                             "server. Try later."));
    }
    if (isRestore && end.kind != EngineRunRules::Outcome::Cancel && end.message != EngineRunRules::connectionFailureText())
        trace(end.kind == EngineRunRules::Outcome::Success ? QStringLiteral("Sync down completed")
                                                           : QStringLiteral("Sync down could not be completed"));
    else if (end.kind == EngineRunRules::Outcome::Success)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(QStringLiteral("Successfully completed backup"),
                                                                          true);
    endRun(static_cast<Outcome>(end.kind), end.message.isEmpty() ? QString() : HCLocalizedString(end.message));
    if (isRestore) {
        emit keyPathChanged(QStringLiteral("enablePreferencesSnapshotItem"));
        if (mDelegate)
            mDelegate->didChangeKeyPathfromObject(QStringLiteral("enablePreferencesSnapshotItem"), this);
    }
}

void OVRBackupManager::endRun(Outcome outcome, const QString &message)
{
    if (QThread::currentThread() != thread()) {
        onMainThread([this, outcome, message] { endRun(outcome, message); }, false);
        return;
    }
    if (mRunEnded.exchange(true))
        return;
    mCleanupCalledOnce = true;
    mIsBackupRunning = false;
    mFilesEnumerationDone = true;
    mWaitingStarts.clear();
    if (fileListFetcher)
        fileListFetcher->shouldEnumerateFolder(false);
    cancelSearches();
    for (auto &dryRun : mDryRun)
        if (dryRun)
            dryRun->kill();
    stopEnginesQuietly();
    backupRestoreElapsedTimer.stop();
    cleanExecutables();
    OVRBackupRestoreHandlerProtocol *d = mDelegate;
    if (!d)
        return;
    switch (outcome) {
    case Outcome::Success:
        d->operationDidFinishSuccessfully(this);
        break;
    case Outcome::Failure:
        d->operationDidFailWithError(message, this);
        break;
    case Outcome::OverQuota:
        d->operationDidFailWithOverQuota(message);
        break;
    case Outcome::Cancel:
        d->operationDidCancel(this);
        break;
    }
}

// --- stop, elapsed time ---

void OVRBackupManager::CancelBackupProcess()
{
    trace(QStringLiteral("Start of CancelBackupProcess:  "));
    if (mRunEnded)
        return;
    EngineControlFiles::write(mFiles.cancelFile, QStringLiteral("3"));
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    mIsBackupCancel = true;
    mFilesEnumerationDone = true;
    // Starts that wait go nowhere now; a dry run ends at once.
    mWaitingStarts.clear();
    mRetryScheduled[0] = mRetryScheduled[1] = false;
    for (auto &dryRun : mDryRun)
        if (dryRun)
            dryRun->kill();
    cancelSearches();
    if (neitherEngineRuns()) {
        // Nothing will report a finish: the stop is the end.
        mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        mRetryCountEngine1 = mRetryCountEngine2 = 0;
        cleanUpSection();
        return;
    }
    if (mRetryCountEngine1 > 0 || mRetryCountEngine2 > 0)
        mRetryCountEngine1 = mRetryCountEngine2 = 0;
    // The first finish report ends the run; it stops the other quietly.
    for (OVRProcessLib *runner : {mEngineTwo.get(), mEngineOne.get()})
        if (runner->isRunning())
            runner->stopProcess();
}

void OVRBackupManager::restartElapsedTimer()
{
    backupRestoreElapsedTimer.stop();
    timeElapsedSeconds = 0;
    backupRestoreElapsedTimer.setInterval(mTiming.ms(ZarnTiming::kTick));
    backupRestoreElapsedTimer.start();
}

void OVRBackupManager::updateBackupRestoreScreenTime()
{
    if (!mIsRunning || mRunEnded) {
        backupRestoreElapsedTimer.stop();
        return;
    }
    timeElapsedSeconds += ZarnTiming::kTick;
    const int whole = std::max(0, int(timeElapsedSeconds));
    const QString text = HCUtility::timeDisplayFormatHourMinuteSeconds(whole / 3600, whole % 3600 / 60, whole % 60);
    if (mDelegate)
        mDelegate->operationElapsedTimeString(text);
    if (!isRestore)
        setBandwidthThrottle();
}
