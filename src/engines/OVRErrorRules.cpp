/*
 * Classifies the utility's error output by looking for fixed phrases in it. A text passes through
 * readStreamError while an engine runs, through readErrorLog once the engine has ended, and
 * through parseError when the run's collected text is read line by line. In the first two, an
 * empty text or a stopped run ends the reading early, and maintenance rules out a retry. Results
 * are returned as values; only containsFileInBackupFileLists changes its caller's data.
 */
#include "engines/OVRErrorRules.h"

namespace OVRErrorRules {

namespace {

QString trimmedOf(const QString &text)
{
    const auto trim = [](QString value, QChar c) {
        while (value.startsWith(c))
            value.remove(0, 1);
        while (value.endsWith(c))
            value.chop(1);
        return value;
    };
    // Newlines go first, since the carriage return of a "\r\n" ending is only exposed once the
    // newline is gone. Spaces stay, so a text of blanks does not count as empty.
    return trim(trim(text, QLatin1Char('\n')), QLatin1Char('\r'));
}

bool asksForRetry(const QString &trimmed, int exitStatus)
{
    // Either sign is enough: "rsync error:" asks for a retry even with exit status 0. A text
    // naming a failed file vetoes it, whatever the status.
    return (exitStatus != 0 || trimmed.contains(QLatin1String("rsync error:"))) && !containsFileFailureText(trimmed);
}

} // namespace

QString getErrorDescription(const QString &text)
{
    return ZarnErrorRules::messageRow(text).value_or(text);
}

bool containsFileFailureText(const QString &text)
{
    for (const char *part : {"failed: No such file or directory", "File name too long", "SFERROR", "IOERROR",
                             "some files could not be transferred", "mkstemp"})
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

QString replacingUtilityName(const QString &text, const QString &replacement)
{
    QString result = text;
    return result.replace(QStringLiteral("rsync"), replacement, Qt::CaseInsensitive);
}

StreamError readStreamError(const QString &text, int exitStatus, bool stopped, bool maintenanceAlready)
{
    StreamError outcome;
    outcome.shown = replacingUtilityName(text, QStringLiteral("Orvane_Int_001"));
    const QString trimmed = trimmedOf(text);
    if (trimmed.isEmpty() || stopped) {
        outcome.ignored = true;
        return outcome;
    }
    outcome.maintenance = trimmed.contains(QLatin1String("account is under maintenance"));
    // Tested on the trimmed original, not on shown, where "rsync error:" no longer occurs after
    // the replacement. Maintenance seen earlier in the run blocks the retry too.
    outcome.retry = asksForRetry(trimmed, exitStatus) && !outcome.maintenance && !maintenanceAlready;
    if (outcome.shown.contains(QLatin1String("failed verification -- update")))
        outcome.collect = true;
    else if (!outcome.shown.contains(QLatin1String("No such file or directory")) &&
             !outcome.shown.contains(QLatin1String("Permission denied")) &&
             !trimmed.contains(QLatin1String("some files could not be transferred")))
        outcome.sessionLogMessage = getErrorDescription(outcome.shown);
    return outcome;
}

ErrorLog readErrorLog(const QString &text, const QString &executorPath, int exitStatus, bool stopped)
{
    ErrorLog outcome;
    const QString trimmed = trimmedOf(text);
    if (trimmed.isEmpty() || stopped) {
        outcome.ignored = true;
        return outcome;
    }
    outcome.maintenance = trimmed.contains(QLatin1String("account is under maintenance"));
    // An engine of an account under maintenance is not restarted.
    outcome.retry = !outcome.maintenance && asksForRetry(trimmed, exitStatus);
    // The closing newline keeps the next log appended to the run's text from joining this one's
    // last line, as parseError splits at newlines.
    outcome.collected = replacingUtilityName(text, executorPath) + QLatin1Char('\n');
    return outcome;
}

bool ParseERROR(const QString &text, bool quotaExceeded)
{
    if (quotaExceeded)
        return true;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Both halves of a paired test must stand on the same line.
        const auto in = [&line](const char *part) { return line.contains(QLatin1String(part)); };
        if (in("No space left on device") || (in("write failed on") && in("ovzarn")) ||
            (in("ovzarn error") && in("error in file IO")) ||
            (in("mkdir") && in("failed: No such file or directory")) || in("No such file or directory") ||
            in("Path not Found") || in("Permission denied") || (in("ERROR:") && in("out of memory")) ||
            in("[skipped-over limit]"))
            return true;
    }
    return false;
}

QStringList RunErrors::sessionLogLines() const
{
    QStringList lines;
    for (const auto &file : failedFiles)
        lines.append(QStringLiteral("Error: %1 %2").arg(file.first, file.second));
    return lines;
}

RunErrors parseError(const QString &collected)
{
    RunErrors errors;
    const auto record = [&errors](const QString &path, const QString &reason) {
        for (auto &file : errors.failedFiles)
            if (file.first == path) {
                // A later reason replaces the earlier one, and the path keeps its first place in
                // the list.
                file.second = reason;
                return;
            }
        errors.failedFiles.append({path, reason});
    };
    for (const QString &line : collected.split(QLatin1Char('\n'))) {
        const auto in = [&line](const char *part) { return line.contains(QLatin1String(part)); };
        if (in("account is under maintenance"))
            errors.maintenance = true;
        // Counted apart from failures: such a line adds to failureCount only if it also passes the
        // test below.
        if (in("failed verification -- update") && ZarnErrorRules::updateVerificationFailed(line))
            ++errors.verificationFailedCount;
        const bool failure = in("error") || in("[skipped-over limit]") || in("SFERROR") || in("IOERROR") ||
                             in("mkstemp") || in("failed:") || in("File name too long");
        if (!failure || (in("some files could not be transferred") && in("error in socket IO")))
            continue;
        // Counts lines, not files, so it also grows for repeated paths and for lines that yield no
        // path.
        ++errors.failureCount;
        if (in("link_stat")) {
            if (const auto path = PathInBack(line, QLatin1Char('"')))
                record(*path, QStringLiteral("Reason: No such file or directory"));
        } else if (line.size() >= 10) {
            // Nine leading characters are dropped and the rest is cut at each quote-comma pair:
            // IOERROR "/a",denied gives the path /a and the reason denied. Further parts are
            // ignored.
            const QStringList parts = line.mid(9).split(QStringLiteral("\","));
            if (parts.size() >= 2 && !parts.at(0).isEmpty() && !parts.at(1).isEmpty())
                record(parts.at(0), parts.at(1));
        }
    }
    return errors;
}

std::optional<QString> PathInBack(const QString &text, std::optional<QChar> delimiter)
{
    const QChar open = delimiter.value_or(QLatin1Char('['));
    const QChar close = delimiter.value_or(QLatin1Char(']'));
    const qsizetype first = text.indexOf(open);
    const qsizetype last = text.lastIndexOf(close);
    // Covers a missing delimiter, a single quote found as both first and last, a closing one
    // before the opening one, and nothing in between. With "[a] [b]" the result is "a] [b", as the
    // outermost pair counts.
    if (first < 0 || last <= first + 1)
        return std::nullopt;
    return text.mid(first + 1, last - first - 1);
}

bool containsFileInBackupFileLists(const QString &path, int engine, QHash<QString, qint64> &engineOne,
                                   const QHash<QString, qint64> &engineTwo)
{
    // Removing the entry makes a second question about the same path answer false, unlike engine
    // two, whose list stays as it is. A path found only in engine two's list is false for engine
    // one.
    if (engine == 1 && engineOne.remove(path) > 0)
        return true;
    if (engine != 2 || !engineTwo.contains(path))
        return false;
    engineOne.remove(path);
    return true;
}

} // namespace OVRErrorRules
