/*
 * Decides what the tab area shows as text and when quota may be read from the file. The functions
 * keep no state and work on the strings passed in; only QuotaFromFileRule remembers something, the
 * time of the last call it allowed.
 */
#include "shell/TabAreaRules.h"

#include "foundation/config/HCLocalizedString.h"

#include <QRegularExpression>

namespace TabAreaRules {

namespace {

constexpr int kKeptEnds = 8;
constexpr int kLongestAccountTitle = 21;
constexpr int kShortestLongQuotaText = 30;
constexpr qint64 kQuotaFromFileSeconds = 5 * 60;

} // namespace

bool miniPercentageShows(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('%'));
    bool ok = false;
    const int value = digits.toInt(&ok);
    // "0 %" stays hidden, and so does "0.7 %", because toInt rejects a fraction.
    return ok && value >= 1;
}

QString truncateString(const QString &text)
{
    // Both parts go into one arg call, so a "%2" inside the text is not taken for a placeholder.
    return QStringLiteral("%1...%2").arg(text.left(kKeptEnds), text.right(kKeptEnds));
}

QString accountTitleShown(const QString &title)
{
    // A title of 22 characters becomes 8 + 3 + 8 = 19; one of 21 stays whole.
    return title.size() > kLongestAccountTitle ? truncateString(title) : title;
}

QString quotaTextShown(const QString &text)
{
    return text.size() >= kShortestLongQuotaText ? truncateString(text) : text;
}

QString trimPath(const QString &text, const QString &pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        return QString();
    const QRegularExpressionMatch match = expression.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QString schedulerHeadingToolTip(const QString &heading, bool hasItem, const QString &itemUserName)
{
    if (!hasItem)
        return QString();
    const char *format = nullptr;
    // The exact heading with three dots is tested before the prefix, which it would match as well;
    // otherwise a paused backup would be reported as in progress.
    if (heading == QLatin1String("Scheduled backup..."))
        format = "Scheduled backup is paused for the account '%1'.";
    else if (heading.startsWith(QLatin1String("Scheduled backup")))
        format = "Scheduled backup is in progress for the account '%1'.";
    else if (heading == QLatin1String("Scheduled restore..."))
        format = "Scheduled restore is paused for the account '%1'.";
    else if (heading.startsWith(QLatin1String("Scheduled restore")))
        format = "Scheduled restore is in progress for the account '%1'.";
    if (!format)
        return QString();
    return HCLocalizedString(QString::fromLatin1(format)).arg(itemUserName);
}

bool QuotaFromFileRule::shouldCallQuotaFromFile(const QDateTime &now)
{
    // After 299 seconds the call is refused and the kept time stays; after 300 it is allowed.
    if (mLast.isValid() && mLast.secsTo(now) < kQuotaFromFileSeconds)
        return false;
    mLast = now;
    return true;
}

} // namespace TabAreaRules
