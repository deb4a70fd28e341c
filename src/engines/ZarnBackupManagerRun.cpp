#include "engines/ZarnBackupManager.h"

#include "engines/EngineRunRules.h"
#include "engines/ThumbnailHandOver.h"
#include "engines/ZarnBackupRestoreHandlerProtocol.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <sys/stat.h>

std::atomic<int> ZarnBackupManager::CHANGEABLE_VALUE{950};

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

quint64 sizeOnDisk(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_size) : 0;
}

} // namespace

void ZarnBackupManager::setTiming(const ZarnTiming &timing)
{
    mTiming = timing;
    for (OrvaneProcessLib *engine : {mEngineOne.get(), mEngineTwo.get()})
        engine->setIntervalsMs(timing.ms(ZarnTiming::kTick), timing.ms(ZarnTiming::kTick));
    backupRestoreElapsedTimer.setInterval(timing.ms(ZarnTiming::kTick));
}

void ZarnBackupManager::setFileFolderSetForOperation(const QVariantList &items)
{
    mFileFolderSetForOperation = items;
    filesConsideredforOp = 0;
}

void ZarnBackupManager::setFileFoldersToBackup(const QStringList &paths)
{
    QMutexLocker lock(&mLockforSelectedFile);
    mSelectedFilePaths = paths;
    mSelectedFileSizes.clear();
}

void ZarnBackupManager::setTotalRestoreSize(const QVariantList &sizes)
{
    qint64 sum = 0;
    for (const QVariant &size : sizes)
        sum += size.toLongLong();
    mTotalRestoreFileSize = sum;
}

void ZarnBackupManager::setRunningState(bool running)
{
    mIsRunning = running;
    if (!running)
        backupRestoreElapsedTimer.stop();
}

int ZarnBackupManager::succesFileCount() const
{
    // Verification failures are taken off what is shown, never off the count
    // itself, so asking twice gives the same answer.
    return std::max(0, mSuccessCount.load() - mVerificationFailedCount);
}

QString ZarnBackupManager::fileSuccessfullySynced() const
{
    return QFileInfo(mFileSyncedSuccess).fileName();
}

QString ZarnBackupManager::fileIncSuccessSynced() const
{
    return QFileInfo(mFileIncSyncedSuccess).fileName();
}

QStringList ZarnBackupManager::filesConsideredForSync() const
{
    QMutexLocker lock(&mLockforSelectedFile);
    return mSelectedFilePaths;
}

// --- threads and delegate ---

void ZarnBackupManager::onMainThread(const std::function<void()> &work, bool wait)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, work, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void ZarnBackupManager::toDelegate(std::function<void(ZarnBackupRestoreHandlerProtocol *)> call)
{
    const auto deliver = [this, call] {
        if (mDelegate)
            call(mDelegate);
    };
    if (QThread::currentThread() == thread())
        deliver();
    else
        QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

void ZarnBackupManager::later(double seconds, std::function<void()> work)
{
    QTimer::singleShot(mTiming.ms(seconds), this, std::move(work));
}

void ZarnBackupManager::sessionLog(const QString &line)
{
    if (!mDelegate)
        return;
    const QString path = isRestore ? mDelegate->mRestoreSessionFilePath() : mDelegate->mBackupSessionFilePath();
    if (!path.isEmpty())
        HCBackupProgressLogger::progressLogger()->writeSessionLogToFileFlush(line, path, true);
}

// --- run set-up ---

void ZarnBackupManager::resetRunState()
{
    gErrorFileCount = 1;
    mBackupsetCountOnTheFly = -1;
    mFirstStartFileNumber = -1;
    mListsTaken.clear();
    mBackupsetFileCount = 0;
    mTotalBytes = 0;
    mTotalBackupSize = 0;
    mVerificationFailedCount = 0;
    mErrorCode = 0;
    mRetryCountEngine1 = mRetryCountEngine2 = 0;
    mRetryFlag1 = mRetryFlag2 = false;
    mBlockCount = 0;
    mExcludedFilesCount = 0;
    mSuccessCount = 0;
    mIncSuccessCount = 0;
    mCumulativeSizeTillPreviousSession1 = mCumulativeSizeTillPreviousSession2 = 0;
    mTotalPausedTime = 0;
    mSyncFilesCountTheFly = 0;
    mFailureCount = 0;
    mTempFileCount = 0;
    mShouldDecreseCount = false;
    filesConsideredforOp = 0;
    isEngine1Started = isEngine2Started = false;
    mCriticalErrorCalledOnce = false;
    mZarnQuotaExceeded = false;
    mIsBackupCancel = false;
    mCleanupCalledOnce = false;
    mRunEnded = false;
    mFilesEnumerationDone = false;
    mIsExcludedFromBackupSet = false;
    mAccountUnderMaintananceErrFlag = false;
    mFileSyncedSuccess.clear();
    mFileIncSyncedSuccess.clear();
    mEngineErrorStr.clear();
    mErrorTextOfEngine[0].clear();
    mErrorTextOfEngine[1].clear();
    mTotalSyncFileList.clear();
    mEngineOneBackupFileList.clear();
    mEngineTwoBackupFileList.clear();
    mTotalSize = mTotalBackedupSize = mTotalSyncSize = 0;
    mTotalTransferedBytes = mTotalTransferedBytes1 = mTotalTransferedBytes2 = 0;
    mTransferSpeed = ZarnTransferSpeed();
    mStartTime = QDateTime::currentDateTimeUtc();
    for (OrvaneProcessLib *engine : {mEngineOne.get(), mEngineTwo.get()}) {
        engine->setCumulativeSizeForSession(0);
        engine->setCumalativeIncrimaentalSkipSize(0);
        engine->setCumulativeSizeTillPrevSession(0);
        engine->SetCumulativeIncrimaentalSkipSizeTillPrevSession(0);
    }
    setProxyObjectWithSettingsFile(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting));
}

void ZarnBackupManager::startBackup()
{
    if (mRunThread)
        return;
    CHANGEABLE_VALUE = mIsLocalBackup || mIsLocalRestore ? 5000 : 950;
    isRestore = false;
    resetRunState();
    trace(QStringLiteral("In ExecuteBackup"));
    mIsBackupRunning = true;
    startRSyncOperation();
    setRunningState(true);
    if (mDestinationPath.isEmpty())
        mDestinationPath = QStringLiteral("/");
    toDelegate([this](ZarnBackupRestoreHandlerProtocol *d) { d->operationDidStart(this); });
    if (mFileFolderSetForOperation.isEmpty()) {
        // Nothing to do is done.
        trace(QStringLiteral("Exit of ExecuteBackup: due to no files/folders in backupset"));
        endRun(Outcome::Success);
        return;
    }
    fileListFetcher = std::make_unique<FolderEnumerator>();
    fileListFetcher->setDelegate(this);
    fileListFetcher->shouldEnumerateFolder(true);
    mRunThread = QThread::create([this] { runBackup(); });
    connect(mRunThread, &QThread::finished, this, [this] {
        mRunThread->deleteLater();
        mRunThread = nullptr;
    });
    mRunThread->start();
}

void ZarnBackupManager::runBackup()
{
    QStringList selection;
    for (const QVariant &item : mFileFolderSetForOperation)
        selection << item.toString();
    QStringList toEnumerate;
    if (forOB) {
        toEnumerate = getBackupSetAfterFiltration(selection);
    } else {
        for (const QString &path : selection) {
            addPendingPath(path, sizeOnDisk(path));
            ++filesConsideredforOp;
        }
    }
    fileListFetcher->getFolderSize(toEnumerate);
    trace(QStringLiteral("Exit of ExecuteBackup"));
}

// --- pending paths and lists ---

void ZarnBackupManager::addPendingPath(const QString &path, quint64 size)
{
    QMutexLocker lock(&mLockforSelectedFile);
    mSelectedFilePaths << path;
    mSelectedFileSizes.insert(path, size);
    mTotalBytes += qint64(size);
}

int ZarnBackupManager::pendingCount() const
{
    QMutexLocker lock(&mLockforSelectedFile);
    return int(mSelectedFilePaths.size());
}

QStringList ZarnBackupManager::takePendingPaths()
{
    QMutexLocker lock(&mLockforSelectedFile);
    QStringList taken;
    taken.swap(mSelectedFilePaths);
    return taken;
}

void ZarnBackupManager::didFoundFile(const QString &path)
{
    // A restore walks only a Wi-Fi device's structure tree.
    if (isRestore) {
        wifiRecordFound(path);
        return;
    }
    {
        const quint64 size = sizeOnDisk(path);
        if (mIsLocalBackup && isFatFS && size > kLargestFat32File) {
            sessionLog(QStringLiteral("[Skipped] File: %1, File size: %2 Description: The destination drive format is of "
                                      "FAT32, so it can backup files only up to 4 GB in size.")
                           .arg(path, HCUtility::formatedFileSizeAsString(QVariant::fromValue(size))));
        } else {
            addPendingPath(path, size);
        }
        if (mThumbnailController)
            mThumbnailController->checkAndConstructSourceFiles(path);
    }
    if (pendingCount() >= 2 * CHANGEABLE_VALUE)
        handBatch(takePendingPaths(), !isRestore);
}

void ZarnBackupManager::didCalculateSizeofFolder(const QVariant &size)
{
    const QVariantMap sizes = size.toMap();
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        mTotalBackupSize += it.value().toULongLong();
}

void ZarnBackupManager::handBatch(const QStringList &taken, bool thumbnails)
{
    if (mIsBackupCancel || mRunEnded)
        return;
    const QStringList kept = isRestore ? taken : getBackupSetAfterFiltration(taken);
    if (kept.isEmpty())
        return;
    writeRestoreSetToOperationFiles(kept);
    if (thumbnails && mThumbnailController)
        mThumbnailController->generateAndBackupThumbnails();
}

void ZarnBackupManager::didEndCalculation()
{
    if (isRestore) {
        wifiWalkEnded();
        return;
    }
    mShouldDecreseCount = true;
    const QStringList taken = takePendingPaths();
    if (!mIsBackupCancel && !mRunEnded)
        handBatch(taken, !isRestore);
    // Done only once the last lists are written, so that an engine asking
    // for the next list never takes "not yet written" for "no more".
    mFilesEnumerationDone = true;
    if (mIsBackupCancel || mRunEnded)
        return;
    const qint64 total = mTotalBytes;
    toDelegate([this, total](ZarnBackupRestoreHandlerProtocol *d) {
        // An outcome that came while this call waited is the run's last word.
        if (mRunEnded)
            return;
        d->backupsetSizeCalculationDidFinishSuccessfully();
        d->operationDidFinishFileListGeneration(total);
    });
    if (mBackupsetFileCount == 0)
        onMainThread([this] { exitBackupFormally(); }, false);
}

void ZarnBackupManager::exitBackupFormally()
{
    mIsBackupRunning = false;
    if (mIsBackupCancel)
        return;
    if (mFailureCount > 0) {
        trace(QStringLiteral("operationDidFailWithError 3"));
        endRun(Outcome::Failure);
    } else {
        trace(QStringLiteral("Successfully operationDidFinishSuccessfully 3"));
        endRun(Outcome::Success);
    }
}

void ZarnBackupManager::writeRestoreSetToOperationFiles(const QStringList &paths)
{
    QStringList batch = paths;
    QStringList A, B;
    quint64 sizeA = 0, sizeB = 0;
    const QString marker = QLatin1String(ZarnCommandLine::kNoRootMarker);
    bool markerMode = false;
    if (!batch.isEmpty() && batch.first() == marker) {
        batch.removeFirst();
        markerMode = true;
    }
    QHash<QString, quint64> sizes;
    if (!isRestore) {
        QMutexLocker lock(&mLockforSelectedFile);
        for (const QString &path : batch)
            sizes.insert(path, mSelectedFileSizes.take(path));
    }
    const int limit = CHANGEABLE_VALUE;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        QString path = batch.at(i);
        if (!isRestore) {
            if (forOB)
                ++filesConsideredforOp;
            // Balanced by bytes, ties to engine one.
            const quint64 size = sizes.value(path);
            if (sizeA > sizeB) {
                B << path;
                sizeB += size;
            } else {
                A << path;
                sizeA += size;
            }
            continue;
        }
        if (!mIsMirrorRestore) {
            if (markerMode) {
                if (A.isEmpty())
                    A << marker;
                if (B.isEmpty())
                    B << marker;
            } else if (!mIsLocalRestore && !mFolderForRelativeRestoreWrite.isEmpty()) {
                const qsizetype at = path.indexOf(mFolderForRelativeRestoreWrite);
                if (at >= 0)
                    path.remove(at, mFolderForRelativeRestoreWrite.size());
                path = QStringLiteral("%1/%2").arg(QFileInfo(mFolderForRelativeRestoreWrite).fileName(), path);
            }
        }
        (i % 2 == 0 ? A : B) << path;
        // Lists holding only the marker are not full yet.
        if (A.size() >= limit) {
            writeBackupSetList(A, 1);
            A.clear();
        }
        if (B.size() >= limit) {
            writeBackupSetList(B, 2);
            B.clear();
        }
    }
    const auto real = [&marker](const QStringList &list) { return !list.isEmpty() && !(list.size() == 1 && list.first() == marker); };
    if (real(A))
        writeBackupSetList(A, 1);
    if (real(B))
        writeBackupSetList(B, 2);
    if (mBackupsetFileCount == 0 && mFilesEnumerationDone) {
        endRun(Outcome::Failure, HCLocalizedString(QStringLiteral(
                                     "Unable to get the filelist due to following reasons:\n1. Empty folder(s) selected "
                                     "for restore.\n2. Intermittent internet connection.")));
    }
}

void ZarnBackupManager::writeBackupSetList(const QStringList &list, int engine)
{
    trace(QStringLiteral("In writeBackupSetList"));
    const int number = mBackupsetFileCount;
    const QString fileName = QStringLiteral("%1_%2").arg(mBackupTempSourceFilePath).arg(number);
    QString text = list.join(QLatin1Char('\n'));
    if (isRestore && !mIsMirrorRestore && !text.startsWith(QLatin1String(ZarnCommandLine::kNoRootMarker))) {
        if (mIsLocalRestore)
            text = QStringLiteral("//\n") + text;
        else
            text = QStringLiteral("%1/\n%2").arg(mFolderForRelativeRestoreWrite.section(QLatin1Char('/'), 0, -2), text);
    }
    writeFile(fileName, text);
    ++mBackupsetFileCount;
    const bool localRun = mIsLocalBackup || mIsLocalRestore;
    if (engine == 2 && localRun) {
        trace(QStringLiteral("Exit of writeBackupSetList"));
        return;
    }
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
                ZarnfireBackupProcessForEngine({QString::number(engine), fileName});
            },
            true);
        if (QThread::currentThread() != thread())
            QThread::msleep(quint64(mTiming.ms(ZarnTiming::kAfterFirstStart)));
    }
    trace(QStringLiteral("Exit of writeBackupSetList"));
}

// --- engines finishing ---

bool ZarnBackupManager::neitherEngineRuns() const
{
    return !mEngineOne->isRunning() && !mEngineTwo->isRunning();
}

void ZarnBackupManager::stopBothEngines()
{
    for (OrvaneProcessLib *engine : {mEngineTwo.get(), mEngineOne.get()})
        if (engine->isRunning())
            engine->stopProcess();
}

bool ZarnBackupManager::continueBackupOrRestoreForEngine(OrvaneProcessLib *runner)
{
    // The lowest list no engine has taken: lists go strictly in number order
    // to whichever engine finishes first.
    int next = 0;
    while (mListsTaken.contains(next))
        ++next;
    const QString list = QStringLiteral("%1_%2").arg(mBackupTempSourceFilePath).arg(next);
    if (next >= mBackupsetFileCount || !QFileInfo::exists(list))
        return false;
    mListsTaken.insert(next);
    mBackupsetCountOnTheFly = next;
    const int engine = engineNumber(runner);
    setSourceFileContents(list, engine);
    (engine == 1 ? mEngineOneBackupFileList : mEngineTwoBackupFileList).clear();
    return true;
}

void ZarnBackupManager::processFinishedOfEngine(OrvaneProcessLib *runner)
{
    if (mRunEnded)
        return;
    const int engine = engineNumber(runner);
    if (mIsBackupCancel || mAccountUnderMaintananceErrFlag) {
        stopBothEngines();
        cleanUpSection();
        return;
    }
    parseErrorFileforEngine(runner);
    if (mRunEnded)
        return;
    if (mIsBackupCancel || mAccountUnderMaintananceErrFlag || mZarnQuotaExceeded) {
        stopBothEngines();
        cleanUpSection();
        return;
    }
    bool &flag = engine == 1 ? mRetryFlag1 : mRetryFlag2;
    int &count = engine == 1 ? mRetryCountEngine1 : mRetryCountEngine2;
    const int other = engine == 1 ? mRetryCountEngine2 : mRetryCountEngine1;
    if (flag && count <= 10) {
        if (const auto delay = EngineRunRules::retryDelay(count++, other)) {
            trace(QStringLiteral("Retrying block -- %1").arg(engine));
            later(*delay, [this, engine] { retryEngine(engine); });
        } else {
            cleanUpSection();
        }
        return;
    }
    trace(EngineRunRules::finishTrace({mIsBackupCancel, mAccountUnderMaintananceErrFlag, mIsBackupRunning, isRestore,
                                       mRetryFlag1, mRetryFlag2, mBackupsetFileCount, mBackupsetCountOnTheFly,
                                       mFilesEnumerationDone}));
    const bool enumerationDone = mFilesEnumerationDone;
    if ((mIsBackupRunning || isRestore) && !mRetryFlag1 && !mRetryFlag2) {
        if (continueBackupOrRestoreForEngine(runner)) {
            trace(QStringLiteral("ZarnProcessLoadsharing--- %1").arg(engine));
            runner->SetIsOperationIsRunning(true);
            ZarnProcessLoadsharing(runner);
            return;
        }
        if (!enumerationDone) {
            // Lists are still coming: look again later, whatever their number.
            trace(QStringLiteral("processFinishedOfEngine Afer Delay 5 - Enumeration in progress"));
            QPointer<OrvaneProcessLib> again(runner);
            later(ZarnTiming::kRecheck, [this, again] {
                if (again)
                    processFinishedOfEngine(again);
            });
            return;
        }
    }
    if (neitherEngineRuns() && enumerationDone) {
        trace(QStringLiteral("Entered running condition..."));
        mEngineOneBackupFileList.clear();
        mEngineTwoBackupFileList.clear();
        mIsBackupRunning = false;
        cleanUpSection();
    }
    trace(QStringLiteral("Exit of processFinishedOfEngine:  "));
}

void ZarnBackupManager::retryEngine(int engine)
{
    if (mRunEnded)
        return;
    if (mIsBackupCancel) {
        if (neitherEngineRuns())
            cleanUpSection();
        return;
    }
    toDelegate([engine](ZarnBackupRestoreHandlerProtocol *d) { d->operationStartedRetrying(engine); });
    ZarnProcessLoadsharing(engine == 1 ? mEngineOne.get() : mEngineTwo.get());
}

void ZarnBackupManager::cleanUpSection()
{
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
        QString());
    if (!isRestore && end.message == EngineRunRules::connectionFailureText()) {
        trace(QStringLiteral("Entered error part. Retry count of both the engines have exceeded 10"));
        trace(QStringLiteral("Unable to continue backup operation. Reason: Connection Failed. Unable to connect to the "
                             "server. Try later."));
    }
    if (end.kind == EngineRunRules::Outcome::Success)
        trace(QStringLiteral("Successfully operationDidFinishSuccessfully %1").arg(isRestore ? 1 : 2));
    endRun(static_cast<Outcome>(end.kind), end.message.isEmpty() ? QString() : HCLocalizedString(end.message));
    if (isRestore) {
        emit keyPathChanged(QStringLiteral("enablePreferencesSnapshotItem"));
        if (mDelegate)
            mDelegate->didChangeKeyPathfromObject(QStringLiteral("enablePreferencesSnapshotItem"), this);
    }
}

void ZarnBackupManager::endRun(Outcome outcome, const QString &message)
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
    if (fileListFetcher)
        fileListFetcher->shouldEnumerateFolder(false);
    for (const auto &controller : mSearchControllers)
        controller->cancelSearch();
    if (outcome != Outcome::Success)
        stopBothEngines();
    backupRestoreElapsedTimer.stop();
    ZarnBackupRestoreHandlerProtocol *d = mDelegate;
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
    case Outcome::Nothing:
        break;
    }
}

// --- pause, stop, elapsed time ---

void ZarnBackupManager::pause(bool paused)
{
    if (paused) {
        if (mPauseState)
            return;
        mPauseStarted = QDateTime::currentDateTimeUtc();
        mPreviousThrottleValue = bandWidthThrottleValue();
        setBandwidthThrottleValue(QStringLiteral("-1"));
        mPauseState = true;
    } else {
        if (!mPauseState)
            return;
        setBandwidthThrottleValue(mPreviousThrottleValue);
        mPauseState = false;
        if (mPauseStarted.isValid())
            mTotalPausedTime += double(mPauseStarted.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
        mPauseStarted = QDateTime();
    }
    mEngineOne->pause(paused);
    mEngineTwo->pause(paused);
}

void ZarnBackupManager::CancelBackupProcess()
{
    trace(QStringLiteral("Start of CancelBackupProcess:  "));
    if (mRunEnded)
        return;
    stopRSyncOperation();
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    mIsBackupCancel = true;
    mFilesEnumerationDone = true;
    for (const auto &controller : mSearchControllers)
        controller->cancelSearch();
    if (neitherEngineRuns()) {
        // Nothing will report a finish: the stop is the end.
        mRetryFlag1 = mRetryFlag2 = false;
        mRetryCountEngine1 = mRetryCountEngine2 = 0;
        cleanUpSection();
        return;
    }
    if (mRetryCountEngine1 > 0 || mRetryCountEngine2 > 0)
        mRetryCountEngine1 = mRetryCountEngine2 = 0;
    stopBothEngines();
}

void ZarnBackupManager::restartElapsedTimer()
{
    backupRestoreElapsedTimer.stop();
    timeElapsedSeconds = 0;
    backupRestoreElapsedTimer.setInterval(mTiming.ms(ZarnTiming::kTick));
    backupRestoreElapsedTimer.start();
}

void ZarnBackupManager::updateBackupRestoreScreenTime()
{
    if (!mIsRunning || mRunEnded) {
        backupRestoreElapsedTimer.stop();
        return;
    }
    timeElapsedSeconds += ZarnTiming::kTick;
    const int whole = std::max(0, int(timeElapsedSeconds));
    const QString text = HCUtility::timeDisplayFormatHourMinuteSeconds(whole / 3600, whole % 3600 / 60, whole % 60);
    toDelegate([text](ZarnBackupRestoreHandlerProtocol *d) { d->operationElapsedTimeString(text); });
    if (!isRestore)
        setBandwidthThrottle();
}
