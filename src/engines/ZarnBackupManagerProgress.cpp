/*
 * Turns what the two engines write into progress reports, counters, retry decisions and error
 * reports. Progress lines go through updateProgressOfEngine, which keeps totals per engine and
 * adds them up. Error text first reaches getErrorOfEngine as it arrives; when a process has ended,
 * parseErrorFileforEngine judges its text as a whole and adds it to mEngineErrorStr, which
 * parseError goes through for the closing summary. The retry flags are the shared verdict: signs
 * of progress or a recognised error clear them, and an unexplained failure sets the one of the
 * engine concerned.
 */
#include "engines/ZarnBackupManager.h"

#include "engines/ZarnBackupRestoreHandlerProtocol.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "storage/utility/FileTransferData.h"
#include "storage/utility/RIDUZAParser.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// Strips line breaks only, so blanks stay: "\r\nabc \n" becomes "abc ". Text made of nothing but
// line breaks becomes empty, which the callers take as no message.
QString trimmedLineEnds(const QString &text)
{
    qsizetype start = 0, end = text.size();
    const auto lineEnd = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (start < end && lineEnd(text.at(start)))
        ++start;
    while (end > start && lineEnd(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The text before the summary key, when the key splits it; a text that is
// only the summary stays whole.
QString cutBefore(const QString &text, const QString &key)
{
    const qsizetype at = text.indexOf(key);
    // An absent key (-1) and a key at the very start (0) both leave the text whole.
    return at <= 0 || text.left(at).trimmed().isEmpty() ? text : text.left(at);
}

// A format with "%@" places filled in order.
QString filled(QString format, const QStringList &values)
{
    // "Error: %@ %@" with "/a" and "Reason: x" gives "Error: /a Reason: x". Values beyond the last
    // place are ignored, and places without a value stay as they are.
    for (const QString &value : values) {
        const qsizetype at = format.indexOf(QLatin1String("%@"));
        if (at < 0)
            break;
        format.replace(at, 2, value);
    }
    return format;
}

bool has(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part));
}

} // namespace

// --- progress ---

void ZarnBackupManager::updateProgressOfEngine(const QString &text, OrvaneProcessLib *runner)
{
    // Output can still arrive after the run has ended; it must not change the final counts.
    if (text.isEmpty() || mRunEnded)
        return;
    const int engine = engineNumber(runner);
    // A reference, so the inserts below go into the engine's own list, the one
    // containsFileInBackupFileLists later takes entries from.
    QHash<QString, qint64> &completed = backupFileList(engine);
    // A negative byte total would wrap to a huge unsigned number, so it is raised to 0 first.
    mTotalSize = quint64(std::max<qint64>(0, mTotalBytes));
    QVariantMap progress{{QStringLiteral("totalFileCount"), QString::number(filesConsideredforOp.load())}};
    FileTransferData record;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A readable transfer line shows that this engine is working, so its pending retry is
        // dropped; the other engine's flag stays.
        if (!readTransferLine(line, &record))
            continue;
        (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = false;
        progress.insert(QStringLiteral("fileTransferedStatus"), QStringLiteral("Inprogress"));
        if (record.fname().isEmpty() || record.fname() == QLatin1String("(null)"))
            continue;
        // In an online backup the record's name gets a leading slash, "Users/a.txt" becoming
        // "/Users/a.txt", so that the lists are keyed by absolute path. Other runs use the name as
        // reported.
        const QString path =
            !isRestore && !mIsLocalBackup ? QStringLiteral("/%1").arg(record.fname()) : record.fname();

        const ZarnErrorRules::TransferMode transfer = ZarnErrorRules::transferModeOf(record.trf_type(), isRestore);
        const auto kind = transfer.kind;
        const QString &mode = transfer.mode;
        constexpr auto InSync = ZarnErrorRules::TransferMode::InSync;
        if (kind == InSync) {
            ++mSyncFilesCountTheFly;
            ++mIncSuccessCount;
            progress.insert(QStringLiteral("fileTransferedStatus"), QStringLiteral("Done"));
        }
        // Once a file is in the completed list, further lines about it no longer change the
        // runner's session figures.
        if (!completed.contains(path)) {
            runner->setCumulativeSizeForSession(record.tottrf_sz().toDouble());
            runner->setCumalativeIncrimaentalSkipSize(record.cum_size().toDouble());
        }
        const quint64 size = HCUtility::formatedFileSize(record.size()).toULongLong();
        const bool finished = record.per().toDouble() == 100;
        if (finished) {
            if (kind != InSync) {
                // The size is added only the first time a path finishes. A file already listed as
                // in sync or completed, for example after a restart on the same list, would
                // otherwise be counted twice.
                if (!mTotalSyncFileList.contains(path) && !completed.contains(path)) {
                    mTotalBackedupSize += size;
                    completed.insert(path, size);
                }
                (mode == QLatin1String("[Incremental Restore]") ? mFileIncSyncedSuccess : mFileSyncedSuccess) = path;
                ++mSuccessCount;
            } else if (!completed.contains(path)) {
                // The same rule for files in sync: their bytes count once towards the share done,
                // although nothing was transferred.
                if (!mTotalSyncFileList.contains(path))
                    mTotalSyncSize += size;
                mTotalSyncFileList.insert(path, size);
            }
            progress.insert(QStringLiteral("fileTransferedStatus"), QStringLiteral("Done"));
            if (mIsLocalBackup) {
                progress.insert(QStringLiteral("encFilename"), record.enc_name());
                progress.insert(QStringLiteral("mpcName"), mIsWifiDevice ? record.mpc().toUpper() : record.mpc());
                progress.insert(QStringLiteral("folderID"), record.folder_id());
            }
        }
        if (kind != InSync) {
            // The record's figure is a running total, so it replaces the engine's value and is not
            // added to it. With 200 bytes from earlier sessions and 300 reported now, engine one
            // stands at 500; if engine two stands at 100, the run has 600.
            const quint64 done = quint64(record.tottrf_sz().toDouble());
            if (engine == 1)
                mTotalTransferedBytes1 = done + quint64(mCumulativeSizeTillPreviousSession1);
            else
                mTotalTransferedBytes2 = done + quint64(mCumulativeSizeTillPreviousSession2);
            mTotalTransferedBytes = mTotalTransferedBytes1 + mTotalTransferedBytes2;
        }
        progress.insert(QStringLiteral("filename"), path);
        progress.insert(QStringLiteral("filesize"), HCUtility::formatedFileSizeAsString(QVariant::fromValue(size)));
        progress.insert(QStringLiteral("tansferMode"), mode);

        // Files in sync count as done along with the transferred bytes; otherwise a run with many
        // unchanged files could not reach its total.
        const ZarnProgressShare share = ZarnProgressShare::of(double(mTotalSize), double(mTotalSyncSize + mTotalTransferedBytes));
        // With everything accounted for, neither engine has a reason to be started again.
        if (share.complete)
            mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        progress.insert(QStringLiteral("percentage"), share.percentageText());
        progress.insert(QStringLiteral("cumulativetransfersize"),
                        HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(share.done))));
        progress.insert(QStringLiteral("totalsize"),
                        HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(share.total))));
        addSpeedAndTimeLeft(progress, record.rate_trf(), share.total, share.done, mTotalPausedTime);
        QString version = record.file_ver();
        // A record without a version is reported as "1" in a local backup and as "-1" in other
        // runs.
        if (version.isEmpty())
            version = mIsLocalBackup ? QStringLiteral("1") : QStringLiteral("-1");
        progress.insert(QStringLiteral("VersionNumber"), version);

        // Every line of a finished file; of a file in progress the first and
        // then every third.
        if (!finished && mBlockCount % 3 != 0) {
            ++mBlockCount;
            continue;
        }
        if (mDelegate)
            mDelegate->operationDidReceiveData(progress, this);
        mBlockCount = 1;
    }
}

// Asking takes the entry out: a second call for the same path answers false unless the file has
// finished again in between.
bool ZarnBackupManager::containsFileInBackupFileLists(const QString &path, OrvaneProcessLib *runner)
{
    QHash<QString, qint64> &own = backupFileList(engineNumber(runner));
    if (own.remove(path) > 0)
        return true;
    mEngineOneBackupFileList.remove(path);
    return false;
}

// --- errors ---

bool ZarnBackupManager::handleCritialErrors(const QString &text)
{
    // The description is handed over as a callable, so it need not be worked out here. It holds a
    // reference to the text and is valid only during this call.
    return endOnCriticalError(text, [&text] { return ZarnErrorRules::getErrorDescription(text); });
}

// Reports each failed file to the delegate, and at the end of the run in a second, localized form
// too. The runner is not used and may be null, as it is when parseError calls.
void ZarnBackupManager::reportFailedFiles(const ZarnErrorRules::FailedFiles &found, OrvaneProcessLib *runner,
                                          bool atEnd)
{
    Q_UNUSED(runner);
    if (found.files.isEmpty())
        return;
    for (const ZarnErrorRules::FailedFile &file : found.files) {
        // Files that vanished after they were listed are tallied apart, because they can later be
        // taken out of the run's counts altogether.
        if (file.reason == QLatin1String("Reason: No such file or directory") ||
            file.reason == QLatin1String("Reason: Path not Found"))
            ++mTempFileCount;
        QString message;
        if (found.fileWriteMode) {
            message = QStringLiteral("%1 File: %2, %3  File size: %4 Description: The destination drive format is of "
                                     "FAT32, so it can backup files only up to 4 GB in size.")
                          .arg(atEnd ? QStringLiteral("[Error]") : QStringLiteral("[Error:]"), found.files.last().path,
                               file.reason, sizeTextOfFile(found.files.last().path));
        } else {
            message = QStringLiteral("Info: %1 %2").arg(file.path, file.reason);
        }
        if (atEnd && mDelegate)
            mDelegate->operationDidReceiveErrors(
                filled(HCLocalizedString(QStringLiteral("Error: %@ %@")), {file.path, file.reason}), file.path, this);
        if (mDelegate)
            mDelegate->operationDidReceiveErrors(message, file.path, this);
    }
    // Until the flag is set, the tally just grows from call to call.
    if (mShouldDecreseCount && mTempFileCount > 0) {
        // Reading and clearing in one step ensures that each vanished file is taken off once. Both
        // subtractions are capped at what is there: with 10 files considered, 1 failure and 3
        // vanished, the counts become 7 and 0, not 7 and -2.
        const int vanished = mTempFileCount.exchange(0);
        filesConsideredforOp -= std::min<quint64>(filesConsideredforOp, quint64(vanished));
        mFailureCount -= std::min(mFailureCount.load(), vanished);
    }
}

QString ZarnBackupManager::sizeTextOfFile(const QString &path) const
{
    // A file that no longer exists has size 0 here.
    return HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(QFileInfo(path).size())));
}

// Sorts one piece of error text while the process may still be running. The order of the tests
// matters: encryption, quota, cancelled or critical, and maintenance cases return early, and only
// what is left is judged for failure counts and a retry.
void ZarnBackupManager::getErrorOfEngine(const QString &text, OrvaneProcessLib *runner)
{
    const int engine = engineNumber(runner);
    // Kept before any early return, because parseErrorFileforEngine falls back on this text when
    // the error file is gone or empty.
    mErrorTextOfEngine[engine - 1] += text;
    const QString T = trimmedLineEnds(text);
    if (T.isEmpty() || mRunEnded)
        return;
    trace(text);
    const int status = runner->terminationStatus();
    if (T.contains(QLatin1String("encryption verification failed"))) {
        ++mFailureCount;
        return;
    }
    if (T.contains(QLatin1String("some files could not be transferred due to quota over limit")) ||
        T.contains(QLatin1String("[skipped-over limit]"))) {
        // The quota belongs to the account, so both engines are stopped, not just the one that
        // reported it.
        mZarnQuotaExceeded = true;
        stopProcesses();
        return;
    }
    if (mIsBackupCancel || handleCritialErrors(T))
        return;
    if (T.contains(QLatin1String("account is under maintenance"))) {
        mAccountUnderMaintananceErrFlag = true;
        return;
    }
    const QString K = ZarnErrorRules::summaryKey();
    QString t = T;
    // The closing summary is cut off so that the messages before it decide the outcome. A text
    // that is only the summary stays whole and is recognised by its key further down.
    if (t.contains(QLatin1String("some files could not be transferred")))
        t = cutBefore(t, K);
    // The failure count starts at 0, so what comes back is the number found in this text and can
    // be added to the run's counter.
    ZarnErrorRules::ErrorState state{mErrorCode, 0, mAccountUnderMaintananceErrFlag};
    const bool known = ZarnErrorRules::ParseERROR(t, state);
    mErrorCode = state.errorCode;
    mFailureCount += int(state.failureCount);
    mAccountUnderMaintananceErrFlag = state.maintenance;
    if (known) {
        // A recognised error would only come back on a restart, so neither engine is retried.
        mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
    } else if ((status == 0 && !ZarnErrorRules::containsConnectionText(t)) || ZarnErrorRules::containsFileFailureText(t)) {
        ++mFailureCount;
        // File failures, and unknown text with exit status 0 that does not speak of the
        // connection, count as one failure and do not call for a restart.
        mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
    } else if (!mAccountUnderMaintananceErrFlag && !t.contains(QLatin1String("failed verification -- update"))) {
        if (mDelegate)
            mDelegate->makeScriptCallForObject(this);
        // A summary means the transfer got to its end; without one, the engine that broke off is
        // marked for a restart.
        if (t.contains(K)) {
            mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        } else {
            (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = true;
            trace(QStringLiteral("Engine %1 encountered an error  - (%2) ")
                      .arg(engine == 1 ? QStringLiteral("one") : QStringLiteral("two"), t));
        }
    } else {
        if (mDelegate)
            mDelegate->makeScriptCallForObject(this);
        mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
    }
    // One report per distinct text of the run.
    if (mEngineErrorStr.contains(text))
        return;
    // A restore only logs the description. A backup goes on to look for the files named in the
    // text and reports them one by one.
    if (isRestore) {
        sessionLog(ZarnErrorRules::getErrorDescription(text));
        return;
    }
    const ZarnErrorRules::FailedFiles found = ZarnErrorRules::parseFailedFiles(text);
    if (found.files.isEmpty())
        sessionLog(text);
    else
        reportFailedFiles(found, runner, false);
}

void ZarnBackupManager::parseErrorFileforEngine(OrvaneProcessLib *runner)
{
    const int engine = engineNumber(runner);
    // The runner removes the error file when its process ends: what it
    // relayed is the whole file.
    QString text;
    QFile file(errorFile(engine));
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        text = mErrorTextOfEngine[engine - 1];
    // Emptied so that the next process on this engine does not inherit the messages of this one.
    mErrorTextOfEngine[engine - 1].clear();
    QFile::remove(errorFile(engine));
    const int status = runner->terminationStatus();
    QString T = trimmedLineEnds(text);
    // Silence with a non-zero status still counts as a failure: a process that dies without
    // writing anything goes on to the checks below.
    if (T.isEmpty() && status == 0)
        return;
    trace(T);
    QString copy = text;
    copy.replace(QStringLiteral("ovzarn"), mHalcoveExecutorPath, Qt::CaseInsensitive);
    // After a cancel the text is still recorded further down, but it sets no error code and no
    // retry.
    if (!mIsBackupCancel) {
        if (T.contains(QLatin1String("account is under maintenance"))) {
            mAccountUnderMaintananceErrFlag = true;
            mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        }
        if (T.contains(QLatin1String("some files could not be transferred")))
            T = cutBefore(T, ZarnErrorRules::summaryKey());
        ZarnErrorRules::ErrorState state{mErrorCode, 0, mAccountUnderMaintananceErrFlag};
        const bool known = ZarnErrorRules::ParseERROR(T, state);
        mErrorCode = state.errorCode;
        mAccountUnderMaintananceErrFlag = state.maintenance;
        // Failed files were counted as their text came in.
        if (known || (status == 0 && !ZarnErrorRules::containsConnectionText(T))) {
            mEngineOneRetryFlag = mEngineTwoRetryFlag = false;
        } else {
            if (mDelegate)
                mDelegate->makeScriptCallForObject(this);
            (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = true;
        }
    }
    if (!copy.isEmpty()) {
        // Earlier copies of the same text are removed before it is appended, so a failure repeated
        // by a restarted engine stands there once. parseError counts line by line and would count
        // it twice.
        mEngineErrorStr.remove(copy);
        mEngineErrorStr += copy;
    }
    trace(QStringLiteral("End of parseErrorFileforEngine  "));
}

// Draws the final error code from the collected texts. Each matching line overwrites the code, so
// the last one decides: a maintenance line followed by a failed verification ends as
// kVerificationFailed.
void ZarnBackupManager::parseError()
{
    for (const QString &line : mEngineErrorStr.split(QLatin1Char('\n'))) {
        if (has(line, "account is under maintenance")) {
            mAccountUnderMaintananceErrFlag = true;
            mErrorCode = ZarnErrorRules::kMaintenance;
        } else if (has(line, "@ERROR: account has been cancelled")) {
            mErrorCode = ZarnErrorRules::kAccountEnded;
        } else if (has(line, "@ERROR: protocol version mismatch")) {
            mErrorCode = ZarnErrorRules::kProtocolMismatch;
        } else if (has(line, "failed verification -- update")) {
            ++mFailureCount;
            // Each such line is a failure; only those that pass this further test are also counted
            // as failed verifications.
            if (ZarnErrorRules::updateVerificationFailed(line))
                ++mVerificationFailedCount;
            mErrorCode = ZarnErrorRules::kVerificationFailed;
        }
    }
    // The files the run's error texts name, reported once more as a summary.
    QStringList fileLines;
    // The match is case-sensitive, which is why "error" and "IOERROR" are listed separately. The
    // inner loop stops at the first hit, so a line that fits several parts is collected once.
    for (const QString &line : mEngineErrorStr.split(QLatin1Char('\n')))
        for (const char *part : {"error", "SFERROR", "IOERROR", "mkstemp", "failed:", "File name too long", "error in file write"})
            if (has(line, part)) {
                fileLines << line;
                break;
            }
    reportFailedFiles(ZarnErrorRules::parseFailedFiles(fileLines.join(QLatin1Char('\n'))), nullptr, true);
}
