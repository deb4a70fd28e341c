/*
 * Puts together the summary texts of online and local backups, line by line, from maps of
 * statistics. engineSummary and localEngineSummary share engineText and differ only in the
 * EngineLines they pass; the two legacy functions share legacyHead and read a map with other keys.
 * Lines with values go through localisedFormat, and start times through shownTime. Nothing is kept
 * between calls.
 */
#include "ui/BackupSummary.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"

#include <QLocale>

namespace BackupSummary {

namespace {

QString count(const QVariant &value)
{
    // A missing or non-numeric value becomes 0, so the line still shows a number.
    return QString::number(value.toLongLong());
}

// The starred form asks the reader to see the Trash note.
bool starred(qint64 alreadyPresent, Account account)
{
    return alreadyPresent != 0 && !(account.deduplicated && account.enumerationOn);
}

QString trashNote()
{
    return HCLocalizedString(QStringLiteral(
        "\n\n* If files are in Trash, they may be restored directly to the account if the files match your backup set "
        "items during backup. These files will be included in the 'Files already present' count.\n"));
}

QString alreadyPresentFormat(qint64 alreadyPresent, Account account)
{
    // The whole string, with its %ld and line end, is the localisation key; changing a character
    // here loses its translation.
    return starred(alreadyPresent, account) ? QStringLiteral("Files already present* in your account: %ld \n")
                                            : QStringLiteral("Files already present in your account: %ld \n");
}

// What differs between the summaries of the account and of a device.
struct EngineLines {
    QString alreadyPresent;
    bool trashNote = false;
    // The daemon's ejected-disk error, shown as one ended sentence.
    bool endEjectedSentence = false;
};

// The values go by position: the format, no Trash note, and the ejected-disk sentence ended.
const EngineLines kDeviceLines{QStringLiteral("Files already present in your device: %ld \n"), false, true};

// Kept without the full stop, because it is searched for inside the daemon's text; the stop is
// added for the localisation key.
const char *const kEjected = "Backup failed since the selected disk for local backup was ejected";

QString engineText(const QVariantMap &statistics, const EngineLines &lines)
{
    const qint64 alreadyPresent = statistics.value(QStringLiteral("fileCountSyncForEngine")).toLongLong();
    const qint64 failed = statistics.value(QStringLiteral("fileCountFailureForEngine")).toLongLong();
    // Upper case changes only a time that shownTime could not read and returned as it came, since
    // the converted forms hold nothing but digits and signs.
    QString text = localisedFormat(QStringLiteral("Start Time: %@ \n"),
                                   {shownTime(statistics.value(QStringLiteral("startTime")).toString()).toUpper()});
    text += localisedFormat(QStringLiteral("End  Time: %@ \n\n"),
                            {shownTime(statistics.value(QStringLiteral("endTime")).toString())});
    text += localisedFormat(QStringLiteral("Files considered for backup: %ld \n"),
                            {count(statistics.value(QStringLiteral("fileCountConsideredForEngine")))});
    text += localisedFormat(lines.alreadyPresent, {QString::number(alreadyPresent)});
    text += localisedFormat(
        QStringLiteral("Files backed up now: %ld, Size: %@ "),
        {count(statistics.value(QStringLiteral("fileCountSuccessForEngine"))),
         HCUtility::formatedFileSizeAsString(statistics.value(QStringLiteral("totalBackedUpFileSizeForEngine")))});
    // Ends the size line even when nothing failed. An error then follows after a blank line,
    // whereas after a failure count, which has no line end, it starts on the next line.
    text += QStringLiteral("\n");
    if (failed != 0)
        text += localisedFormat(QStringLiteral("Files failed to backup: %ld"), {QString::number(failed)});
    // The key's presence counts, not its content: an empty error still adds a line break.
    if (statistics.contains(QStringLiteral("errorString"))) {
        QString error = statistics.value(QStringLiteral("errorString")).toString();
        // The whole error is replaced, so anything the daemon wrote around the phrase is dropped.
        if (lines.endEjectedSentence && error.contains(QLatin1String(kEjected)))
            error = HCLocalizedString(QLatin1String(kEjected) + QLatin1Char('.'));
        // An error that brings its own line break gets no second one.
        text += (error.startsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) + error;
    }
    if (statistics.value(QStringLiteral("DidFailureCountMismatchOccur")).toBool())
        text += HCLocalizedString(QStringLiteral("\nSome files / folders could not be backed up due to an unexpected error."));
    if (lines.trashNote)
        text += trashNote();
    return text;
}

// The typed path's first lines: the times and the files considered.
QString legacyHead(const QVariantMap &data, const QString &endTime, const QString &considered)
{
    QString text = localisedFormat(QStringLiteral("Start Time: %@ \n"),
                                   {shownTime(data.value(QStringLiteral("StartTime")).toString()).toUpper()});
    // endTime is expected in its final form and does not go through shownTime.
    text += localisedFormat(QStringLiteral("End  Time: %@ \n"), {endTime.toUpper()});
    text += localisedFormat(QStringLiteral("Files considered for backup: %ld \n"), {considered});
    return text;
}

} // namespace

QString shownTime(const QString &value, const QDateTime &now)
{
    // The forms without a year, with and without the time of day.
    const QLocale c = QLocale::c();
    // Repeated blanks become one, so that a padded day such as "Jan  5" fits the formats.
    const QString simple = value.simplified();
    // The formats need the whole text to match, so a value with a time of day fails the second one
    // and a bare date the first.
    const QString withYear[] = {QStringLiteral("yyyy MMM d HH:mm:ss"), QStringLiteral("yyyy MMM d")};
    for (const QString &format : withYear) {
        // The latest year that puts it at or before now (a leap day's, up
        // to four years back).
        for (int year = now.date().year(); year >= now.date().year() - 4; --year) {
            const QDateTime at = c.toDateTime(QString::number(year) + QLatin1Char(' ') + simple, format);
            // One day of tolerance keeps a time slightly ahead of now in this year. With now at 3
            // January 2025, "Jan 15 10:00:00" is too late for 2025 and becomes "01-15-2024
            // 10:00:00".
            if (at.isValid() && at <= now.addDays(1))
                return c.toString(at, format.contains(QLatin1Char('H')) ? QStringLiteral("MM-dd-yyyy HH:mm:ss")
                                                                       : QStringLiteral("MM-dd-yyyy"));
        }
    }
    // The 12-hour clock ("12-01-2024 02:00:00 PM") in the summaries'
    // 24-hour style, so that both times of a summary read alike.
    const qsizetype blank = simple.indexOf(QLatin1Char(' '));
    // Without a blank there is no time part, and the value is returned as it came.
    if (blank > 0) {
        const QDate day = c.toDate(simple.left(blank), QStringLiteral("M-d-yyyy"));
        // Upper case lets "pm" match as well as "PM".
        const QTime time = c.toTime(simple.mid(blank + 1).toUpper(), QStringLiteral("h:mm:ss AP"));
        // "12-01-2024 02:00:00 PM" becomes "12-01-2024 14:00:00". UTC has no hour skipped by a
        // clock change, so the time read is the time printed.
        if (day.isValid() && time.isValid())
            return c.toString(QDateTime(day, time, Qt::UTC), QStringLiteral("MM-dd-yyyy HH:mm:ss"));
    }
    // The original text, not the one with its blanks collapsed.
    return value;
}

QString localisedFormat(const QString &key, const QStringList &arguments)
{
    // The lookup has to come first, because the key contains %ld. Only the text found is changed
    // to the single placeholder %@, so numbers must arrive as strings, in the order of the
    // placeholders.
    QString format = HCLocalizedString(key);
    format.replace(QStringLiteral("%ld"), QStringLiteral("%@"));
    return TextFormat::fill(format, arguments);
}

QString engineSummary(const QVariantMap &statistics, Account account)
{
    // Read here as well as in engineText, because the count decides the wording of its line and
    // whether the Trash note follows.
    const qint64 alreadyPresent = statistics.value(QStringLiteral("fileCountSyncForEngine")).toLongLong();
    return engineText(statistics, {alreadyPresentFormat(alreadyPresent, account),
                                   !account.deduplicated && alreadyPresent > 0, false});
}

QString localEngineSummary(const QVariantMap &statistics)
{
    return engineText(statistics, kDeviceLines);
}

QString legacySummary(const QVariantMap &data, const QString &reason, const QString &endTime, Account account)
{
    const qint64 alreadyPresent = data.value(QStringLiteral("incSuccessFileCount")).toLongLong();
    const qint64 failed = data.value(QStringLiteral("failureFileCount")).toLongLong();
    QString text = legacyHead(data, endTime, count(data.value(QStringLiteral("filesConsideredForBackup"))));
    text += localisedFormat(alreadyPresentFormat(alreadyPresent, account), {QString::number(alreadyPresent)});
    // "succesFileCount" is spelt this way in the data; the key must match it letter for letter.
    text += localisedFormat(QStringLiteral("Files backed up now: %ld, Size: %@ "),
                            {count(data.value(QStringLiteral("succesFileCount"))),
                             HCUtility::formatedFileSizeAsString(data.value(QStringLiteral("TotalBackedupSize")))});
    text += QStringLiteral("\n");
    if (failed != 0)
        text += localisedFormat(QStringLiteral("Files failed to backup: %ld"), {QString::number(failed)});
    if (!account.deduplicated && alreadyPresent > 0)
        text += trashNote();
    // The reason is a localisation key. Nothing is put before it, so a line break has to come with
    // its text.
    if (!reason.isEmpty())
        text += HCLocalizedString(reason);
    return text;
}

QString localLegacySummary(const QVariantMap &data, const QString &closing, const QString &endTime,
                           qint64 filesConsidered)
{
    const qint64 failed = data.value(QStringLiteral("failureFileCount")).toLongLong();
    // The count comes from the caller; the map's own "filesConsideredForBackup" is not read here.
    QString text = legacyHead(data, endTime, QString::number(filesConsidered));
    text += localisedFormat(kDeviceLines.alreadyPresent, {count(data.value(QStringLiteral("incSuccessFileCount")))});
    text += localisedFormat(QStringLiteral("Files backed up now: %ld, Size: %@"),
                            {count(data.value(QStringLiteral("succesFileCount"))),
                             HCUtility::formatedFileSizeAsString(data.value(QStringLiteral("TotalBackedupSize")))});
    // The size line above has no line end, unlike in legacySummary, so the break stands at the
    // start of this one.
    if (failed != 0)
        text += localisedFormat(QStringLiteral("\nFiles failed to backup: %ld"), {QString::number(failed)});
    if (!closing.isEmpty())
        text += HCLocalizedString(closing);
    return text;
}

} // namespace BackupSummary
