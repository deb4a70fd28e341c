/*
 * Turns the loose values of a restore's messages into something the view can act on: a state word
 * into an enum value, an error text into a kind with a message to show, and a map of counts into a
 * summary. No method keeps anything between calls beyond a constant word table, so they can be
 * called in whatever order the messages come. stateOf() supplies the value that removesJobs()
 * judges, and jobsToRemove() then names the jobs concerned.
 */
#include "restore/LegacyRestoreProgress.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityFiles.h"
#include "ui/BackupSummary.h"

#include <QLocale>

LegacyRestoreProgress::State LegacyRestoreProgress::stateOf(const QString &word)
{
    // Built once, on the first call. The match is exact in case, so "Elapsedtime" is found while
    // "ElapsedTime" ends as Other.
    static const QList<QPair<QString, State>> table = {
        {QStringLiteral("Start"), State::Start},
        {QStringLiteral("SizeCalculated"), State::SizeCalculated},
        {QStringLiteral("InProgress"), State::InProgress},
        {QStringLiteral("Success"), State::Success},
        {QStringLiteral("FailWithError"), State::FailWithError},
        {QStringLiteral("Cancel"), State::Cancel},
        {QStringLiteral("FailWithOverQuota"), State::FailWithOverQuota},
        {QStringLiteral("BandwidthChanged"), State::BandwidthChanged},
        {QStringLiteral("Elapsedtime"), State::Elapsedtime},
        {QStringLiteral("Retry"), State::Retry},
    };
    for (const auto &[name, state] : table)
        if (name == word)
            return state;
    // An unknown or empty word is no error: Other makes removesJobs() answer false, so the running
    // list stays as it is.
    return State::Other;
}

bool LegacyRestoreProgress::removesJobs(State state)
{
    return state == State::Success || state == State::FailWithError || state == State::Cancel
           || state == State::FailWithOverQuota;
}

QStringList LegacyRestoreProgress::jobsToRemove(bool interactive, bool driveRestore)
{
    // Tested first, so driveRestore makes no difference to a run that isn't interactive.
    if (!interactive)
        return {QStringLiteral("SchRestore")};
    if (driveRestore)
        return {QStringLiteral("IntLocalRestore"), QStringLiteral("IntRestore")};
    return {QStringLiteral("IntRestore")};
}

LegacyRestoreProgress::Failure LegacyRestoreProgress::classify(const QString &error)
{
    // A text under six characters, the empty one included, is too short to show as a reason and
    // gets the general message instead.
    if (error.size() < 6)
        return {ErrorKind::Ordinary, HCLocalizedString(QStringLiteral("Unable to continue operation."))};
    const QString deviceInfo =
        HCLocalizedString(QStringLiteral("\nUnable to perform backup operation.\nReason: Failed to get the device information"));
    // These two causes give a fixed message; the error's own words don't reach the user.
    if (error.contains(QLatin1String("failed to get the device information"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("invalid device id"), Qt::CaseInsensitive))
        return {ErrorKind::Device, deviceInfo};
    const QString formatted =
        BackupSummary::localisedFormat(QStringLiteral("\nUnable to continue the operation. \nReason: %@."), {error});
    // Unlike the device tests this one minds case: the same words with a capital E fall through
    // and end as Ordinary.
    if (error.contains(QLatin1String("encryption verification failed"), Qt::CaseSensitive))
        return {ErrorKind::Encryption, formatted};
    if (error.contains(QLatin1String("device is deleted/removed"), Qt::CaseInsensitive))
        return {ErrorKind::Device,
                HCLocalizedString(QStringLiteral("\nUnable to perform restore operation.\nReason: Device is deleted/removed"))};
    return {ErrorKind::Ordinary, formatted};
}

QString LegacyRestoreProgress::elapsedText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Pads to two digits and never cuts: 3725 seconds give "01:02:05", and 360000 give
    // "100:00:00".
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1:%2:%3").arg(two(seconds / 3600), two((seconds % 3600) / 60), two(seconds % 60));
}

QString LegacyRestoreProgress::summaryText(const QVariantMap &progress, qint64 filesConsidered, const QDateTime &now,
                                           const QString &operationText)
{
    using BackupSummary::localisedFormat;
    // A missing key reads as 0, so a message without a count still gives a full line.
    const auto number = [&progress](const char *key) {
        return QString::number(progress.value(QString::fromLatin1(key)).toLongLong());
    };
    QString text = localisedFormat(QStringLiteral("Start Time: %@ \n"),
                                   {BackupSummary::shownTime(progress.value(QStringLiteral("StartTime")).toString(), now)
                                        .toUpper()});
    // The C locale keeps the digits and the layout the same whatever the user's own locale is.
    text += localisedFormat(QStringLiteral("End  Time: %@ \n"),
                            {QLocale::c().toString(now, QStringLiteral("MM-dd-yyyy HH:mm:ss")).toUpper()});
    text += localisedFormat(QStringLiteral("Files considered for restore: %ld \n"), {QString::number(filesConsidered)});
    text += localisedFormat(QStringLiteral("Files already present in the restore location: %ld \n"),
                            {number("incSuccessFileCount")});
    text += localisedFormat(QStringLiteral("Files restored now: %ld, Size: %@"),
                            {number("succesFileCount"),
                             HCUtility::formatedFileSizeAsString(progress.value(QStringLiteral("restoreSize")))});
    // The line before has no newline in its format, so it is added here whether or not a failure
    // line follows.
    text += QStringLiteral("\n");
    if (progress.value(QStringLiteral("failureFileCount")).toLongLong() != 0)
        text += localisedFormat(QStringLiteral("Files failed to Restore: %ld"), {number("failureFileCount")})
                + QStringLiteral("\n");
    return text + operationText;
}

bool LegacyRestoreProgress::isOwnLocalStart(const QVariantMap &progress, const QString &consoleUser)
{
    // A message without "isRemoteStart" counts as a local start, since an absent value reads as
    // false.
    return progress.value(QStringLiteral("Profile")).toString() == consoleUser
           && !progress.value(QStringLiteral("isRemoteStart")).toBool();
}
