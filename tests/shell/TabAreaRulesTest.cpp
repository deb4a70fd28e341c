/*
 * Pins the edges of the tab area's display rules: when the small percentage shows, how long titles
 * and paths are cut, which tooltip a scheduler heading gets, and how often the quota may be read
 * from file. Most rules are plain functions from input to result. The quota rule is an object that
 * remembers the last accepted time, so the order of the calls in its test matters.
 */
#include "shell/TabAreaRules.h"

#include <gtest/gtest.h>

TEST(TabAreaRules, MiniPercentageShowsFromOnePercent)
{
    struct Case {
        const char *text;
        bool shows;
    };
    // Spaces around the text and a missing space before the sign are accepted; zero, negative,
    // empty and non-numeric texts do not show.
    for (const Case c : {Case{"0 %", false}, Case{"1 %", true}, Case{"100 %", true}, Case{"abc", false},
                         Case{"", false}, Case{" 42% ", true}, Case{"-3 %", false}})
        EXPECT_EQ(TabAreaRules::miniPercentageShows(QString::fromLatin1(c.text)), c.shows) << c.text;
}

TEST(TabAreaRules, LongTitlesKeepTheirEnds)
{
    const QString title21 = QStringLiteral("abcdefghijklmnopqrstu");
    const QString title22 = QStringLiteral("abcdefghijklmnopqrstuv");
    EXPECT_EQ(TabAreaRules::accountTitleShown(title21), title21);
    EXPECT_EQ(TabAreaRules::accountTitleShown(title22), QStringLiteral("abcdefgh...opqrstuv"));
    const QString quota29 = QString(29, QLatin1Char('q'));
    // Three distinct blocks of ten make the cut visible: "89", all the x's and "AB" go, leaving
    // eight characters at each end.
    const QString quota30 = QStringLiteral("0123456789") + QString(10, QLatin1Char('x')) + QStringLiteral("ABCDEFGHIJ");
    EXPECT_EQ(TabAreaRules::quotaTextShown(quota29), quota29);
    EXPECT_EQ(TabAreaRules::quotaTextShown(quota30), QStringLiteral("01234567...CDEFGHIJ"));
}

TEST(TabAreaRules, TrimPathKeepsTheFirstMatch)
{
    // The lower-case pattern matches "/Volumes", so case is ignored, and [^/]+ ends the match
    // before "/Users".
    EXPECT_EQ(TabAreaRules::trimPath(QStringLiteral("/Volumes/Backup/Users/alice"), QStringLiteral("/volumes/[^/]+")),
              QStringLiteral("/Volumes/Backup"));
    EXPECT_EQ(TabAreaRules::trimPath(QStringLiteral("/Users/alice"), QStringLiteral("^/volumes")), QString());
    // An unclosed group is an invalid pattern; it gives an empty string, just like no match.
    EXPECT_EQ(TabAreaRules::trimPath(QStringLiteral("/Users/alice"), QStringLiteral("(")), QString());
}

TEST(TabAreaRules, SchedulerHeadingToolTips)
{
    struct Case {
        const char *heading;
        bool item;
        const char *tooltip;
    };
    // A heading ending right after "backup" or "restore" means paused. Other headings, or no item,
    // give an empty tooltip.
    const Case cases[] = {
        {"Scheduled backup...", true, "Scheduled backup is paused for the account 'alice: bob'."},
        {"Scheduled backup is in progress...", true, "Scheduled backup is in progress for the account 'alice: bob'."},
        {"Scheduled restore...", true, "Scheduled restore is paused for the account 'alice: bob'."},
        {"Scheduled restore is in progress...", true, "Scheduled restore is in progress for the account 'alice: bob'."},
        {"Next Scheduled Event", true, ""},
        {"Scheduled backup...", false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TabAreaRules::schedulerHeadingToolTip(QString::fromLatin1(c.heading), c.item,
                                                        QStringLiteral("alice: bob")),
                  QString::fromLatin1(c.tooltip))
            << c.heading;
}

TEST(TabAreaRules, QuotaFromFileAtMostEveryFiveMinutes)
{
    TabAreaRules::QuotaFromFileRule rule;
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 0));
    EXPECT_TRUE(rule.shouldCallQuotaFromFile(start));
    EXPECT_FALSE(rule.shouldCallQuotaFromFile(start.addSecs(299)));
    // Had the refusal moved the date to 299, the ask at 300 would come one second later and be
    // refused.
    EXPECT_EQ(rule.mQuotaCallDate(), start) << "a refused ask keeps the date";
    EXPECT_TRUE(rule.shouldCallQuotaFromFile(start.addSecs(300)));
    // The accepted ask at 300 starts a new five minutes, so 301 is refused.
    EXPECT_FALSE(rule.shouldCallQuotaFromFile(start.addSecs(301)));
}
