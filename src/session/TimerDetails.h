#pragma once

#include <QVariant>

// An "updateTimerDetails" message's data read by key: the countdown to the
// next scheduled backup. No data, or an empty dictionary, ends the
// countdown; a count that is missing or not a whole number is traced and
// counts as 0.
struct TimerDetails {
    bool present = false;
    qint64 timerCount = 0;
    // The count is in seconds, not minutes: the view's own ticks say so with
    // "inSeconds", and a count of 0 is always in seconds.
    bool inSeconds = false;

    static TimerDetails read(const QVariant &details);
};
