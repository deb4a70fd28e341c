/*
 * Turns a restore's progress messages into steps, flags and texts for display. stepOf sorts a
 * message; preBackup, progressData, enumerationCompleted and postBackup then move the flags, while
 * the static methods only read their arguments. mOtherClient marks a restore that was not set up
 * here: the first progressData or enumerationCompleted call that finds it set runs preBackup,
 * which clears it, and reports that the view must start first. Percentages, estimate and speed are
 * held back until shouldDisplayRestorePercentage is set.
 */
#include "restore/RestoreProgressState.h"

#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"
#include "ui/BackupSummary.h"
#include "ui/ProgressFileLine.h"

namespace {

const QString kOperationData = QStringLiteral("operationData");

using BackupSummary::localisedFormat;

// A missing or non-numeric value reads as 0, so a summary line shows "0" rather than a gap.
QString number(const QVariantMap &map, const QString &key)
{
    return QString::number(map.value(key).toLongLong());
}

} // namespace

RestoreProgressState::Step RestoreProgressState::stepOf(const QVariantMap &message)
{
    using namespace CoreOperation;
    const std::optional<int> type = DaemonMessage::integerField(message, QStringLiteral("progressType"));
    switch (type.value_or(-1)) {
    case Started:
        return Step::Started;
    case ProgressData:
        return Step::ProgressData;
    case EnumerationCompleted:
        return Step::EnumerationCompleted;
    case Retrying:
        return Step::Retrying;
    case Completed:
        return Step::Completed;
    default:
        return Step::Ignored;
    }
}

RestoreProgressState::Completion RestoreProgressState::completionOf(const QVariantMap &message)
{
    // When operationData or the status is missing, an invalid QVariant is passed on, and
    // CoreOperation::completionOf decides what that counts as.
    return CoreOperation::completionOf(message.value(kOperationData).toMap().value(QStringLiteral("completionStatus")));
}

QString RestoreProgressState::completionText(Completion completion)
{
    switch (completion) {
    case Completion::Failure:
        return HCLocalizedString(QStringLiteral("Restore failed"));
    case Completion::Cancelled:
        return HCLocalizedString(QStringLiteral("Restore cancelled"));
    // Whatever is neither a failure nor a cancellation reads as success, so a new Completion value
    // needs its own case here.
    default:
        return HCLocalizedString(QStringLiteral("Restore completed successfully"));
    }
}

RestoreProgressState::FailureAction RestoreProgressState::failureActionFor(const QString &error)
{
    // The match is on part of the text in any case. The device errors are tested first, so a text
    // holding both kinds gives DeviceCheck.
    if (error.contains(QLatin1String("failed to get the device information"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("invalid device id"), Qt::CaseInsensitive))
        return FailureAction::DeviceCheck;
    if (error.contains(QLatin1String("encryption verification failed"), Qt::CaseInsensitive))
        return FailureAction::EncryptionAlert;
    return FailureAction::None;
}

bool RestoreProgressState::shouldDisplaySummary(const QVariantMap &message, const QString &consoleUser)
{
    const QVariant show = message.value(kOperationData).toMap().value(QStringLiteral("shouldShowDisplaySummary"));
    // The empty user is ruled out first: a message without profileName also reads as an empty
    // string, and the two would otherwise match.
    return !consoleUser.isEmpty() && message.value(QStringLiteral("profileName")).toString() == consoleUser
           && show.toBool();
}

QString RestoreProgressState::summaryText(const QVariantMap &stats)
{
    QString text = localisedFormat(QStringLiteral("Start Time: %@ \n"),
                                   {BackupSummary::shownTime(stats.value(QStringLiteral("startTime")).toString()).toUpper()});
    text += localisedFormat(QStringLiteral("End  Time: %@ \n\n"),
                            {BackupSummary::shownTime(stats.value(QStringLiteral("endTime")).toString())});
    text += localisedFormat(QStringLiteral("Files considered for restore: %ld \n"),
                            {number(stats, QStringLiteral("fileCountConsideredForEngine"))});
    text += localisedFormat(QStringLiteral("Files already present in the restore location: %ld \n"),
                            {number(stats, QStringLiteral("fileCountSyncForEngine"))});
    text += localisedFormat(
        QStringLiteral("Files restored now: %ld, Size: %@"),
        {number(stats, QStringLiteral("fileCountSuccessForEngine")),
         HCUtility::formatedFileSizeAsString(stats.value(QStringLiteral("totalBackedUpFileSizeForEngine")))});
    // The line above ends without a line break of its own, so it is closed here, whether or not a
    // failure count follows.
    text += QStringLiteral("\n");
    const qint64 failed = stats.value(QStringLiteral("fileCountFailureForEngine")).toLongLong();
    if (failed != 0)
        text += localisedFormat(QStringLiteral("Files failed to restore: %ld"), {QString::number(failed)});
    if (stats.contains(QStringLiteral("errorString"))) {
        const QString error = stats.value(QStringLiteral("errorString")).toString();
        // An error that brings its own line break is added as it is; "Disk full" gets one in
        // front, so it does not run on from the failure count.
        text += (error.startsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) + error;
    }
    return text;
}

std::optional<QString> RestoreProgressState::fileLine(const QVariantMap &progress)
{
    if (!progress.contains(QStringLiteral("filename")))
        return std::nullopt;
    const QString word = progress.value(QStringLiteral("tansferMode")).toString();
    const QString mode = word.contains(QLatin1String("sync"), Qt::CaseInsensitive) ? QString() : HCLocalizedString(word);
    QString name = progress.value(QStringLiteral("filename")).toString();
    // An empty filename still gives a file line, with "/" as its path; only a missing key gives
    // none.
    if (!name.startsWith(QLatin1Char('/')))
        name.prepend(QLatin1Char('/'));
    return ProgressFileLine::text(mode, name, progress.value(QStringLiteral("filesize")).toString());
}

void RestoreProgressState::preBackup()
{
    // Cleared here so that a restore is started first only once; later messages find the flag off.
    mOtherClient = false;
    shouldDisplayRestorePercentage = false;
    isRestoreRunning = true;
}

void RestoreProgressState::postBackup()
{
    // The percentage flag is left as it is; the next preBackup resets it.
    isInteractive = true;
    isRestoreRunning = false;
}

RestoreProgressState::Display RestoreProgressState::progressData(const QVariantMap &data)
{
    Display display;
    if (mOtherClient) {
        display.startFirst = true;
        // Has to run before the percentage flag is set below, because it resets that flag.
        preBackup();
        // The presence of the key decides, not its value. With it the percentage shows at once and
        // indeterminate is false; without it the indicator runs and the percentage waits.
        const bool complete = data.contains(QStringLiteral("enumCompleted"));
        shouldDisplayRestorePercentage = complete;
        display.indeterminate = !complete;
    }
    // Data also marks the restore as running when no preBackup call came before it.
    isRestoreRunning = true;
    const QVariantMap progress = data.value(QStringLiteral("progressData")).toMap();
    // A file version restore shows its percentage without waiting for the enumeration to complete.
    // The flag then stays set for later messages, even those without this key, until preBackup.
    if (!shouldDisplayRestorePercentage && progress.contains(QStringLiteral("FileVersionRestore")))
        shouldDisplayRestorePercentage = true;
    display.elapsed = progress.value(QStringLiteral("elapsedtime")).toString();
    // While the flag is off these optionals stay empty, which differs from an empty text; the
    // elapsed time is filled in either way.
    if (shouldDisplayRestorePercentage) {
        const QString percentage = progress.value(QStringLiteral("percentage")).toString();
        display.percentage = percentage;
        display.miniPercentage = TextFormat::fill(QStringLiteral("%@ %%"), {percentage});
        if (progress.contains(QStringLiteral("estimatedTime")))
            display.estimated = progress.value(QStringLiteral("estimatedTime")).toString();
        if (progress.contains(QStringLiteral("transferSpeed")))
            display.speed = progress.value(QStringLiteral("transferSpeed")).toString();
    }
    display.fileLine = fileLine(progress);
    // The count goes with the file line: without a filename it stays unset, and with one but no
    // totalFileCount it is 0.
    if (display.fileLine)
        display.totalFileCount = progress.value(QStringLiteral("totalFileCount")).toLongLong();
    return display;
}

bool RestoreProgressState::enumerationCompleted()
{
    // Read before preBackup, which clears mOtherClient; the return value would otherwise be false
    // each time.
    const bool startFirst = mOtherClient;
    if (startFirst)
        preBackup();
    // Set after preBackup, which turns it off. From here on progressData fills in the percentage.
    shouldDisplayRestorePercentage = true;
    return startFirst;
}
