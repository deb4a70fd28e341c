// The times a summary shows: the daemon's own text, and a date the daemon
// gives without its year or on the 12-hour clock in the summaries' style.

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
        // The 12-hour clock in the summaries' 24-hour style.
        {"12-01-2024 02:00:00 pm", "12-01-2024 14:00:00"},
        {"12-01-2024 02:00:00 PM", "12-01-2024 14:00:00"},
        {"12-01-2024 12:30:05 am", "12-01-2024 00:30:05"},
        {"12-01-2024 12:30:05 PM", "12-01-2024 12:30:05"},
        {"7-4-2025 9:05:00 AM", "07-04-2025 09:05:00"},
        // A date with its year on the 24-hour clock stays as it came.
        {"07-04-2025 10:42:10", "07-04-2025 10:42:10"},
        {"12-01-2024 14:00:00 pm", "12-01-2024 14:00:00 pm"},
        {"Mon 10:00", "Mon 10:00"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackupSummary::shownTime(QString::fromLatin1(c.given), now), QString::fromLatin1(c.shown)) << c.given;
}
