// When a job runs next, from its frequency, days and time of day.

#include "SchedulerTestSupport.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

// The cases below use 0 for immediate, 1 hourly, 2 daily, 3 weekly, 4 monthly and 5 for chosen
// weekdays, whose days are strings such as "1" for Monday and "5" for Friday.
OrvaneScheduleItem timed(int frequency, QTime at, const QStringList &days = {})
{
    OrvaneScheduleItem item;
    item.frequency = frequency;
    item.scheduleTime = QDateTime(QDate(2020, 1, 1), at); // the stored date does not count
    item.selectedDaysForSchedule = days;
    return item;
}

QDateTime on(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A zone with summer time for one test; the zone before comes back after.
class LocalZone {
public:
    // The old value is saved before TZ is overwritten, and tzset() makes the C library take up the
    // new one.
    explicit LocalZone(const char *zone) : mOld(qgetenv("TZ")), mHad(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    // Runs on leaving the scope, so the old zone also returns when a check ends the test early.
    ~LocalZone()
    {
        if (mHad)
            qputenv("TZ", mOld);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray mOld;
    // Tells a TZ that was unset from one set to an empty string, which qgetenv() alone returns
    // alike.
    bool mHad;
};

} // namespace

TEST_F(SchedulerTest, NextRunByFrequencyAndNow)
{
    // 2026-06-03 is a Wednesday; 2026-06-01 a Monday.
    struct Case {
        const char *name;
        OrvaneScheduleItem item;
        QDateTime now;
        QDateTime next;
    };
    // An hourly job uses only the minutes of its time: 03:30 seen at 10:45 gives 11:30. A chosen
    // weekday still counts as today for less than a minute after its time, so 08:00:59 keeps today
    // and 08:01:00 moves on a week.
    const Case cases[] = {
        {"daily, passed: tomorrow", timed(2, QTime(8, 0)), on(2026, 6, 3, 9, 0), on(2026, 6, 4, 8, 0)},
        {"daily, to come: today", timed(2, QTime(8, 0)), on(2026, 6, 3, 7, 0), on(2026, 6, 3, 8, 0)},
        {"daily, this very second: today", timed(2, QTime(8, 0)), on(2026, 6, 3, 8, 0), on(2026, 6, 3, 8, 0)},
        {"hourly, passed: next hour", timed(1, QTime(3, 30)), on(2026, 6, 3, 10, 45), on(2026, 6, 3, 11, 30)},
        {"hourly, to come: this hour", timed(1, QTime(3, 30)), on(2026, 6, 3, 10, 15), on(2026, 6, 3, 10, 30)},
        {"hourly past midnight", timed(1, QTime(3, 30)), on(2026, 6, 3, 23, 45), on(2026, 6, 4, 0, 30)},
        {"weekly: a week on, today's weekday", timed(3, QTime(8, 0)), on(2026, 6, 3, 9, 0), on(2026, 6, 10, 8, 0)},
        {"monthly, to come", timed(4, QTime(8, 0)), on(2026, 6, 3, 7, 0), on(2026, 6, 3, 8, 0)},
        {"monthly on 31 January: the month's last day", timed(4, QTime(8, 0)), on(2026, 1, 31, 9, 0),
         on(2026, 2, 28, 8, 0)},
        {"immediate keeps today even when passed", timed(0, QTime(8, 0)), on(2026, 6, 3, 9, 0), on(2026, 6, 3, 8, 0)},
        {"an unknown frequency likewise", timed(9, QTime(8, 0)), on(2026, 6, 3, 9, 0), on(2026, 6, 3, 8, 0)},
        {"Monday, saved Monday 59 s late: today", timed(5, QTime(8, 0), {"1"}), on(2026, 6, 1, 8, 0, 59),
         on(2026, 6, 1, 8, 0)},
        {"Monday, saved Monday 60 s late: next week", timed(5, QTime(8, 0), {"1"}), on(2026, 6, 1, 8, 1, 0),
         on(2026, 6, 8, 8, 0)},
        {"Friday or Monday, from Wednesday: Friday", timed(5, QTime(8, 0), {"1", "5"}), on(2026, 6, 3, 9, 0),
         on(2026, 6, 5, 8, 0)},
        {"no days: a week on", timed(5, QTime(8, 0)), on(2026, 6, 3, 9, 0), on(2026, 6, 10, 8, 0)},
        {"no day from 0 to 6: a week on", timed(5, QTime(8, 0), {"7", "x"}), on(2026, 6, 3, 7, 0),
         on(2026, 6, 10, 8, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scheduler takes the present from clock, so it has to be set before each question.
        clock = c.now;
        EXPECT_EQ(scheduler().nextTransferDate(c.item), c.next);
    }
    // Without an item there is no date to work out, and the result is an invalid one.
    EXPECT_FALSE(scheduler().nextScheduleDateForSelectedDays(nullptr).isValid());
}

TEST_F(SchedulerTest, ADailyJobKeepsItsClockTimeAcrossTheChangeToSummerTime)
{
    // Declared before any local time is built, so that the dates below are reckoned in this zone.
    LocalZone zone("Europe/Berlin");
    // Summer time starts on 29 March 2026 at 02:00.
    clock = on(2026, 3, 28, 9, 0);
    const QDateTime next = scheduler().nextTransferDate(timed(2, QTime(8, 0)));
    EXPECT_EQ(next.date(), QDate(2026, 3, 29));
    EXPECT_EQ(next.time(), QTime(8, 0));
    // From 09:00 to 08:00 the next day is 23 hours on the clock, less the one skipped at 02:00.
    // Adding a fixed 24 hours to 08:00 would have given 09:00.
    EXPECT_EQ(clock.secsTo(next), 22 * 3600) << "a day of 23 hours";
}

TEST_F(SchedulerTest, RecommendedTimeIsAnEveningMinuteFromFewChoices)
{
    QSet<QString> distinct;
    for (int step = 0; step < 24; ++step) {
        // Moves the hour, minute and second together: step 23 adds 23 hours and 1403 seconds,
        // which is 23:23:23.
        clock = on(2026, 6, 3, 0, 0).addSecs(qint64(step) * 3600 + step * 61);
        const QDateTime recommended = scheduler().recommendedCalendarDateForSchedule();
        SCOPED_TRACE(clock.toString(Qt::ISODate).toStdString());
        EXPECT_GE(recommended.time().hour(), 18);
        EXPECT_LE(recommended.time().hour(), 23);
        // Minute 0 is ruled out, so a recommended time does not fall on the full hour.
        EXPECT_GE(recommended.time().minute(), 1);
        EXPECT_EQ(recommended.time().second(), 0);
        EXPECT_GE(recommended, clock) << "never in the past";
        EXPECT_LT(clock.secsTo(recommended), 2 * 24 * 3600);
        distinct.insert(recommended.time().toString());
    }
    // Twenty-four different clocks may give at most 13 times of day, so the choice does not simply
    // follow the clock.
    EXPECT_LE(distinct.size(), 13);
}
