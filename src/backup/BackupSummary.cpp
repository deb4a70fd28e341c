/*
 * Turns the figures of a finished backup into the text of its summary. Two builders, one for each
 * set of map keys, append their lines in a fixed order and share the helpers for counts, the
 * "already present" line and the Trash note. Each labelled line goes through localisedFormat,
 * which looks the text up first and fills in the values afterwards. The account's flags decide
 * whether the star and the note appear.
 */
#include "backup/BackupSummary.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"

namespace BackupSummary {

namespace {

// A missing or non-numeric value converts to 0, so its line still appears with a zero.
QString count(const QVariant &value)
{
    return QString::number(value.toLongLong());
}

// The starred form asks the reader to see the Trash note.
bool starred(qint64 alreadyPresent, Account account)
{
    // With 5 files present the line is starred unless the account is deduplicated and has
    // enumeration on; with 0 files it is plain in either case.
    return alreadyPresent != 0 && !(account.deduplicated && account.enumerationOn);
}

QString trashNote()
{
    return HCLocalizedString(QStringLiteral(
        "\n\n* If files are in Trash, they may be restored directly to the account if the files match your backup set "
        "items during backup. These files will be included in the 'Files already present' count.\n"));
}

QString alreadyPresentLine(qint64 alreadyPresent, Account account)
{
    return localisedFormat(starred(alreadyPresent, account)
                               ? QStringLiteral("Files already present* in your account: %ld \n")
                               : QStringLiteral("Files already present in your account: %ld \n"),
                           {QString::number(alreadyPresent)});
}

} // namespace

QString localisedFormat(const QString &key, const QStringList &arguments)
{
    // The lookup comes before the replacement because the key still contains %ld. Counts arrive as
    // strings, so "Files failed to backup: %ld" becomes "Files failed to backup: %@" before "3" is
    // filled in.
    QString format = HCLocalizedString(key);
    format.replace(QStringLiteral("%ld"), QStringLiteral("%@"));
    return TextFormat::fill(format, arguments);
}

QString engineSummary(const QVariantMap &statistics, Account account)
{
    // These two are kept as numbers because they also decide which lines appear.
    const qint64 alreadyPresent = statistics.value(QStringLiteral("fileCountSyncForEngine")).toLongLong();
    const qint64 failed = statistics.value(QStringLiteral("fileCountFailureForEngine")).toLongLong();
    QString text = localisedFormat(QStringLiteral("Start Time: %@ \n"),
                                   {statistics.value(QStringLiteral("startTime")).toString().toUpper()});
    text += localisedFormat(QStringLiteral("End  Time: %@ \n\n"), {statistics.value(QStringLiteral("endTime")).toString()});
    text += localisedFormat(QStringLiteral("Files considered for backup: %ld \n"),
                            {count(statistics.value(QStringLiteral("fileCountConsideredForEngine")))});
    text += alreadyPresentLine(alreadyPresent, account);
    text += localisedFormat(
        QStringLiteral("Files backed up now: %ld, Size: %@ "),
        {count(statistics.value(QStringLiteral("fileCountSuccessForEngine"))),
         HCUtility::formatedFileSizeAsString(statistics.value(QStringLiteral("totalBackedUpFileSizeForEngine")))});
    text += QStringLiteral("\n");
    if (failed != 0)
        text += localisedFormat(QStringLiteral("Files failed to backup: %ld"), {QString::number(failed)});
    // An absent key adds nothing. "Disk full" gets a line break in front, "\nDisk full" is taken
    // as it is, and a key with an empty text adds just the break.
    const QString error = statistics.value(QStringLiteral("errorString")).toString();
    if (statistics.contains(QStringLiteral("errorString")))
        text += (error.startsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) + error;
    if (statistics.value(QStringLiteral("DidFailureCountMismatchOccur")).toBool())
        text += HCLocalizedString(QStringLiteral("\nSome files / folders could not be backed up due to an unexpected error."));
    if (!account.deduplicated && alreadyPresent > 0)
        text += trashNote();
    return text;
}

QString legacySummary(const QVariantMap &data, const QString &reason, const QString &endTime, Account account)
{
    // These keys differ from those of engineSummary, and "succesFileCount" below must keep its
    // spelling to match the data.
    const qint64 alreadyPresent = data.value(QStringLiteral("incSuccessFileCount")).toLongLong();
    const qint64 failed = data.value(QStringLiteral("failureFileCount")).toLongLong();
    QString text = localisedFormat(QStringLiteral("Start Time: %@ \n"),
                                   {data.value(QStringLiteral("StartTime")).toString().toUpper()});
    text += localisedFormat(QStringLiteral("End  Time: %@ \n"), {endTime.toUpper()});
    text += localisedFormat(QStringLiteral("Files considered for backup: %ld \n"),
                            {count(data.value(QStringLiteral("filesConsideredForBackup")))});
    text += alreadyPresentLine(alreadyPresent, account);
    text += localisedFormat(QStringLiteral("Files backed up now: %ld, Size: %@ "),
                            {count(data.value(QStringLiteral("succesFileCount"))),
                             HCUtility::formatedFileSizeAsString(data.value(QStringLiteral("TotalBackedupSize")))});
    text += QStringLiteral("\n");
    if (failed != 0)
        text += localisedFormat(QStringLiteral("Files failed to backup: %ld"), {QString::number(failed)});
    if (!account.deduplicated && alreadyPresent > 0)
        text += trashNote();
    // The reason is looked up as a localisation key and comes after the Trash note, whereas
    // engineSummary appends its error text untranslated and before the note.
    if (!reason.isEmpty())
        text += HCLocalizedString(reason);
    return text;
}

} // namespace BackupSummary
