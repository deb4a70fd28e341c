#pragma once

// The schedule editor's controls, shared by the scheduler's files. Each is
// owned here until the pane's view takes it into its layout; a control the
// view took goes with the view.

#include "settings/SchedulerController.h"

#include "foundation/system/HCUtilityParsers.h"
#include "ui/LockImage.h"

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
    ~Owned() { delete mObject.data(); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    T *get() const { return mObject.data(); }
    T *operator->() const { return mObject.data(); }

private:
    QPointer<T> mObject;
};

struct SchedulerController::Form {
    Owned<QDateTimeEdit> scheduleTimeField{new QDateTimeEdit};
    Owned<QCheckBox> desktopNotification{new QCheckBox};
    Owned<QCheckBox> emailNotification{new QCheckBox};
    Owned<QRadioButton> notifyAlways{new QRadioButton};
    Owned<QRadioButton> notifyOnFailure{new QRadioButton};
    Owned<QButtonGroup> notifyMe{new QButtonGroup};
    Owned<QLineEdit> emailField{new QLineEdit};
    Owned<QCheckBox> missedJob{new QCheckBox};
    Owned<QCheckBox> daily{new QCheckBox};
    Owned<QCheckBox> startImmediate{new QCheckBox};
    Owned<QCheckBox> cutoff{new QCheckBox};
    Owned<QDateTimeEdit> cutoffTime{new QDateTimeEdit};
    // The row of day cells; the cells are its children.
    Owned<QWidget> dayRow{new QWidget};
    QList<QCheckBox *> days;
    // Lock icons: start time, frequency, cut-off, e-mail, desktop notice, missed job.
    Owned<QLabel> timeLock{new QLabel};
    Owned<QLabel> frequencyLock{new QLabel};
    Owned<QLabel> cutoffLock{new QLabel};
    Owned<QLabel> emailLock{new QLabel};
    Owned<QLabel> notifyLock{new QLabel};
    Owned<QLabel> missSchLock{new QLabel};
    Owned<QLabel> startTimeLabel{new QLabel};
    Owned<QLabel> title{new QLabel};
    Owned<QLabel> backupTypeLabel{new QLabel};
    Owned<QLabel> paneTitle{new QLabel};
    Owned<QPushButton> notifyToolTip{new QPushButton};
    Owned<QPushButton> cutoffHelper{new QPushButton};
    Owned<QPushButton> save{new QPushButton};
    Owned<QPushButton> manage{new QPushButton};
    Owned<QPushButton> back{new QPushButton};
    // The guide: start time, days, cut-off, e-mail.
    Owned<QLabel> guideStart{new QLabel};
    Owned<QLabel> guideDays{new QLabel};
    Owned<QLabel> guideCutoff{new QLabel};
    Owned<QLabel> guideMail{new QLabel};

    QList<QLabel *> locks() const
    {
        return {timeLock.get(), frequencyLock.get(), cutoffLock.get(), emailLock.get(), notifyLock.get(),
                missSchLock.get()};
    }
    QList<QLabel *> guide() const { return {guideStart.get(), guideDays.get(), guideCutoff.get(), guideMail.get()}; }

    Form()
    {
        scheduleTimeField->setObjectName(QStringLiteral("scheduleTimeField"));
        desktopNotification->setObjectName(QStringLiteral("desktopNotificationButton"));
        emailNotification->setObjectName(QStringLiteral("enableEmailIDNotificationForScheduleJobPreferenceButton"));
        emailField->setObjectName(QStringLiteral("mUserEmailField"));
        missedJob->setObjectName(QStringLiteral("shouldStartMissedScheduleBackupButton"));
        daily->setObjectName(QStringLiteral("dailyScheduleJobButton"));
        startImmediate->setObjectName(QStringLiteral("startImmediateJobButton"));
        cutoff->setObjectName(QStringLiteral("enableCutoffForScheduleJobPreferenceButton"));
        cutoffTime->setObjectName(QStringLiteral("cutoffTime"));
        notifyMe->addButton(notifyAlways.get(), 0);
        notifyMe->addButton(notifyOnFailure.get(), 1);
        notifyAlways->setChecked(true);
        auto *row = new QHBoxLayout(dayRow.get());
        row->setContentsMargins(0, 0, 0, 0);
        static const char *const kDayTitles[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        for (int day = 0; day < 7; ++day) {
            auto *cell = new QCheckBox(QString::fromLatin1(kDayTitles[day]), dayRow.get());
            cell->setObjectName(QStringLiteral("mDayMatrix%1").arg(day));
            cell->setProperty("tag", day);
            row->addWidget(cell);
            days.append(cell);
        }
        cutoffTime->setDateTime(HCUtility::getDefault5AMDateValue());
        for (QLabel *lock : locks()) {
            LockImage::set(lock, false);
            lock->hide();
        }
        for (QLabel *image : guide())
            image->hide();
    }
};
