/*
 * Carries one delete from its work folder through its utility runs to a single ending. After
 * beginJob, a list file goes to runDelete; the run's end arrives in zarnTaskFinished, which weighs
 * cancel, error text, exit state and item lines, in that order, and then calls runSucceeded or an
 * ending. An ending passes takeEnding, then conclude, then tells the delegate. detach is the
 * exception: it clears mController first and ends without telling anyone. mRunUnderway marks the
 * span in which a cancel has to wait for the run's end.
 */
#include "storage/operations/ZarnDeleteJob.h"

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/UtilityErrorPhrases.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/utility/DeleteHandlerData.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/OutputChunkFiles.h"
#include "storage/utility/RIDUZAParser.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/AtomicFile.h"
#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

using UtilityListItems::holdsLineBreak;
using UtilityListItems::isThumbnail;
using UtilityListItems::kThumbnailSuffixes;

namespace Phrase = UtilityErrorPhrases;

const QString kDeviceRemovedMessage = QStringLiteral("Unable to proceed as device is deleted/removed");
const QString kConnectError =
    QStringLiteral("Unable to continue the delete operation. Reason : Unable to connect to server.");

bool contains(const QString &text, const QString &key)
{
    return HCUtility::isStringContainsKeyString(text, key);
}

// The text between the first "[" and the last "]"; null without them.
QString bracketedItem(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close <= open)
        return QString();
    // For "x [a[1].txt] y" open is 2 and close is 11, so mid(3, 8) gives "a[1].txt": brackets
    // inside the name are kept.
    return text.mid(open + 1, close - open - 1);
}

void trace(const QString &text)
{
    StorageTrace::appInterface(text, true);
}

} // namespace

ZarnDeleteJob::ZarnDeleteJob(const Setup &setup)
    : ZarnUtilityOperation(setup.controller)
    , mController(setup.controller)
    , mDestinationPath(setup.destinationPath)
    , mWatchdogMs(setup.watchdogMs)
    , timeTaken(QDateTime::currentDateTime())
{
    setExecutorPath(setup.executorPath);
}

ZarnDeleteJob::~ZarnDeleteJob() = default;

ZarnDeleteController *ZarnDeleteJob::controller() const
{
    return mController;
}

ZarnDeleteControllerDelegateProtocol *ZarnDeleteJob::delegate() const
{
    // Null once the job is detached or its controller is gone, so callers test the result before
    // each use.
    return mController ? mController->delegate() : nullptr;
}

QString ZarnDeleteJob::genericFailure()
{
    return HCLocalizedString(QStringLiteral("Unable to perform the delete operation."));
}

bool ZarnDeleteJob::beginJob(bool tellStart)
{
    beginRun();
    // The delegate hears the start before the folder is tried, so a folder failure still reaches
    // it as an ending after a start.
    if (tellStart)
        if (ZarnDeleteControllerDelegateProtocol *d = delegate())
            d->deleteDidStart(mController);
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    const QString base = platform::PrivateTempDir::path();
    // With an empty base the template would become "/delete-XXXXXX" in the file system's root, so
    // no folder is made and the check below fails the job.
    if (!base.isEmpty())
        mWorkFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/delete-XXXXXX"));
    if (!mWorkFolder || !mWorkFolder->isValid()) {
        failLater();
        return false;
    }
    return true;
}

void ZarnDeleteJob::failLater()
{
    later([this] { endWithFailure(genericFailure()); });
}

QString ZarnDeleteJob::workFile(const QString &name) const
{
    return mWorkFolder ? mWorkFolder->filePath(name) : QString();
}

QString ZarnDeleteJob::outputFolder() const
{
    return workFile(QStringLiteral("output"));
}

QStringList ZarnDeleteJob::acceptedItems(const QStringList &items)
{
    QStringList accepted;
    QSet<QString> seen;
    accepted.reserve(items.size());
    for (const QString &item : items) {
        // The refusal comes first and refused values are not remembered, so a bad item listed
        // twice is reported twice. Good items keep their order: a, b, a becomes a, b.
        if (refuseValue(item) || seen.contains(item))
            continue;
        seen.insert(item);
        accepted << item;
    }
    return accepted;
}

bool ZarnDeleteJob::refuseValue(const QString &value)
{
    // In a list with one path per line, a name such as "a\nb" would be read as the two entries "a"
    // and "b" and could delete the wrong items.
    if (!holdsLineBreak(value))
        return false;
    // Told as one line: the views write the text into the session log.
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidReceiveErrors(TextFormat::printable(value));
    return true;
}

bool ZarnDeleteJob::writeList(const QString &path, const QStringList &items)
{
    // The last gate: every item was told and left out before it came here.
    if (std::any_of(items.cbegin(), items.cend(), holdsLineBreak))
        return false;
    // The items a and b are written as "a\nb", without a line break at the end; an empty list
    // gives an empty file.
    return platform::AtomicFile::write(path, items.join(QLatin1Char('\n')).toUtf8());
}

void ZarnDeleteJob::runDelete(const QStringList &arguments, const QString &listPath, bool watchdog)
{
    timeTaken = QDateTime::currentDateTime();
    mCurrentListPath = listPath;
    // The counters belong to one run. Left over from an earlier run, they would distort the check
    // for an answer without items in zarnTaskFinished.
    mLinesRead = 0;
    mRecordsRead = 0;
    invalidateDeleteTimer();
    if (watchdog) {
        // The timer is not restarted by output, so it limits the whole run and not a silence
        // within it. The controller's default of 1500 * 1000 ms allows 25 minutes.
        deleteIntervalTimer = new QTimer(this);
        deleteIntervalTimer->setInterval(mWatchdogMs);
        connect(deleteIntervalTimer, &QTimer::timeout, this, &ZarnDeleteJob::terminateDeleteOperationForPath);
        deleteIntervalTimer->start();
    }
    trace(QStringLiteral("Start delete process for file path %1").arg(listPath));
    QDir().mkpath(outputFolder());
    // Raised before the launch, so that from here on cancelJob leaves the ending to
    // zarnTaskFinished.
    mRunUnderway = true;
    launch(arguments, OVCommandExcecuter::Delete, false, outputFolder());
}

QStringList ZarnDeleteJob::driveDeleteArguments(const QString &listPath, const QString &target, bool maskNames) const
{
    const User *user = User::sharedUser();
    QStringList arguments{QStringLiteral("--delete-items"), QStringLiteral("--timeout=900"),
                          QStringLiteral("--xml-output"), QStringLiteral("--encode"), QStringLiteral("--enc-opt")};
    if (maskNames)
        arguments << QStringLiteral("--mask-name");
    arguments << QStringLiteral("--portable");
    if (HCUtility::validateCheckSums(user->UserName()))
        arguments << QStringLiteral("--def-local=%1").arg(user->isDefaultKey() ? 1 : 0);
    arguments << QStringLiteral("--portable-dest=%1").arg(mDestinationPath);
    // Unset options are skipped, because an empty string in the list would still be passed on as
    // an argument of its own.
    for (const QString &optional : {mProxyObject.proxyArgument(), user->Port()})
        if (!optional.isEmpty())
            arguments << optional;
    arguments << QStringLiteral("--password-file=%1").arg(user->EncodedPwd())
              << QStringLiteral("--pvt-key=%1").arg(user->EncodedPrivKey())
              << QStringLiteral("--files-from=%1").arg(listPath) << target;
    return arguments;
}

QString ZarnDeleteJob::remoteTarget(const QString &relativeFolder) const
{
    const User *user = User::sharedUser();
    // All four values go into one arg() call, which fills the places in a single pass; with
    // chained calls, a "%1" inside a folder name would be replaced too. Destination "backup" and
    // folder "docs" end the target in "::home/backup/docs".
    return QStringLiteral("%1@%2::home/%3/%4")
        .arg(user->UserName().toLower(), user->ZarnServerIP(), mDestinationPath, relativeFolder);
}

double ZarnDeleteJob::minutesOfRun() const
{
    // Dividing by a floating-point number keeps the fraction: 90000 ms gives 1.5 minutes.
    return timeTaken.msecsTo(QDateTime::currentDateTime()) / 60000.0;
}

void ZarnDeleteJob::invalidateDeleteTimer()
{
    if (deleteIntervalTimer) {
        deleteIntervalTimer->stop();
        // This can run inside the timer's own timeout signal, where deleting it at once would
        // destroy the sender. The null pointer lets the method be called again without effect.
        deleteIntervalTimer->deleteLater();
        deleteIntervalTimer = nullptr;
    }
}

// A run that has not ended within the limit is stopped and reported as
// failed, whether the utility still runs or not.
void ZarnDeleteJob::terminateDeleteOperationForPath()
{
    if (!isRunning())
        return;
    trace(QStringLiteral("Terminating delete because no response has been recieved from server for file path %1")
              .arg(mCurrentListPath));
    invalidateDeleteTimer();
    runner()->stopProcess();
    // The job ends here without waiting for the stopped process to report; when that report comes,
    // zarnTaskFinished finds the job no longer running and returns.
    endWithFailure(HCLocalizedString(QStringLiteral("Unable to continue the delete operation.Try later")));
}

void ZarnDeleteJob::cancelJob()
{
    if (!isRunning())
        return;
    cancel();
    // Between two runs nothing runs: the cancel ends the job now. A run
    // ends the job when its end comes.
    if (!mRunUnderway)
        endCancelled();
}

void ZarnDeleteJob::stopRun()
{
    // Unlike cancelJob, this sets no cancel mark, so zarnTaskFinished still judges the run by its
    // text and exit state.
    runner()->stopProcess();
}

void ZarnDeleteJob::detach()
{
    // Cleared before the process is stopped, so that nothing the stop sets off can reach the
    // delegate, and conclude does not call jobEnded on the controller.
    mController = nullptr;
    runner()->stopProcess();
    if (isRunning()) {
        endRun();
        conclude();
    }
}

void ZarnDeleteJob::zarnTaskFinished(OVCommandExcecuter *runner)
{
    trace(QStringLiteral("delete task finished"));
    invalidateDeleteTimer();
    mRunUnderway = false;
    // The watchdog or detach may have ended the job already; a late run end must not start a
    // second ending or call runSucceeded.
    if (!isRunning())
        return;
    if (isCancelled()) {
        trace(QStringLiteral("mDeletionCancel so retruning"));
        endCancelled();
        return;
    }
    const QString e = runner->errorStr();
    const QString o = runner->outStr();
    const UtilityRunEnd end = runEnd();
    bool done = false;
    // Known failure phrases are looked for before the exit state, so the user gets the specific
    // message where there is one and the generic one otherwise.
    const QString failure = failureTextForError(e, o, &done);
    if (!done) {
        endWithFailure(failure);
        return;
    }
    // The utility ends with a failure status (and an error line) for items
    // that were already gone: its error text says so, and they count as
    // deleted, but only when it ended by itself (a crash may have cut the
    // rest short). Any other end that is not sound, or an error line on the
    // output alone, deleted nothing that can be told as done.
    const bool endedForMissingItems =
        (end.kind() == UtilityRunEnd::Kind::FailureStatus || end.kind() == UtilityRunEnd::Kind::ErrorLine)
        && !e.trimmed().isEmpty() && !end.errorLineOnOutputOnly();
    if (!end.isSound() && !endedForMissingItems) {
        trace(QStringLiteral("Delete run %1: %2").arg(end.kindText(), end.cause()));
        endWithFailure(genericFailure());
        return;
    }
    // When there is error text, failureTextForError has already parsed both texts, and parsing
    // them again here would report each item twice.
    if (e.isEmpty()) {
        readOutPut(runner);
        ParseDeleteOperation(o.split(QLatin1Char('\n')));
    }
    // An answer of which not one line tells of an item answered something
    // else: nothing it deleted can be told.
    if (mLinesRead > 0 && mRecordsRead == 0) {
        // Three lines of unknown text give counts of 3 and 0 and fail the job. An answer without
        // any non-blank line has 0 lines read and passes.
        trace(QStringLiteral("Delete run answered no item: %1").arg(UtilityRunEnd::firstLineOf(o + e)));
        endWithFailure(genericFailure());
        return;
    }
    runSucceeded();
}

// Returns the message to fail with, or sets countsAsDone when the text alone does not rule out
// success. The first match wins, so the order of the tests is the order of precedence. With error
// text, it can also report items to the delegate on the way.
QString ZarnDeleteJob::failureTextForError(const QString &e, const QString &o, bool *countsAsDone)
{
    *countsAsDone = false;
    const auto timeout = [](const QString &text) {
        return HCUtility::isStringContainsKeyStringCaseInsesitive(text, Phrase::kIoTimeout)
            || HCUtility::isStringContainsKeyStringCaseInsesitive(text, Phrase::kConnectionTimedOut);
    };
    if (!e.isEmpty()) {
        trace(QStringLiteral("Delete (ZarnDeleteController) failed with error = %1\n").arg(e));
        const QString upload = QStringLiteral(
            "Unable to perform the delete operation. Reason: Data upload is in progress for this account. Try later");
        if (contains(e, Phrase::kAccountUnderMaintenance))
            return HCLocalizedString(QStringLiteral("Your account is under maintenance. Try later."));
        if (contains(e, upload))
            return HCLocalizedString(upload);
        if (contains(e, Phrase::kAccountCancelled))
            return HCLocalizedString(Phrase::kAccountCancelled);
        if (contains(e, Phrase::kDeviceInformationFailed) || contains(e, Phrase::kInvalidDeviceId))
            return HCLocalizedString(Phrase::kDeviceInformationFailed);
        if (contains(e, Phrase::kDeviceRemoved))
            return kDeviceRemovedMessage;
        if (contains(e, Phrase::kEncryptionVerificationFailed))
            return Phrase::kEncryptionVerificationFailed;
        // Localised for the error text only.
        if (contains(e, Phrase::kPasswordMismatch))
            return HCLocalizedString(Phrase::kPasswordMismatch);
        if (contains(e, Phrase::kUnauthorizedUser))
            return Phrase::kUnauthorizedUser;
        if (timeout(e))
            return HCLocalizedString(kConnectError);
        // Items are reported only once the phrases above are ruled out, so a password mismatch,
        // for example, yields one failure message and no item reports. Output comes before error
        // text.
        if (!o.isEmpty())
            ParseDeleteOperation(o.split(QLatin1Char('\n')));
        ParseDeleteOperation(e.split(QLatin1Char('\n')));
        for (const QString &suffix : kThumbnailSuffixes) {
            if (contains(e, suffix))
                return QStringLiteral("");
        }
        // One mention anywhere in the text is enough. If one item was missing and another failed,
        // the run still counts as done here, and the parse above has told of the items one by one.
        if (!contains(e, QStringLiteral("No such file or directory")))
            return genericFailure();
        *countsAsDone = true;
        return QString();
    }
    // Without error text the same kinds of phrase are sought in the output; its items are left for
    // zarnTaskFinished to parse.
    if (contains(o, Phrase::kAccountCancelled))
        return HCLocalizedString(QStringLiteral("Your account has been cancelled."));
    if (contains(o, Phrase::kDeviceInformationFailed) || contains(o, Phrase::kInvalidDeviceId))
        return HCLocalizedString(Phrase::kDeviceInformationFailed);
    if (contains(o, Phrase::kDeviceRemoved))
        return kDeviceRemovedMessage;
    if (contains(o, Phrase::kEncryptionVerificationFailed))
        return Phrase::kEncryptionVerificationFailed;
    if (contains(o, Phrase::kPasswordMismatch))
        return Phrase::kPasswordMismatch;
    if (contains(o, Phrase::kUnauthorizedUser))
        return Phrase::kUnauthorizedUser;
    if (timeout(o))
        return HCLocalizedString(kConnectError);
    *countsAsDone = true;
    return QString();
}

void ZarnDeleteJob::endSuccessfully()
{
    // Only the first ending gets through, so a cancel, a watchdog stop and a run end that fall
    // together give the delegate one call.
    if (!takeEnding())
        return;
    // The job is wound up before the delegate is told, because the delegate may start the next
    // delete from within that call.
    conclude();
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidFinishSuccessfully(mController);
}

void ZarnDeleteJob::endWithFailure(const QString &message)
{
    if (!takeEnding())
        return;
    conclude();
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidFailWithError(message, mController);
}

void ZarnDeleteJob::endCancelled()
{
    if (!takeEnding())
        return;
    conclude();
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidCancel(mController);
}

// What an ending leaves behind: no thread, helper, watchdog or work file.
void ZarnDeleteJob::conclude()
{
    // Threads and helpers stop before the work folder goes, so none of them is left using files
    // that are being removed.
    stopWork();
    invalidateDeleteTimer();
    mWorkFolder.reset();
    if (mController)
        mController->jobEnded(this);
}

void ZarnDeleteJob::readOutPut(OVCommandExcecuter *)
{
    // The folder is gone once conclude has run, and there are no chunks left to read.
    if (!mWorkFolder)
        return;
    OutputChunkFiles::consume(
        outputFolder(), [this] { return isCancelled(); },
        [this](const QStringList &lines) { ParseDeleteOperation(lines); });
}

void ZarnDeleteJob::ParseDeleteOperation(const QStringList &lines)
{
    ZarnDeleteControllerDelegateProtocol *d = delegate();
    DeleteHandlerData record;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Lines are counted with or without a delegate, since zarnTaskFinished judges the run by
        // these counts.
        ++mLinesRead;
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 4) == RIDUZAParser::Parsed) {
            ++mRecordsRead;
            // The summary line with "tot_items_deleted" also contains "deleted" and must not pass
            // for an item. Thumbnails count as records but are not reported, because the user did
            // not pick them by name.
            if (line.contains(QLatin1String("deleted")) && !line.contains(QLatin1String("tot_items_deleted"))
                && record.operationStatus() == QLatin1String("deleted") && !isThumbnail(record.fileName()) && d)
                d->deleteDidReceiveData(record.fileName());
        } else if (line.startsWith(QLatin1String("IOERROR"))) {
            ++mRecordsRead;
            const QStringList parts = line.split(QStringLiteral("Reason:"));
            // The item is taken from the part before "Reason:", so brackets in the reason cannot
            // stretch it. "IOERROR [a.txt] Reason: No such file or directory" gives a.txt,
            // reported as deleted.
            const QString item = parts.size() >= 2 ? bracketedItem(parts.first()) : QString();
            if (!item.isNull() && d) {
                // The comparison is exact, leading space included; a reason with anything added to
                // it is reported as an item error.
                if (parts.at(1) == QLatin1String(" No such file or directory"))
                    d->deleteDidReceiveData(item);
                else
                    d->deleteDidReceiveErrors(item);
            }
        } else if (line.startsWith(QLatin1String("ovzarn: push_dir"))) {
            ++mRecordsRead;
            const QString item = bracketedItem(line);
            if (!item.isNull())
                renamedFolderItemPushed(item);
        }
        if (HCUtility::isStringContainsKeyStringCaseInsesitive(line, QStringLiteral("error")))
            trace(QStringLiteral("(ZarnDeleteController Error in output string) =%1\n").arg(line));
    }
}
