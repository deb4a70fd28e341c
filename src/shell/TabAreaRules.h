#pragma once

#include <QDateTime>
#include <QString>

// Decisions of the tab area that need no display.
namespace TabAreaRules {

// A mini-progress percentage ("42 %") shows only from 1 on; blanks and "%"
// are dropped and a text without a number counts as 0.
bool miniPercentageShows(const QString &text);

// A long account title or quota text: its first 8 characters, "..." and
// its last 8.
QString truncateString(const QString &text);
// Account titles longer than 21 characters and quota texts of 30 or more
// are shown shortened.
QString accountTitleShown(const QString &title);
QString quotaTextShown(const QString &text);

// The part of the text that the pattern's first match covers (compiled
// without regard to case); "" when nothing matches or the pattern is bad.
QString trimPath(const QString &text, const QString &pattern);

// The tooltip of the scheduler heading for a schedule item's account name;
// "" without an item.
QString schedulerHeadingToolTip(const QString &heading, bool hasItem, const QString &itemUserName);

// Quota from the file at most every 5 whole minutes: true (and the time
// kept) when there is no time yet or 5 minutes have passed.
class QuotaFromFileRule {
public:
    bool shouldCallQuotaFromFile(const QDateTime &now);
    QDateTime mQuotaCallDate() const { return mLast; }
    void setMQuotaCallDate(const QDateTime &date) { mLast = date; }

private:
    QDateTime mLast;
};

} // namespace TabAreaRules
