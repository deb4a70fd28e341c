/*
 * Feeds a backup or restore to two engine processes. Paths found by a walk or a search gather as
 * pending, are split into two lists, one per engine, and are written as numbered files that an
 * engine claims whenever it has finished its previous one. Backup paths are filtered before the
 * split, while restore paths arrive already checked. The walk may run off the manager's thread, so
 * most reports to the delegate are passed to that thread first. The listing may be flagged as done
 * only after its last lists are written, because that flag tells an idle engine whether to expect
 * more.
 */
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

// Path limit per restore list, and half the number of pending paths that triggers a write: at 950,
// the walk hands over at 1900. It is static, so all managers share one value, and atomic because
// the walk's thread reads it too.
std::atomic<int> ZarnBackupManager::CHANGEABLE_VALUE{950};

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// Uses lstat, so a symbolic link counts with its own size and not its target's. A path that cannot
// be read gives 0, the same as an empty file.
quint64 sizeOnDisk(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_size) : 0;
}

} // namespace

void ZarnBackupManager::setTiming(const ZarnTiming &timing)
{
    EngineRun::setTiming(timing);
    for (OrvaneProcessLib *engine : {mEngineOne.get(), mEngineTwo.get()})
        engine->setIntervalsMs(timing.ms(ZarnTiming::kTick), timing.ms(ZarnTiming::kTick));
}

// --- the engine's processes and its owner ---

ChildProcessRunner *ZarnBackupManager::runnerOf(int engine) const
{
    return engine == 1 ? mEngineOne.get() : mEngineTwo.get();
}

bool ZarnBackupManager::processRuns(int engine) const
{
    return (engine == 1 ? mEngineOne : mEngineTwo)->isRunning();
}

void ZarnBackupManager::toDelegate(std::function<void(ZarnBackupRestoreHandlerProtocol *)> call)
{
    // The delegate is looked up when the call is delivered, not when it is queued, so one cleared
    // in the meantime is skipped. The call is captured by value because it may outlive the
    // caller's frame.
    const auto deliver = [this, call] {
        if (mDelegate)
            call(mDelegate);
    };
    // On the manager's own thread the delegate has heard the call before this returns. From
    // another thread the call is queued and the caller goes on at once, so state that may change
    // meanwhile must be checked again inside the call.
    if (QThread::currentThread() == thread())
        deliver();
    else
        QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

void ZarnBackupManager::tellElapsedTime(const QString &text)
{
    toDelegate([text](ZarnBackupRestoreHandlerProtocol *d) { d->operationElapsedTimeString(text); });
}

void ZarnBackupManager::tellKeyPathChanged(const QString &keyPath)
{
    if (mDelegate)
        mDelegate->didChangeKeyPathfromObject(keyPath, this);
}

QString ZarnBackupManager::sessionFilePath() const
{
    return sessionFileOf(mDelegate, isRestore);
}

void ZarnBackupManager::tellOutcome(Outcome outcome, const QString &message)
{
    deliverOutcome(mDelegate, this, outcome, message);
}

// --- run set-up ---

void ZarnBackupManager::resetRunState()
{
    resetRun();
    gErrorFileCount = 1;
    mFirstStartFileNumber = -1;
    mCumulativeSizeTillPreviousSession1 = mCumulativeSizeTillPreviousSession2 = 0;
    mTotalPausedTime = 0;
    mTempFileCount = 0;
    mShouldDecreseCount = false;
    // A flag left over from the previous run would make an engine take a list not yet written for
    // the end of the work. startRestore sets its own value after this reset, so the reset has to
    // come first.
    mFilesEnumerationDone = false;
    mErrorTextOfEngine[0].clear();
    mErrorTextOfEngine[1].clear();
    mTotalSyncSize = 0;
    mTotalTransferedBytes = mTotalTransferedBytes1 = mTotalTransferedBytes2 = 0;
    setProxyObjectWithSettingsFile(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting));
}

void ZarnBackupManager::startBackup()
{
    // While a run thread exists a second start is ignored, before any state of the current run is
    // touched.
    if (mRunThread)
        return;
    CHANGEABLE_VALUE = mIsLocalBackup || mIsLocalRestore ? 5000 : 950;
    isRestore = false;
    resetRunState();
    startRSyncOperation();
    if (mDestinationPath.isEmpty())
        mDestinationPath = QStringLiteral("/");
    if (beginBackup([this] { toDelegate([this](ZarnBackupRestoreHandlerProtocol *d) { d->operationDidStart(this); }); }))
        startEnumeration();
}

// With forOB set, the filtered selection is walked for its files. Otherwise the selected paths
// become pending as they stand, and the walk gets an empty list.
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
            addPendingPath(path, qint64(sizeOnDisk(path)));
            // Counted here because these paths are not walked; with forOB set,
            // writeRestoreSetToOperationFiles counts them instead, so no path counts twice.
            ++filesConsideredforOp;
        }
    }
    fileListFetcher->getFolderSize(toEnumerate);
    trace(QStringLiteral("Exit of ExecuteBackup"));
}

// --- pending paths and lists ---

void ZarnBackupManager::didFoundFile(const QString &path)
{
    // A restore walks only a Wi-Fi device's structure tree.
    if (isRestore) {
        wifiRecordFound(path);
    } else {
        const quint64 size = sizeOnDisk(path);
        // Concerns only local backups to a FAT drive. A file exactly at the limit still passes; a
        // larger one is logged and left out without raising mFailureCount here.
        if (mIsLocalBackup && isFatFS && size > kLargestFat32File) {
            sessionLog(QStringLiteral("[Skipped] File: %1, File size: %2 Description: The destination drive format is of "
                                      "FAT32, so it can backup files only up to 4 GB in size.")
                           .arg(path, HCUtility::formatedFileSizeAsString(QVariant::fromValue(size))));
        } else {
            addPendingPath(path, qint64(size));
        }
        if (mThumbnailController)
            mThumbnailController->checkAndConstructSourceFiles(path);
    }
    // Twice the limit, because the batch is split between two engines.
    if (pendingCount() >= 2 * CHANGEABLE_VALUE)
        handBatch(takePendingPaths(), !isRestore);
}

void ZarnBackupManager::handBatch(const QStringList &taken, bool thumbnails)
{
    if (mIsBackupCancel || mRunEnded)
        return;
    // Filtering can leave nothing of a backup batch, and then no list is written for it.
    const QStringList kept = isRestore ? taken : getBackupSetAfterFiltration(taken);
    if (kept.isEmpty())
        return;
    writeRestoreSetToOperationFiles(kept);
    if (thumbnails && mThumbnailController)
        mThumbnailController->generateAndBackupThumbnails();
}

void ZarnBackupManager::didEndCalculation()
{
    if (!isRestore)
        mShouldDecreseCount = true;
    // Taken even when the run is cancelled, so that no pending paths stay behind.
    const QStringList taken = takePendingPaths();
    if (!mIsBackupCancel && !mRunEnded)
        handBatch(taken, !isRestore);
    // Done only once the last lists are written, so that an engine asking
    // for the next list never takes "not yet written" for "no more".
    mFilesEnumerationDone = true;
    if (mIsBackupCancel || mRunEnded)
        return;
    const qint64 total = mTotalBytes;
    toDelegate([this, total, restore = isRestore](ZarnBackupRestoreHandlerProtocol *d) {
        // An outcome that came while this call waited is the run's last word.
        if (mRunEnded)
            return;
        // A restore's walk of a Wi-Fi device calculates no backup set.
        if (!restore)
            d->backupsetSizeCalculationDidFinishSuccessfully();
        d->operationDidFinishFileListGeneration(total);
    });
    // Without a list no engine has work whose finish could end the run, so it is ended from here.
    if (mBackupsetFileCount == 0)
        onMainThread([this] { exitBackupFormally(); }, false);
}

// Ends a run that produced no list. An empty backup is a success, but a Wi-Fi restore whose two
// records were both refused has mFailureCount 2 and fails. A cancelled run gets no outcome here.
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

// Splits a batch for both backups and restores. A leading marker line says that the paths have no
// common root; it is taken off here and, unless this is a mirror restore, put back at the head of
// each list.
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
    // Only a backup balances by size. A restore deals its paths by turn: even positions go to A,
    // odd ones to B.
    const QHash<QString, qint64> sizes = isRestore ? QHash<QString, qint64>() : takePendingSizes(batch);
    const int limit = CHANGEABLE_VALUE;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        QString path = batch.at(i);
        if (!isRestore) {
            if (forOB)
                ++filesConsideredforOp;
            // Balanced by bytes, ties to engine one.
            const quint64 size = quint64(std::max<qint64>(0, sizes.value(path)));
            // Sizes 10, 4, 5 and 3 go to A, B, B and B: A's 10 exceeds B's 0, 4 and 9 in turn. B
            // then holds 12, so the next file goes to A.
            if (sizeA > sizeB) {
                B << path;
                sizeB += size;
            } else {
                A << path;
                sizeA += size;
            }
            // Skips the limit checks below, so one call writes at most one backup list per engine,
            // whatever its length.
            continue;
        }
        if (!mIsMirrorRestore) {
            if (markerMode) {
                // Both lists get the marker even if only one receives a path. A single file leaves
                // B with the marker alone, which the check after the loop keeps from being
                // written.
                if (A.isEmpty())
                    A << marker;
                if (B.isEmpty())
                    B << marker;
            } else if (!mIsLocalRestore && !mFolderForRelativeRestoreWrite.isEmpty()) {
                // Makes the path relative to the folder's parent, which writeBackupSetList puts in
                // the header. For folder "/a/b/docs", "/a/b/docs/x.txt" is cut to "/x.txt" and
                // becomes "docs//x.txt" under the root "/a/b/". This relies on
                // mFolderForRelativeRestoreWrite still naming the folder the batch came from.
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
    // Listing complete and no list written: the run fails. listLocalRestore passes an empty batch
    // to get here. didEndCalculation sets the flag only after its last batch, so there
    // exitBackupFormally decides instead.
    if (mBackupsetFileCount == 0 && mFilesEnumerationDone) {
        endRun(Outcome::Failure, HCLocalizedString(QStringLiteral(
                                     "Unable to get the filelist due to following reasons:\n1. Empty folder(s) selected "
                                     "for restore.\n2. Intermittent internet connection.")));
    }
}

void ZarnBackupManager::writeBackupSetList(const QStringList &list, int engine)
{
    trace(QStringLiteral("In writeBackupSetList"));
    // A restore list names its root on the first line, unless the list says
    // it has none.
    std::optional<QString> header;
    const bool rootless = !list.isEmpty() && list.first().startsWith(QLatin1String(ZarnCommandLine::kNoRootMarker));
    // The root is the parent of the folder being restored: "/a/b/docs" gives "/a/b/", and a plain
    // "docs" gives "/". Backups, mirror restores and rootless lists keep the header unset.
    if (isRestore && !mIsMirrorRestore && !rootless)
        header = mIsLocalRestore ? QStringLiteral("//")
                                 : QStringLiteral("%1/").arg(mFolderForRelativeRestoreWrite.section(QLatin1Char('/'), 0, -2));
    // Engine two has no part in local runs.
    const bool mayStart = !(engine == 2 && (mIsLocalBackup || mIsLocalRestore));
    // The wait is skipped on the manager's own thread, whose event loop it would block.
    if (writeNumberedList(list, header, engine, mayStart) && QThread::currentThread() != thread())
        QThread::msleep(quint64(mTiming.ms(ZarnTiming::kAfterFirstStart)));
    trace(QStringLiteral("Exit of writeBackupSetList"));
}

// --- engines finishing ---

bool ZarnBackupManager::continueBackupOrRestoreForEngine(OrvaneProcessLib *runner)
{
    // The claim names no engine: both draw on the same lists, so the one that finishes sooner
    // takes the next.
    const std::optional<QString> list = claimNextList();
    if (!list)
        return false;
    const int engine = engineNumber(runner);
    setSourceFileContents(*list, engine);
    backupFileList(engine).clear();
    return true;
}

void ZarnBackupManager::processFinishedOfEngine(OrvaneProcessLib *runner)
{
    engineFinished(engineNumber(runner));
}

void ZarnBackupManager::readErrorFile(int engine)
{
    parseErrorFileforEngine(engine == 1 ? mEngineOne.get() : mEngineTwo.get());
}

void ZarnBackupManager::readErrorText(int engine, const QString &text)
{
    getErrorOfEngine(text, engine == 1 ? mEngineOne.get() : mEngineTwo.get());
}

bool ZarnBackupManager::startNextList(int engine)
{
    OrvaneProcessLib *runner = engine == 1 ? mEngineOne.get() : mEngineTwo.get();
    if (!continueBackupOrRestoreForEngine(runner))
        return false;
    trace(QStringLiteral("ZarnProcessLoadsharing--- %1").arg(engine));
    runner->SetIsOperationIsRunning(true);
    ZarnProcessLoadsharing(runner);
    return true;
}

// Claims no new list, so the engine runs again with the one it already has. A run stopped while
// the retry was waiting is left alone.
void ZarnBackupManager::retryEngine(int engine)
{
    if (stoppedBeforeStart())
        return;
    toDelegate([engine](ZarnBackupRestoreHandlerProtocol *d) { d->operationStartedRetrying(engine); });
    ZarnProcessLoadsharing(engine == 1 ? mEngineOne.get() : mEngineTwo.get());
}

void ZarnBackupManager::cleanUpSection()
{
    // No value means the run is not over yet, for instance while the other engine still has work.
    const std::optional<EngineRunRules::Outcome> end = settleOutcome(QString());
    if (!end)
        return;
    if (end->kind == EngineRunRules::Outcome::Success)
        trace(QStringLiteral("Successfully operationDidFinishSuccessfully %1").arg(isRestore ? 1 : 2));
    finishRun(*end);
}

void ZarnBackupManager::stopListing()
{
    for (const auto &controller : mSearchControllers)
        controller->cancelSearch();
}

void ZarnBackupManager::runEnding(Outcome outcome)
{
    // A run can fail while an engine is still working, so the processes are stopped on every
    // outcome but success.
    if (outcome != Outcome::Success)
        stopProcesses();
}

// --- pause, stop, elapsed time ---

void ZarnBackupManager::pause(bool paused)
{
    if (paused) {
        // A second pause would save "-1" as the previous throttle value and restart the clock,
        // losing both the user's setting and the time already paused.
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
        // Adds up in seconds over all pauses of the run: 2500 ms adds 2.5.
        if (mPauseStarted.isValid())
            mTotalPausedTime += double(mPauseStarted.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
        mPauseStarted = QDateTime();
    }
    mEngineOne->pause(paused);
    mEngineTwo->pause(paused);
}

void ZarnBackupManager::CancelBackupProcess()
{
    cancelRun();
}
