/*
 * Builds the schedule editor's widgets in one struct and puts them in their starting state. The
 * constructor creates each control as a child of the given view, then setUp() names some of them,
 * groups the radio buttons, fills the day row and hides the lock and guide labels. Owned wraps
 * each control so that the view and the form can be destroyed in either order. The setQuietly
 * overloads let code that holds a Form change a button or a date-time field through QuietChange.
 */
#pragma once

// The schedule editor's controls, shared by the scheduler's files. Each is
// a child of the pane's view and goes with it; one the view no longer holds
// goes with the form.

#include "settings/SchedulerController.h"

#include "foundation/system/HCUtilityParsers.h"
#include "ui/LockImage.h"
#include "ui/QuietChange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

// Deletes the object unless something else (the view) deleted it first.
template <class T>
class Owned {
public:
    explicit Owned(T *object) : mObject(object) {}
    // QPointer turns null when its QObject is destroyed, so if the view went first this deletes
    // null, which does nothing. If the form goes first, the deleted child removes itself from its
    // parent, and the view won't delete it again.
    ~Owned() { delete mObject.data(); }
    // A copy's destructor would delete the control while the original still used it.
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    // Null once the control has been destroyed; operator-> doesn't check for that either.
    T *get() const { return mObject.data(); }
    T *operator->() const { return mObject.data(); }

private:
    QPointer<T> mObject;
};

// The form's own changes of its controls: no action of the user's follows.
inline void setQuietly(QAbstractButton *box, bool on)
{
    // Taking the base class lets check boxes and radio buttons share this overload.
    QuietChange::setChecked(box, on);
}
inline void setQuietly(QDateTimeEdit *time, const QDateTime &value)
{
    QuietChange::setDateTime(time, value);
}
template <class T, class V>
void setQuietly(const Owned<T> &control, const V &value)
{
    // The raw pointer's type picks the overload above, so an Owned<QCheckBox> goes to the button
    // one. A control that is neither a button nor a date-time field won't compile.
    setQuietly(control.get(), value);
}

// Every control is the view's from the start: none is ever a window of its
// own, whatever is shown before the view is.
struct SchedulerController::Form {
    explicit Form(QWidget *view)
        : scheduleTimeField(new QDateTimeEdit(view))
        , desktopNotification(new QCheckBox(view))
        , emailNotification(new QCheckBox(view))
        , notifyAlways(new QRadioButton(view))
        , notifyOnFailure(new QRadioButton(view))
        , notifyMe(new QButtonGroup(view))
        , emailField(new QLineEdit(view))
        , missedJob(new QCheckBox(view))
        , daily(new QCheckBox(view))
        , startImmediate(new QCheckBox(view))
        , cutoff(new QCheckBox(view))
        , cutoffTime(new QDateTimeEdit(view))
        , dayRow(new QWidget(view))
        , timeLock(new QLabel(view))
        , frequencyLock(new QLabel(view))
        , cutoffLock(new QLabel(view))
        , emailLock(new QLabel(view))
        , notifyLock(new QLabel(view))
        , missSchLock(new QLabel(view))
        , startTimeLabel(new QLabel(view))
        , title(new QLabel(view))
        , backupTypeLabel(new QLabel(view))
        , paneTitle(new QLabel(view))
        , emailLabel(new QLabel(view))
        , notifyToolTip(new QPushButton(view))
        , cutoffHelper(new QPushButton(view))
        , save(new QPushButton(view))
        , manage(new QPushButton(view))
        , back(new QPushButton(view))
        , guideStart(new QLabel(view))
        , guideDays(new QLabel(view))
        , guideCutoff(new QLabel(view))
        , guideMail(new QLabel(view))
    {
        // Runs in the body because it uses the members, which are all constructed by then.
        setUp();
    }

    Owned<QDateTimeEdit> scheduleTimeField;
    Owned<QCheckBox> desktopNotification;
    Owned<QCheckBox> emailNotification;
    Owned<QRadioButton> notifyAlways;
    Owned<QRadioButton> notifyOnFailure;
    Owned<QButtonGroup> notifyMe;
    Owned<QLineEdit> emailField;
    Owned<QCheckBox> missedJob;
    Owned<QCheckBox> daily;
    Owned<QCheckBox> startImmediate;
    Owned<QCheckBox> cutoff;
    Owned<QDateTimeEdit> cutoffTime;
    // The row of day cells; the cells are its children.
    Owned<QWidget> dayRow;
    // Plain pointers, valid only as long as dayRow lives. The index is the day number, 0 for Sun
    // to 6 for Sat.
    QList<QCheckBox *> days;
    // Lock icons: start time, frequency, cut-off, e-mail, desktop notice, missed job.
    Owned<QLabel> timeLock;
    Owned<QLabel> frequencyLock;
    Owned<QLabel> cutoffLock;
    Owned<QLabel> emailLock;
    Owned<QLabel> notifyLock;
    Owned<QLabel> missSchLock;
    Owned<QLabel> startTimeLabel;
    Owned<QLabel> title;
    Owned<QLabel> backupTypeLabel;
    Owned<QLabel> paneTitle;
    // Names the e-mail field.
    Owned<QLabel> emailLabel;
    Owned<QPushButton> notifyToolTip;
    Owned<QPushButton> cutoffHelper;
    Owned<QPushButton> save;
    Owned<QPushButton> manage;
    Owned<QPushButton> back;
    // The guide: start time, days, cut-off, e-mail.
    Owned<QLabel> guideStart;
    Owned<QLabel> guideDays;
    Owned<QLabel> guideCutoff;
    Owned<QLabel> guideMail;

    QList<QLabel *> locks() const
    {
        // setUp() hides what this returns, so a new lock label left out of the list would appear
        // with the view.
        return {timeLock.get(), frequencyLock.get(), cutoffLock.get(), emailLock.get(), notifyLock.get(),
                missSchLock.get()};
    }
    QList<QLabel *> guide() const { return {guideStart.get(), guideDays.get(), guideCutoff.get(), guideMail.get()}; }

private:
    void setUp()
    {
        // Lookups by object name need these strings, which often differ from the member names.
        scheduleTimeField->setObjectName(QStringLiteral("scheduleTimeField"));
        desktopNotification->setObjectName(QStringLiteral("desktopNotificationButton"));
        emailNotification->setObjectName(QStringLiteral("enableEmailIDNotificationForScheduleJobPreferenceButton"));
        emailField->setObjectName(QStringLiteral("mUserEmailField"));
        missedJob->setObjectName(QStringLiteral("shouldStartMissedScheduleBackupButton"));
        daily->setObjectName(QStringLiteral("dailyScheduleJobButton"));
        startImmediate->setObjectName(QStringLiteral("startImmediateJobButton"));
        cutoff->setObjectName(QStringLiteral("enableCutoffForScheduleJobPreferenceButton"));
        cutoffTime->setObjectName(QStringLiteral("cutoffTime"));
        // The ids are what the group's checkedId() reports: 0 for notifyAlways, 1 for
        // notifyOnFailure. The group is exclusive by default, so checking one clears the other.
        notifyMe->addButton(notifyAlways.get(), 0);
        notifyMe->addButton(notifyOnFailure.get(), 1);
        notifyAlways->setChecked(true);
        auto *row = new QHBoxLayout(dayRow.get());
        row->setContentsMargins(0, 0, 0, 0);
        static const char *const kDayTitles[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (int day = 0; day < 7; ++day) {
            auto *cell = new QCheckBox(QString::fromLatin1(kDayTitles[day]), dayRow.get());
            cell->setObjectName(QStringLiteral("mDayMatrix%1").arg(day));
            // Title, name suffix, tag and list index all come from the same number: day 3 is
            // "Wed", mDayMatrix3, tag 3 and days[3].
            cell->setProperty("tag", day);
            row->addWidget(cell);
            days.append(cell);
        }
        cutoffTime->setDateTime(HCUtility::getDefault5AMDateValue());
        for (QLabel *lock : locks()) {
            LockImage::set(lock, false);
            // An explicit hide() lasts when the view is shown; otherwise the label would appear
            // along with its parent.
            lock->hide();
        }
        for (QLabel *image : guide())
            image->hide();
    }
};
