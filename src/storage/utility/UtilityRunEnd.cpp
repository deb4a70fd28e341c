/*
 * Turns what was seen of a finished run into one verdict with a cause to show. While the run
 * lasts, Watch keeps the first error line of each stream; judge then weighs those lines against
 * the exit facts and has the static of build the result. The text helpers cut a cause down to the
 * one line a view shows.
 */
#include "storage/utility/UtilityRunEnd.h"

#include "foundation/config/HCLocalizedString.h"

const QString UtilityRunEnd::kCrashedMessage =
    QStringLiteral("The transfer utility ended abnormally before it finished");
const QString UtilityRunEnd::kCancelledMessage = QStringLiteral("The request was cancelled");
const QString UtilityRunEnd::kNotRunMessage = QStringLiteral("The transfer utility did not run");
const QString UtilityRunEnd::kFailureStatusMessage =
    QStringLiteral("The transfer utility failed with status %1 without saying why");

bool UtilityRunEnd::isErrorLine(QStringView line)
{
    const QStringView text = line.trimmed();
    // A record line ("<item .../>") names files; a name may hold any words.
    if (text.isEmpty() || text.front() == u'<')
        return false;
    // The first two marks count only at the start of the trimmed line, the other two anywhere in
    // it.
    return text.startsWith(u"@ERROR", Qt::CaseInsensitive) || text.startsWith(u"ERROR:", Qt::CaseInsensitive)
        || text.contains(u"ovzarn error", Qt::CaseInsensitive) || text.contains(u"rsync error:", Qt::CaseInsensitive);
}

void UtilityRunEnd::Watch::take(QStringView lines, QString *first)
{
    // The first error line is kept and later ones are ignored, for this call and the following
    // ones.
    if (!first->isEmpty())
        return;
    for (qsizetype at = 0; at < lines.size();) {
        qsizetype end = lines.indexOf(u'\n', at);
        // A last piece without a line break is examined as a line too, so a line split over two
        // calls would be judged as two.
        if (end < 0)
            end = lines.size();
        const QStringView line = lines.sliced(at, end - at);
        if (isErrorLine(line)) {
            *first = line.trimmed().toString();
            return;
        }
        at = end + 1;
    }
}

UtilityRunEnd UtilityRunEnd::Watch::judge(const Exit &exit, const QString &errorText) const
{
    // The order decides when several facts hold. A stop comes first, because a child that was
    // stopped may also look crashed. An error line comes before the status, so a run that wrote
    // one fails even with status 0.
    Kind kind = Kind::Succeeded;
    if (exit.stopped)
        kind = Kind::Cancelled;
    else if (!exit.ran)
        kind = Kind::NotRun;
    else if (exit.crashed)
        kind = Kind::Crashed;
    else if (!mErrorLine.isEmpty() || !mOutputLine.isEmpty())
        kind = Kind::ErrorLine;
    else if (exit.status != 0)
        kind = Kind::FailureStatus;
    // The status is -1 when the child crashed or never ran. When both streams had an error line,
    // the one from standard error is used.
    UtilityRunEnd end = of(kind, exit.crashed || !exit.ran ? -1 : exit.status,
                           mErrorLine.isEmpty() ? mOutputLine : mErrorLine, errorText);
    // Set whatever the kind, so a cancelled run can carry it too.
    end.mErrorLineOnOutputOnly = mErrorLine.isEmpty() && !mOutputLine.isEmpty();
    // The error text may hold only warnings then: the line is the cause.
    if (kind == Kind::ErrorLine && end.mErrorLineOnOutputOnly)
        end.mCause = mOutputLine;
    return end;
}

UtilityRunEnd UtilityRunEnd::of(Kind kind, int status, const QString &errorLine, const QString &errorText)
{
    UtilityRunEnd end;
    end.mKind = kind;
    end.mStatus = status;
    end.mErrorLineOnOutputOnly = false;
    // The utility's own words, as it wrote them, when it wrote any.
    const QString text = errorText.trimmed().isEmpty() ? QString() : errorText;
    switch (kind) {
    case Kind::Succeeded:
        // Must be cleared, since a new object starts with the not-run message as its cause.
        end.mCause.clear();
        break;
    case Kind::Cancelled:
        // The error text is passed over here, as whatever the utility wrote while being stopped is
        // not the cause.
        end.mCause = kCancelledMessage;
        break;
    case Kind::ErrorLine:
        end.mCause = text.isEmpty() ? errorLine : text;
        break;
    case Kind::FailureStatus:
        // With status 23 and no error text, the cause reads "The transfer utility failed with
        // status 23 without saying why".
        end.mCause = !text.isEmpty() ? text : kFailureStatusMessage.arg(status);
        break;
    case Kind::Crashed:
        end.mCause = text.isEmpty() ? kCrashedMessage : text;
        break;
    case Kind::NotRun:
        end.mCause = text.isEmpty() ? kNotRunMessage : text;
        break;
    }
    return end;
}

QString UtilityRunEnd::firstLineOf(const QString &text)
{
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = text.size();
        const QString line = text.mid(at, end - at).trimmed();
        // Blank lines are skipped, so "\n  \nno space\n" gives "no space"; a text with only blank
        // lines gives the null text.
        if (!line.isEmpty())
            return line;
        at = end + 1;
    }
    return QString();
}

QString UtilityRunEnd::withReason(const QString &failure, const QString &cause, QChar separator)
{
    // Only the first line of a longer cause is shown, so the rest must be read from cause itself.
    const QString reason = firstLineOf(cause);
    if (reason.isEmpty())
        return failure;
    return failure + separator + HCLocalizedString(QStringLiteral("Reason: ")) + reason;
}

QString UtilityRunEnd::kindText() const
{
    switch (mKind) {
    case Kind::Succeeded:
        return QStringLiteral("succeeded");
    case Kind::ErrorLine:
        return QStringLiteral("error line");
    case Kind::FailureStatus:
        return QStringLiteral("failure status %1").arg(mStatus);
    case Kind::Crashed:
        return QStringLiteral("crashed or killed");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    case Kind::NotRun:
        return QStringLiteral("not run");
    }
    return QString();
}
