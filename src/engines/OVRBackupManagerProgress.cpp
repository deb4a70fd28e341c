/*
 * Turns the output of the two transfer engines into progress figures and error records for a
 * running backup or restore. Transfer text is split into lines, parsed into records, added to
 * counters and size sums that both engines share, and handed to the delegate as a map of strings.
 * Error text takes a second path: it is classified, may end the run at once, may mark the engine's
 * list for a retry, or joins mEngineErrorStr. parseError turns that collected text into failure
 * counts and session log lines, so it belongs after the errors have been gathered.
 */
#include "engines/OVRBackupManager.h"

#include "engines/OVRBackupRestoreHandlerProtocol.h"
#include "engines/OVRErrorRules.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "storage/utility/FileTransferData.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/UtilityRunEnd.h"

#include <QFile>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString sizeText(qint64 bytes)
{
    // A negative size is raised to 0 first, because the cast to an unsigned type would turn -1
    // into an enormous number.
    return HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(std::max<qint64>(0, bytes))));
}

} // namespace

// --- progress ---

bool OVRBackupManager::containsFileInBackupFileLists(const QString &path, OVRProcessLib *runner)
{
    // A runner that is not one of this manager's two engines gets false before engineNumber is
    // asked, so a foreign pointer is not matched to either engine's list.
    if (runner != mEngineOne.get() && runner != mEngineTwo.get())
        return false;
    return OVRErrorRules::containsFileInBackupFileLists(path, engineNumber(runner), mEngineOneBackupFileList,
                                                        mEngineTwoBackupFileList);
}

void OVRBackupManager::updateProgressOfEngine(const QString &text, OVRProcessLib *runner)
{
    if (text.isEmpty() || mRunEnded)
        return;
    const int engine = engineNumber(runner);
    // The total is read again on each call. During a restore mTotalBytes still grows while folder
    // searches deliver rows, so the percentage can drop from one call to the next.
    mTotalSize = isRestore ? quint64(std::max<qint64>(0, mTotalBytes)) : quint64(mTotalBackupSize);
    QVariantMap progress{{QStringLiteral("totalFileCount"), QString::number(filesConsideredforOp.load())}};
    FileTransferData record;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!readTransferLine(line, &record))
            continue;
        // The map lives across all lines of the text, so the status is set back for each parsed
        // line; a "Done" left by the previous file would otherwise stick to the next one.
        progress.insert(QStringLiteral("fileTransferedStatus"), QStringLiteral("Inprogress"));
        if (record.fname() == QLatin1String("(null)"))
            continue;
        const QString path = QStringLiteral("/%1").arg(record.fname());
        const ZarnErrorRules::TransferMode transfer = ZarnErrorRules::transferModeOf(record.trf_type(), isRestore);
        const bool inSync = transfer.kind == ZarnErrorRules::TransferMode::InSync;
        // A file already in sync is counted here whatever its percentage says, and it is kept out
        // of mSuccessCount below, so it does not land in both counts.
        if (inSync) {
            ++mSyncFilesCountTheFly;
            ++mIncSuccessCount;
            progress.insert(QStringLiteral("fileTransferedStatus"), QStringLiteral("Done"));
        }
        // This test runs before the path is inserted below. The first complete line of a backed up
        // file therefore still moves the engine's sums, while a repeat of a listed file leaves
        // them alone.
        if (!containsFileInBackupFileLists(path, runner)) {
            runner->setCumulativeSizeForSession(record.tottrf_sz().toDouble());
            runner->setCumalativeIncrimaentalSkipSize(record.cum_size().toDouble());
        }
        // Text that is not a number converts to 0, so an unreadable size adds nothing to the sums.
        const qint64 size = record.size().trimmed().toLongLong();
        if (record.per().toDouble() == 100) {
            if (!isRestore) {
                // The lookups keep a repeated line from being added twice: a 500-byte file
                // reported complete two times raises mTotalBackedupSize by 500, not 1000.
                if (!inSync && !mTotalSyncFileList.contains(path) && !containsFileInBackupFileLists(path, runner)) {
                    mTotalBackedupSize += quint64(std::max<qint64>(0, size));
                    (engine == 1 ? mEngineOneBackupFileList : mEngineTwoBackupFileList).insert(path, size);
                } else if (inSync && !containsFileInBackupFileLists(path, runner) && !mTotalSyncFileList.contains(path)) {
                    mTotalSyncFileList.insert(path, size);
                    mTotalSyncSizeValue += size;
                }
            }
            if (!inSync) {
                (transfer.mode == QLatin1String("[Incremental Restore]") ? mFileIncSyncedSuccess : mFileSyncedSuccess) =
                    path;
                ++mSuccessCount;
            }
            progress.insert(QStringLiteral("fileTransferedStatus"), QStringLiteral("Done"));
        }
        progress.insert(QStringLiteral("filename"), path);
        progress.insert(QStringLiteral("filesize"), sizeText(size));
        progress.insert(QStringLiteral("tansferMode"), transfer.mode);
        (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = false;

        // The amount done is the in-sync bytes plus, for both engines, this session and the
        // earlier ones. With 100 in sync, 200 and 50 from engine one and 150 and 0 from engine two
        // it is 500, which shows as 50 percent of a 1000-byte total.
        double done = double(mTotalSyncSizeValue);
        for (OVRProcessLib *each : {mEngineOne.get(), mEngineTwo.get()})
            done += each->cumulativeSizeForSession() + each->cumulativeSizeTillPrevSession();
        // An unknown total is shown against a fixed size.
        const double total = mTotalSize == 0 ? ZarnProgressShare::kUnknownTotal : double(mTotalSize);
        // The sums can pass the total: 1200 of 1000 would be 120 percent. The value is capped at
        // 100, and done is then set to the total so the size shown agrees with it.
        float percentage = std::min(float(done / total * 100.0), 100.0f);
        if (percentage >= 100.0f) {
            mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
            done = total;
        }
        progress.insert(QStringLiteral("percentage"), QString::asprintf("%.0f", double(percentage)));
        progress.insert(QStringLiteral("cumulativetransfersize"), sizeText(qint64(done)));
        progress.insert(QStringLiteral("totalsize"), sizeText(qint64(total)));
        addSpeedAndTimeLeft(progress, record.rate_trf(), total, done, 0);

        // Every line of a finished file; of a file in progress the first and
        // then every third.
        if (record.per().toDouble() != 100 && mBlockCount % 3 != 0) {
            ++mBlockCount;
            continue;
        }
        if (mDelegate)
            mDelegate->operationDidReceiveData(progress, this);
        // Starting again from 1 makes the next two lines of an unfinished file raise the count to
        // 2 and 3 without a report; the line after them finds 3 and is delivered.
        mBlockCount = 1;
    }
    if (!isRestore)
        setBandwidthThrottle();
}

// --- errors ---

bool OVRBackupManager::handleCritialErrors(const QString &text)
{
    // The description is passed as a callable, so it is worked out only if endOnCriticalError
    // calls it. The lambda refers to text by reference and must not be kept beyond this call.
    return endOnCriticalError(text, [&text] { return OVRErrorRules::getErrorDescription(text); });
}

void OVRBackupManager::getErrorOfEngine(const QString &text, OVRProcessLib *runner)
{
    if (mRunEnded)
        return;
    const int engine = engineNumber(runner);
    trace(QStringLiteral("Start of getError"));
    const OVRErrorRules::StreamError error =
        OVRErrorRules::readStreamError(text, runner->terminationStatus(), mIsBackupCancel, mAccountUnderMaintananceErrFlag);
    trace(QStringLiteral("ERROR : %1").arg(error.shown));
    // The critical check comes first and can end the run. When it returns true, the retry flag,
    // the collected text and the session log are all left untouched.
    if (!error.ignored && !handleCritialErrors(text.trimmed())) {
        if (error.maintenance)
            mAccountUnderMaintananceErrFlag = true;
        if (error.retry)
            (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = true;
        // Collected text is not counted here; parseError reads the whole of it later and derives
        // the failure counts.
        if (error.collect)
            mEngineErrorStr += error.shown;
        if (error.sessionLogMessage)
            sessionLog(*error.sessionLogMessage);
        if (engine == 1)
            trace(QStringLiteral("Mac: Engine one encountered an error  - (%1) ").arg(error.shown));
    }
    trace(QStringLiteral("End of getError  "));
}

void OVRBackupManager::parseErrorFileforEngine(OVRProcessLib *runner)
{
    const int engine = engineNumber(runner);
    QFile file(mFiles.errorFile(engine));
    const bool logged = file.open(QIODevice::ReadOnly);
    QString text;
    if (logged) {
        text = QString::fromUtf8(file.readAll());
        file.close();
        // The log is removed once read, so a later call for the same engine does not take these
        // errors for those of its next list.
        QFile::remove(mFiles.errorFile(engine));
    }
    // A utility that crashed, or failed with a status, before it wrote its
    // log: the run's verdict says how it ended, and the list is not done.
    const UtilityRunEnd end = runner->runEnd();
    const bool endedBadly = end.kind() == UtilityRunEnd::Kind::Crashed || end.kind() == UtilityRunEnd::Kind::FailureStatus;
    if (!logged) {
        if (!endedBadly)
            return;
        // With no log to read, the cause of the bad ending stands in as the log text and goes
        // through the same classification. A missing log after a normal ending has already
        // returned above.
        text = end.cause();
    }
    trace(QStringLiteral("Start of parseErrorFileforEngine  "));
    const OVRErrorRules::ErrorLog log =
        OVRErrorRules::readErrorLog(text, mHalcoveExecutorPath, runner->terminationStatus(), mIsBackupCancel);
    if (!log.ignored) {
        if (log.maintenance) {
            mAccountUnderMaintananceErrFlag = true;
            // Maintenance drops the retry of both engines, not just of the one whose log was read.
            // This has to precede the log.retry test, which may set this engine's flag again.
            mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        }
        bool &flag = engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag;
        if (log.retry)
            flag = true;
        // A list that is sent again is judged by its last attempt: the lost
        // connection of an earlier one names no failed file.
        if (!flag)
            mEngineErrorStr += log.collected;
    }
    trace(QStringLiteral("End of parseErrorFileforEngine  "));
}

void OVRBackupManager::parseError()
{
    // The collected text is not cleared by this method, and the counts are added to the members,
    // so a second call on the same text would count its failures twice.
    if (mEngineErrorStr.isEmpty())
        return;
    const OVRErrorRules::RunErrors errors = OVRErrorRules::parseError(mEngineErrorStr);
    if (errors.maintenance)
        mAccountUnderMaintananceErrFlag = true;
    mVerificationFailedCount += int(errors.verificationFailedCount);
    mFailureCount += int(errors.failureCount);
    for (const QString &line : errors.sessionLogLines())
        sessionLog(line);
}
