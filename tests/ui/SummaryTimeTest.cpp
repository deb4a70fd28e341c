// The times a summary shows: the daemon's own text, and a date the daemon
// gives without its year completed in the summaries' style.

#include "ui/BackupSummary.h"

#include <gtest/gtest.h>

TEST(SummaryTime, ADateWithoutItsYearGetsTheYearUpToNow)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    const struct {
        const char *given;
        const char *shown;
    } cases[] = {
        {"Jan 15 10:00:00", "01-15-2026 10:00:00"},
        {"jan 15 10:00:00", "01-15-2026 10:00:00"},
        {"Mar 11 09:30:00", "03-11-2026 09:30:00"},   // within the day ahead of now (another time zone)
        {"Dec 31 23:59:59", "12-31-2025 23:59:59"},   // later this year: last year's
        {"Feb 29 08:00:00", "02-29-2024 08:00:00"},   // no such day this year nor the last
        {"Jan 2", "01-02-2026"},
        // A date with its year, in the daemon's forms, stays as it came.
        {"12-01-2024 02:00:00 pm", "12-01-2024 02:00:00 pm"},
        {"07-04-2025 10:42:10", "07-04-2025 10:42:10"},
        {"Mon 10:00", "Mon 10:00"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackupSummary::shownTime(QString::fromLatin1(c.given), now), QString::fromLatin1(c.shown)) << c.given;
}
