/*
 * Takes a run of two engine processes through numbered list files to one reported outcome. The
 * run's thread gathers paths and writes lists; writeNumberedList() gives an engine its first list
 * on the main thread, and each finish comes to engineFinished(), which retries, takes the next
 * list, waits for more or ends. Both engines share the lists and the end of the run, so the last
 * one to finish decides. resetRun() has to come before a run's first list, and stopRunThread()
 * before the engine goes. endRun() lets only the first outcome through.
 */
#include "engines/EngineRun.h"

#include "engines/EngineControlFiles.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/ListLine.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "storage/utility/ChildProcessRunner.h"
#include "storage/utility/FileTransferData.h"
#include "storage/utility/RIDUZAParser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStringEncoder>
#include <QThread>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

EngineRun::EngineRun()
{
    backupRestoreElapsedTimer.setInterval(mTiming.ms(ZarnTiming::kTick));
    connect(&backupRestoreElapsedTimer, &QTimer::timeout, this, &EngineRun::updateBackupRestoreScreenTime);
}

EngineRun::~EngineRun() = default;

void EngineRun::stopRunThread()
{
    // Set before the wait, so that an engine start already queued by the run's thread finds the
    // run ended and starts nothing.
    mRunEnded = true;
    mIsBackupCancel = true;
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    // The run's thread may be waiting for an engine start on this thread.
    if (QThread *run = mRunThread) {
        // The thread is deleted here, so its finished signal must no longer reach the handler that
        // would delete it as well.
        disconnect(run, nullptr, this, nullptr);
        // Waits 5 ms at a time and handles events in between: the run's thread may be blocked in
        // onMainThread() until this thread runs its call, and a plain wait() would then never
        // return.
        while (!run->wait(5))
            QCoreApplication::processEvents();
        delete run;
        mRunThread = nullptr;
    }
}

void EngineRun::setTiming(const ZarnTiming &timing)
{
    mTiming = timing;
    backupRestoreElapsedTimer.setInterval(timing.ms(ZarnTiming::kTick));
}

// --- the owner's settings and results ---

void EngineRun::setFileFolderSetForOperation(const QVariantList &items)
{
    mFileFolderSetForOperation = items;
    filesConsideredforOp = 0;
}

void EngineRun::setFileFoldersToBackup(const QStringList &paths)
{
    QMutexLocker lock(&mLockforSelectedFile);
    mSelectedFilePaths = paths;
    // The sizes belonged to the paths just replaced.
    mSelectedFileSizes.clear();
}

void EngineRun::setTotalRestoreSize(const QVariantList &sizes)
{
    qint64 sum = 0;
    for (const QVariant &size : sizes)
        sum += size.toLongLong();
    mTotalRestoreFileSize = sum;
}

void EngineRun::setRunningState(bool running)
{
    mIsRunning = running;
    if (!running)
        backupRestoreElapsedTimer.stop();
}

int EngineRun::succesFileCount() const
{
    // Verification failures are taken off what is shown, never off the count
    // itself, so asking twice gives the same answer.
    return std::max(0, mSuccessCount.load() - mVerificationFailedCount);
}

QString EngineRun::fileSuccessfullySynced() const
{
    return QFileInfo(mFileSyncedSuccess).fileName();
}

QString EngineRun::fileIncSuccessSynced() const
{
    return QFileInfo(mFileIncSyncedSuccess).fileName();
}

QStringList EngineRun::filesConsideredForSync() const
{
    QMutexLocker lock(&mLockforSelectedFile);
    return mSelectedFilePaths;
}

QStringList EngineRun::getBackupSetAfterFiltration(const QStringList &paths)
{
    const QStringList result = mExclusionFilter.filterBatch(paths);
    const QStringList skipped = mExclusionFilter.skipped();
    if (!skipped.isEmpty()) {
        // A restore is marked as having left something out, but does not raise the count.
        if (!isRestore)
            mExcludedFilesCount += quint64(skipped.size());
        mIsExcludedFromBackupSet = true;
    }
    return result;
}

void EngineRun::writeFile(const QString &fileName, const QString &contents)
{
    EngineControlFiles::write(fileName, contents);
}

// --- threads and the owner ---

void EngineRun::onMainThread(const std::function<void()> &work, bool wait)
{
    // Called directly on the object's own thread, since a blocking queued call to the same thread
    // would deadlock. Work queued without waiting runs after the caller has gone on, so it must
    // hold copies, not references to locals.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, work, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void EngineRun::later(double seconds, std::function<void()> work)
{
    // The run number is captured now and compared when the timer fires: a delay set in run 3 that
    // fires in run 4 does nothing. With this object as context, the timer also dies with the
    // engine.
    QTimer::singleShot(mTiming.ms(seconds), this, [this, run = mRunNumber, work = std::move(work)] {
        if (run == mRunNumber)
            work();
    });
}

void EngineRun::laterForEngine(int engine, double seconds, void (EngineRun::*step)(int))
{
    mRetryScheduled[engine - 1] = true;
    later(seconds, [this, engine, step] {
        // Cleared before the step, not after it: the step may schedule another delay for the same
        // engine, whose flag would otherwise be wiped.
        mRetryScheduled[engine - 1] = false;
        (this->*step)(engine);
    });
}

void EngineRun::sessionLog(const QString &line)
{
    const QString path = sessionFilePath();
    if (!path.isEmpty())
        HCBackupProgressLogger::progressLogger()->writeSessionLogToFileFlush(line, path, true);
}

bool EngineRun::readTransferLine(const QString &line, FileTransferData *record) const
{
    // Shorter lines are no transfer lines of the utility.
    return line.size() >= 76 &&
           RIDUZAParser::ParseLineStrHandlerColumanOption(line, record, isRestore ? 7 : 0) == RIDUZAParser::Parsed;
}

// Expects "cumulativetransfersize" and "totalsize" in progress already, as the transfer text is
// put together from them. A null rate adds no sample and no speed, but the time left is still
// given.
void EngineRun::addSpeedAndTimeLeft(QVariantMap &progress, const QString &rate, double total, double done,
                                    double pausedSeconds)
{
    if (!rate.isNull()) {
        mTransferSpeed.addSample(rate);
        const double average = mTransferSpeed.calulateAverageTransferSpeed();
        progress.insert(QStringLiteral("speed"),
                        QStringLiteral("%1/s").arg(HCUtility::formatedFileSizeInBits(QVariant::fromValue(quint64(average)))));
        progress.insert(QStringLiteral("transferSpeed"),
                        QStringLiteral("%1 %2 %3")
                            .arg(progress.value(QStringLiteral("cumulativetransfersize")).toString(),
                                 HCLocalizedString(QStringLiteral("out of")),
                                 progress.value(QStringLiteral("totalsize")).toString()));
    }
    // At least one second, so a report right after the start does not work with an elapsed time
    // near zero.
    const double elapsed = std::max(1.0, double(mStartTime.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0);
    const qint64 left = ZarnTransferSpeed::calculateEstimatedTime(qint64(elapsed - pausedSeconds), total - done, done);
    // Seconds are split into hours, minutes and seconds: 3725 gives 3725 / 3600 = 1, 125 / 60 = 2
    // and 3725 % 60 = 5.
    progress.insert(QStringLiteral("estimatedTime"),
                    HCUtility::timeDisplayFormatHourMinuteSeconds(int(left / 3600), int(left % 3600 / 60), int(left % 60)));
}

// --- run set-up ---

void EngineRun::resetRun()
{
    // Raised first, which cuts off the delays earlier runs left behind. The pending paths are not
    // cleared here, so paths given before the reset stay.
    ++mRunNumber;
    // List numbers start at 0, so -1 says that no list was taken yet.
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
    // A delay dropped because its run is over never clears its own flag, so that is done here.
    mRetryScheduled[0] = mRetryScheduled[1] = false;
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
    mEngineOneBackupFileList.clear();
    mEngineTwoBackupFileList.clear();
    mTotalSize = 0;
    mTransferSpeed = ZarnTransferSpeed();
    mStartTime = QDateTime::currentDateTimeUtc();
    for (int engine : {1, 2}) {
        ChildProcessRunner *runner = runnerOf(engine);
        runner->setCumulativeSizeForSession(0);
        runner->setCumalativeIncrimaentalSkipSize(0);
        runner->setCumulativeSizeTillPrevSession(0);
        runner->SetCumulativeIncrimaentalSkipSizeTillPrevSession(0);
        // Kept for engineFinished(), which ignores a finish while the number is still this one.
        mChildBeforeRun[engine - 1] = runner->childNumber();
    }
}

bool EngineRun::beginBackup(const std::function<void()> &tellStarted)
{
    trace(QStringLiteral("In ExecuteBackup"));
    mIsBackupRunning = true;
    setRunningState(true);
    // Told before the selection is looked at, so the owner of an empty run hears a start and then
    // a success, like that of any other run.
    tellStarted();
    if (!mFileFolderSetForOperation.isEmpty())
        return true;
    // Nothing to do is done.
    trace(QStringLiteral("Exit of ExecuteBackup: due to no files/folders in backupset"));
    mFilesEnumerationDone = true;
    endRun(Outcome::Success);
    return false;
}

void EngineRun::startEnumeration(std::function<void()> work)
{
    if (!work)
        work = [this] { runBackup(); };
    // Replaces the enumerator of the run before, so the thread that used that one must have ended
    // by now.
    fileListFetcher = std::make_unique<FolderEnumerator>();
    fileListFetcher->setDelegate(this);
    fileListFetcher->shouldEnumerateFolder(true);
    mRunThread = QThread::create(std::move(work));
    // Runs on this object's thread. Until it has run, mRunThread stays set and isListing() answers
    // true; a null pointer means stopRunThread() has already deleted the thread.
    connect(mRunThread, &QThread::finished, this, [this] {
        if (!mRunThread)
            return;
        mRunThread->deleteLater();
        mRunThread = nullptr;
    });
    mRunThread->start();
}

void EngineRun::didCalculateSizeofFolder(const QVariant &size)
{
    const QVariantMap sizes = size.toMap();
    // Only the sizes count; the keys of the map are not used.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        mTotalBackupSize += it.value().toULongLong();
}

// --- pending paths ---

void EngineRun::addPendingPath(const QString &path, qint64 size)
{
    QMutexLocker lock(&mLockforSelectedFile);
    mSelectedFilePaths << path;
    // Sizes are kept by path only for an engine that asks for them, but the byte total grows
    // either way.
    if (mPendingSizesKept)
        mSelectedFileSizes.insert(path, size);
    mTotalBytes += size;
}

bool EngineRun::addRestorePath(const QString &path, qint64 size)
{
    // Checked before anything is added, so a refused name changes neither the pending paths nor
    // the byte total.
    if (!ListLine::fits(path)) {
        refuseRow(path, QString());
        return false;
    }
    addPendingPath(path, size);
    return true;
}

int EngineRun::pendingCount() const
{
    QMutexLocker lock(&mLockforSelectedFile);
    return int(mSelectedFilePaths.size());
}

QStringList EngineRun::takePendingPaths()
{
    QMutexLocker lock(&mLockforSelectedFile);
    QStringList taken;
    // Swapped under the lock: a path added at the same time lands either in this batch or in the
    // next, never in both or neither.
    taken.swap(mSelectedFilePaths);
    return taken;
}

QHash<QString, qint64> EngineRun::takePendingSizes(const QStringList &paths)
{
    QHash<QString, qint64> sizes;
    QMutexLocker lock(&mLockforSelectedFile);
    // Empty when no sizes were kept at all. Otherwise each given path gets an entry, 0 when its
    // size is unknown, and its stored size is removed.
    if (mSelectedFileSizes.isEmpty())
        return sizes;
    sizes.reserve(paths.size());
    for (const QString &path : paths)
        sizes.insert(path, mSelectedFileSizes.take(path));
    return sizes;
}

// --- lists ---

namespace {

// The list's text in UTF-8 at once, without a joined copy of it first.
QByteArray listText(const std::optional<QString> &header, const QStringList &lines)
{
    // Counts UTF-16 units, with a newline for each line. requiredSpace() turns that into the most
    // bytes UTF-8 can need, so the writes below need no checks of their own.
    qsizetype room = header ? header->size() + 1 : 0;
    for (const QString &line : lines)
        room += line.size() + 1;
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray text;
    text.resize(encoder.requiredSpace(room));
    char *at = text.data();
    if (header) {
        at = encoder.appendToBuffer(at, *header);
        *at++ = '\n';
    }
    // Newlines stand between lines, not after the last: "ab" and "c" become the four bytes
    // "ab\nc". A header has its newline even when no line follows.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            *at++ = '\n';
        at = encoder.appendToBuffer(at, lines.at(i));
    }
    // Cuts off the room that was reserved but not used.
    text.truncate(at - text.constData());
    return text;
}

} // namespace

bool EngineRun::writeNumberedList(const QStringList &lines, const std::optional<QString> &header, int engine,
                                  bool mayStart)
{
    const int number = mBackupsetFileCount;
    const QString fileName = QStringLiteral("%1_%2").arg(listFileStem()).arg(number);
    // Written before the count goes up: claimNextList() takes only numbers below the count, so it
    // cannot claim a list that is still being written.
    EngineControlFiles::writeList(fileName, listText(header, lines));
    ++mBackupsetFileCount;
    std::atomic<bool> &started = engine == 1 ? isEngine1Started : isEngine2Started;
    // A first look that spares the run's thread the wait for the main thread. The call below looks
    // again, because all of this can change before it runs.
    if (!mayStart || started || mIsBackupCancel || mRunEnded)
        return false;
    onMainThread(
        [this, engine, fileName, number, &started] {
            // A stop or an outcome that came meanwhile starts nothing; nor
            // does a list the other engine, finishing first, took since it
            // was written: this engine waits for a later one.
            if (mIsBackupCancel || mRunEnded || started || mListsTaken.contains(number))
                return;
            // Set before the start, so a list written from now on does not start this engine a
            // second time.
            started = true;
            mListsTaken.insert(number);
            mBackupsetCountOnTheFly = std::max(mBackupsetCountOnTheFly, number);
            ZarnfireBackupProcessForEngine({QString::number(engine), fileName});
        },
        true);
    return true;
}

std::optional<QString> EngineRun::claimNextList()
{
    // The lowest list no engine has taken: lists go strictly in number order
    // to whichever engine finishes first.
    int next = 0;
    // Fills gaps first: with lists 0, 1 and 3 taken and four written, next is 2, and "<stem>_2" is
    // returned if the file is there.
    while (mListsTaken.contains(next))
        ++next;
    const QString list = QStringLiteral("%1_%2").arg(listFileStem()).arg(next);
    // Nothing is marked here, so a later call looks at the same number again.
    if (next >= mBackupsetFileCount || !QFileInfo::exists(list))
        return std::nullopt;
    mListsTaken.insert(next);
    mBackupsetCountOnTheFly = std::max(mBackupsetCountOnTheFly, next);
    return list;
}

// --- engines finishing ---

void EngineRun::stopProcesses()
{
    for (int engine : {2, 1})
        if (processRuns(engine))
            runnerOf(engine)->stopProcess();
}

bool EngineRun::engineBusy(int engine) const
{
    return processRuns(engine) || runnerOf(engine)->endReportPending();
}

// Also called by the timer for an engine waiting for lists, so one ended process can pass through
// here several times.
void EngineRun::engineFinished(int engine)
{
    // A child the last run stopped may report its end after this run began;
    // this run has not started that engine yet.
    if (mRunEnded || runnerOf(engine)->childNumber() == mChildBeforeRun[engine - 1])
        return;
    const auto stopped = [this] { return mIsBackupCancel || mAccountUnderMaintananceErrFlag; };
    if (stopped()) {
        stopEngines();
        cleanUpSection();
        return;
    }
    // Both reads come before any decision, since error text can set the flags tested below or end
    // the run by itself.
    readRunEnd(engine);
    readErrorFile(engine);
    if (mRunEnded)
        return;
    // Asked again, because the account flag may have been set by the reads just made.
    if (stopped() || (mZarnQuotaExceeded && quotaEndsRunAtOnce())) {
        stopEngines();
        cleanUpSection();
        return;
    }
    if (mZarnQuotaExceeded) {
        // Over quota: the lists being sent finish, no list follows.
        if (neitherEngineRuns())
            cleanUpSection();
        return;
    }
    int &count = retryCount(engine);
    // The count before the raise runs from 0 to 10, so eleven losses at most are taken up here. A
    // later one falls through, and the flag still set keeps the engine from a further list.
    if (retryFlag(engine) && count <= 10) {
        const int was = count++;
        connectionLost(engine, was);
        // 3 - engine is the other engine: 2 for 1, and 1 for 2. Without a delay there is no
        // restart, and the run is wound up.
        if (const auto delay = EngineRunRules::retryDelay(was, retryCount(3 - engine))) {
            trace(QStringLiteral("Retrying block -- %1").arg(engine));
            laterForEngine(engine, *delay, &EngineRun::retryEngine);
        } else {
            cleanUpSection();
        }
        return;
    }
    trace(EngineRunRules::finishTrace({mIsBackupCancel, mAccountUnderMaintananceErrFlag, mIsBackupRunning, isRestore,
                                       mEngineOneRetryFlag, mEngineTwoRetryFlag, mBackupsetFileCount,
                                       mBackupsetCountOnTheFly, mFilesEnumerationDone}));
    // Read before looking for a list. The run's thread may write its last list and finish in
    // between; read afterwards, the flag would say done although that list was not seen, and the
    // run could end without it.
    const bool enumerationDone = mFilesEnumerationDone;
    // A connection lost on either engine keeps both from taking new lists here.
    if ((mIsBackupRunning || isRestore) && !mEngineOneRetryFlag && !mEngineTwoRetryFlag) {
        if (startNextList(engine))
            return;
        if (!enumerationDone) {
            // Lists are still coming: look again later, whatever their number.
            trace(QStringLiteral("processFinishedOfEngine Afer Delay 5 - Enumeration in progress"));
            laterForEngine(engine, ZarnTiming::kRecheck, &EngineRun::engineFinished);
            return;
        }
    }
    endIfIdle();
    trace(QStringLiteral("Exit of processFinishedOfEngine:  "));
}

void EngineRun::readRunEnd(int engine)
{
    ChildProcessRunner *runner = runnerOf(engine);
    // Rechecks bring the same child here again; its number is remembered, so its error line is
    // judged once.
    if (mVerdictReadOfChild[engine - 1] == runner->childNumber())
        return;
    mVerdictReadOfChild[engine - 1] = runner->childNumber();
    const UtilityRunEnd end = runner->runEnd();
    if (end.kind() == UtilityRunEnd::Kind::ErrorLine && end.errorLineOnOutputOnly()) {
        trace(QStringLiteral("Engine %1 ended with an error line on its output: %2").arg(engine).arg(end.cause()));
        // The newline makes the cause a complete line, as error text from the stream would be.
        readErrorText(engine, end.cause() + QLatin1Char('\n'));
    }
}

// Both conditions are needed: while an engine is busy, its own finish leads here again, and while
// the enumeration goes on, another list may still come.
void EngineRun::endIfIdle()
{
    // The last engine to finish decides.
    if (mRunEnded || !neitherEngineRuns() || !mFilesEnumerationDone)
        return;
    trace(QStringLiteral("Entered running condition..."));
    mEngineOneBackupFileList.clear();
    mEngineTwoBackupFileList.clear();
    if (!isRestore && !mEngineOneRetryFlag && !mEngineTwoRetryFlag)
        trace(QStringLiteral("Entered successful part."));
    mIsBackupRunning = false;
    cleanUpSection();
}

bool EngineRun::stoppedBeforeStart()
{
    if (mRunEnded)
        return true;
    if (!mIsBackupCancel)
        return false;
    // The stop ends the run once nothing works any more.
    if (neitherEngineRuns())
        cleanUpSection();
    // When an engine still works, the run is not ended here; its finish report does that. The
    // caller must start nothing in either case.
    return true;
}

void EngineRun::cancelRun()
{
    trace(QStringLiteral("Start of CancelBackupProcess:  "));
    if (mRunEnded)
        return;
    // Written while the processes still run, ahead of stopProcesses() below, so the utility can
    // find the value.
    writeStopValue();
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    // Set before the processes are stopped, as engineFinished() must see the stop when they
    // report. The enumeration counts as done, so no engine waits for further lists.
    mIsBackupCancel = true;
    mFilesEnumerationDone = true;
    // Restarts that wait go nowhere now.
    mRetryScheduled[0] = mRetryScheduled[1] = false;
    stopListing();
    if (neitherEngineRuns()) {
        // Nothing will report a finish: the stop is the end.
        mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        // settleOutcome() hands these counts to outcomeOf(), so after a stop no earlier connection
        // loss weighs on the outcome.
        mRetryCountEngine1 = mRetryCountEngine2 = 0;
        cleanUpSection();
        return;
    }
    if (mRetryCountEngine1 > 0 || mRetryCountEngine2 > 0)
        mRetryCountEngine1 = mRetryCountEngine2 = 0;
    // The first finish report ends the run.
    stopProcesses();
}

// --- the outcome ---

std::optional<EngineRunRules::Outcome> EngineRun::settleOutcome(const QString &restoreFailure)
{
    // On another thread the whole of cleanUpSection() is queued for the main thread, and the empty
    // result tells this caller to do nothing more.
    if (QThread::currentThread() != thread()) {
        onMainThread([this] { cleanUpSection(); }, false);
        return std::nullopt;
    }
    // The exchange lets one call through per run: two engines finishing close together, or a
    // finish after a stop, settle a single outcome.
    if (mCleanupCalledOnce.exchange(true) || mRunEnded) {
        trace(QStringLiteral("cleanUpSection---- already Called"));
        return std::nullopt;
    }
    // Comes before the outcome is worked out, so failures it counts are included. It may also end
    // the run itself, and then the outcome has already been told.
    parseError();
    if (mRunEnded)
        return std::nullopt;
    const EngineRunRules::Outcome end = EngineRunRules::outcomeOf(
        {isRestore, mRetryCountEngine1, mRetryCountEngine2, mIsBackupCancel, mZarnQuotaExceeded,
         mAccountUnderMaintananceErrFlag, mFailureCount},
        restoreFailure);
    if (!isRestore && end.message == EngineRunRules::connectionFailureText()) {
        trace(QStringLiteral("Entered error part. Retry count of both the engines have exceeded 10"));
        trace(QStringLiteral("Unable to continue backup operation. Reason: Connection Failed. Unable to connect to the "
                             "server. Try later."));
    }
    return end;
}

void EngineRun::finishRun(const EngineRunRules::Outcome &end)
{
    // The cast goes by number, so Outcome has to list its values in the same order as the kind in
    // EngineRunRules; adding one means changing both.
    endRun(static_cast<Outcome>(end.kind), end.message.isEmpty() ? QString() : HCLocalizedString(end.message));
    if (isRestore) {
        emit keyPathChanged(QStringLiteral("enablePreferencesSnapshotItem"));
        tellKeyPathChanged(QStringLiteral("enablePreferencesSnapshotItem"));
    }
}

void EngineRun::endRun(Outcome outcome, const QString &message)
{
    if (QThread::currentThread() != thread()) {
        // Queued without waiting, so outcome and message are captured by value.
        onMainThread([this, outcome, message] { endRun(outcome, message); }, false);
        return;
    }
    // Several paths can arrive here, such as a critical error and an engine's finish. The first
    // one wins and the others return without a word to the owner.
    if (mRunEnded.exchange(true))
        return;
    // Keeps a cleanUpSection() that is still to come from settling a second outcome.
    mCleanupCalledOnce = true;
    mIsBackupRunning = false;
    mFilesEnumerationDone = true;
    if (fileListFetcher)
        fileListFetcher->shouldEnumerateFolder(false);
    stopListing();
    runEnding(outcome);
    backupRestoreElapsedTimer.stop();
    // Told last, so an owner that reacts at once finds the timer stopped and the listing ended.
    tellOutcome(outcome, message);
}

bool EngineRun::endOnCriticalError(const QString &text, const std::function<QString()> &description)
{
    // After the first critical error, further text counts as handled without being looked at,
    // until resetRun().
    if (mCriticalErrorCalledOnce)
        return true;
    const std::optional<int> code = ZarnErrorRules::criticalErrorCode(text);
    if (!code)
        return false;
    mErrorCode = *code;
    mCriticalErrorCalledOnce = true;
    mIsBackupRunning = false;
    // The run ends here: nothing more is reported, the enumeration and both
    // engines stop.
    endRun(Outcome::Failure, description());
    // The description is asked for only when the text names a critical error, so building it costs
    // nothing otherwise.
    return true;
}

// --- elapsed time ---

void EngineRun::restartElapsedTimer()
{
    backupRestoreElapsedTimer.stop();
    timeElapsedSeconds = 0;
    backupRestoreElapsedTimer.setInterval(mTiming.ms(ZarnTiming::kTick));
    backupRestoreElapsedTimer.start();
}

void EngineRun::updateBackupRestoreScreenTime()
{
    // The timer stops itself here if a tick comes once the run is over.
    if (!mIsRunning || mRunEnded) {
        backupRestoreElapsedTimer.stop();
        return;
    }
    // Adds up ticks rather than reading the clock, so late or missed ticks are not made up for.
    timeElapsedSeconds += ZarnTiming::kTick;
    const int whole = std::max(0, int(timeElapsedSeconds));
    tellElapsedTime(HCUtility::timeDisplayFormatHourMinuteSeconds(whole / 3600, whole % 3600 / 60, whole % 60));
    // A backup looks at the throttle on each tick, so a changed setting takes hold during the run.
    if (!isRestore)
        setBandwidthThrottle();
}
