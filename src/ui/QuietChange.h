#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QSignalBlocker>

// A view's own change of a control's state, which no action follows.
//
// The views act on a check box's or a time box's change of state, whoever
// makes it, so that a keyboard or a screen reader changes it as a click
// does; a view that shows what is stored sets the state through these.
namespace QuietChange {

inline void setChecked(QAbstractButton *control, bool on)
{
    const QSignalBlocker quiet(control);
    control->setChecked(on);
}

inline void setDateTime(QDateTimeEdit *control, const QDateTime &value)
{
    const QSignalBlocker quiet(control);
    control->setDateTime(value);
}

inline void setTime(QDateTimeEdit *control, const QTime &value)
{
    const QSignalBlocker quiet(control);
    control->setTime(value);
}

} // namespace QuietChange
