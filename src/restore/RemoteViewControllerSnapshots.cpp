// Snapshots of deduplicated accounts: the calendar window that picks the
// instant, entering snapshot mode with its own restore set, and Back.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "foundation/config/HCLocalizedString.h"
#include "account/OVDeviceController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Choosing a snapshot is a small state machine: the action button opens a calendar window, OK
// enters snapshot mode with the chosen instant, and Back leaves it. The window is built on first
// use and kept, so its pickers hold their values between openings. Two pickers edit one instant
// and are kept in step by dateProposed. The mode flag, the end date and the restore set change
// together, and their order matters because emptying the set acts on the mode in force.
QDateTime wholeSeconds(const QDateTime &instant)
{
    const QDate day = instant.date();
    const QTime time = instant.time();
    return QDateTime(day, QTime(time.hour(), time.minute(), time.second()));
}

// An unusable choice is disabled and dimmed to half opacity but keeps its place in the layout. The
// widget owns its effect, so the existing one is found and reused on later calls.
void setSourceChoiceShown(QWidget *choice, bool usable)
{
    choice->setEnabled(usable);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(choice->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(choice);
        choice->setGraphicsEffect(effect);
    }
    effect->setOpacity(usable ? 1.0 : 0.5);
}

} // namespace

// The calendar window and its popup day calendar; a QObject child of the
// view, so that the parentless window goes with it.
struct RemoteViewController::SnapshotWidgets : QObject {
    explicit SnapshotWidgets(QObject *owner) : QObject(owner) {}
    // The dialog has no parent to delete it. The guarded pointer is null if the dialog has already
    // gone, and deleting null does nothing.
    ~SnapshotWidgets() override { delete window; }
    QPointer<QDialog> window;
    QDateTimeEdit *dateCalendar = nullptr;
    QPushButton *expand = nullptr;
    QPushButton *ok = nullptr;
    QDialog *popOver = nullptr;
    QCalendarWidget *dayCalender = nullptr;
    // The label belongs to the view, not to this struct, so the pointer is guarded and
    // snapshotBackupLabel builds another if it has vanished.
    QPointer<QLabel> label;
    // Tells the finished handler whether the window closed through OK or was dismissed.
    bool okPressed = false;
};

// The C locale keeps digits and separators the same in every user language. Hours run to 24 here,
// so four minutes and five seconds past three in the afternoon gives 15:04:05, where the label
// text gives 03:04:05 PM.
QString RemoteViewController::snapshotEndDateText(const QDateTime &instant)
{
    return QLocale::c().toString(wholeSeconds(instant), QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

QString RemoteViewController::snapshotLabelDateText(const QDateTime &instant)
{
    return QLocale::c().toString(wholeSeconds(instant), QStringLiteral("MM-dd-yyyy hh:mm:ss AP"));
}

// Builds the window on the first call and returns the same widgets afterwards. The accessors below
// go through here, so asking for any of them creates the whole window.
RemoteViewController::SnapshotWidgets *RemoteViewController::snapshotWidgets()
{
    if (mSnapshotWidgets)
        return mSnapshotWidgets;
    auto *w = new SnapshotWidgets(this);
    mSnapshotWidgets = w;
    auto *window = new QDialog;
    window->setObjectName(QStringLiteral("calendarWindow"));
    window->setWindowTitle(HCLocalizedString(QStringLiteral("View Snapshots")));
    window->setModal(true);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(234, 240, 244));
    window->setPalette(palette);
    auto *column = new QVBoxLayout(window);
    column->addWidget(new QLabel(HCLocalizedString(QStringLiteral("Select the date and time of the snapshot")), window));
    auto *row = new QHBoxLayout;
    w->dateCalendar = new QDateTimeEdit(window);
    w->dateCalendar->setObjectName(QStringLiteral("dateCalendar"));
    w->dateCalendar->setDisplayFormat(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
    w->expand = new QPushButton(QStringLiteral("\u25BE"), window);
    w->expand->setObjectName(QStringLiteral("expandeCalendar"));
    row->addWidget(w->dateCalendar, 1);
    row->addWidget(w->expand);
    column->addLayout(row);
    w->ok = new QPushButton(HCLocalizedString(QStringLiteral("OK")), window);
    w->ok->setDefault(true);
    column->addWidget(w->ok, 0, Qt::AlignRight);
    w->popOver = new QDialog(window, Qt::Popup);
    w->dayCalender = new QCalendarWidget(w->popOver);
    w->dayCalender->setObjectName(QStringLiteral("dayCalender"));
    (new QVBoxLayout(w->popOver))->addWidget(w->dayCalender);
    w->window = window;
    connect(w->expand, &QPushButton::clicked, this, [this] { expandeCalendar(); });
    connect(w->ok, &QPushButton::clicked, this, [this] { calendarOkButtonAction(); });
    connect(w->dateCalendar, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime &date) { dateProposed(false, date); });
    // The day calendar knows no time, so the time already in the date field is kept and only the
    // day changes.
    connect(w->dayCalender, &QCalendarWidget::clicked, this, [this](QDate day) {
        const QTime time = mSnapshotWidgets->dateCalendar->time();
        dateProposed(true, QDateTime(day, time));
    });
    // The finished signal comes for OK as well as for a dismissal; the flag limits the closing
    // step to a dismissal.
    connect(window, &QDialog::finished, this, [this] {
        if (mSnapshotWidgets && !mSnapshotWidgets->okPressed)
            calendarWindowWillClose();
    });
    return w;
}

QDialog *RemoteViewController::calendarWindow() { return snapshotWidgets()->window; }
QDateTimeEdit *RemoteViewController::dateCalendar() { return snapshotWidgets()->dateCalendar; }
QCalendarWidget *RemoteViewController::dayCalender() { return snapshotWidgets()->dayCalender; }

QLabel *RemoteViewController::snapshotBackupLabel()
{
    SnapshotWidgets *w = snapshotWidgets();
    if (!w->label) {
        // The label's parent is the view, so the controls are built first. It stays hidden until
        // snapshot mode shows it.
        ensureControls();
        w->label = new QLabel(view());
        w->label->setObjectName(QStringLiteral("snapshotBackupLabel"));
        w->label->hide();
    }
    return w->label;
}

void RemoteViewController::connectSnapshotControls(Controls *c)
{
    connect(c->snapShotForDedup, &QPushButton::clicked, this, [this] { snapShotForDedupAction(); });
    connect(c->changeDateBtn, &QPushButton::clicked, this, [this] { changeDateAction(); });
    // The text's one role is to be non-null: backButtonAction lists the account again for a
    // non-null sender.
    connect(c->backButton, &QPushButton::clicked, this,
            [this] { backButtonAction(QStringLiteral("backToRestore")); });
}

// Resets both pickers to the present before the window opens. The clock is read once, so that they
// agree on the day even around midnight.
void RemoteViewController::snapShotForDedupAction()
{
    SnapshotWidgets *w = snapshotWidgets();
    const QDateTime instant = now();
    // Future instants cannot be chosen.
    w->dateCalendar->setMaximumDateTime(instant);
    w->dayCalender->setMaximumDate(instant.date());
    {
        // Without the blocker, setting the value would run dateProposed as though the user had
        // edited the field.
        const QSignalBlocker quiet(w->dateCalendar);
        w->dateCalendar->setDateTime(instant);
    }
    {
        const QSignalBlocker quiet(w->dayCalender);
        w->dayCalender->setSelectedDate(instant.date());
    }
    if (HCUtility::isDedupServer() && deviceController()->isAdoptToComputerPromptNeeded()) {
        // The device list may only be stale (a device made since it was
        // read): the calendar opens once the check finds this computer's.
        mCalendarAfterDeviceCheck = true;
        checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        return;
    }
    addCalendarView();
}

// Opens the window with the pickers as they were last left, not reset to the present.
void RemoteViewController::changeDateAction()
{
    addCalendarView();
}

void RemoteViewController::addCalendarView()
{
    SnapshotWidgets *w = snapshotWidgets();
    // Cleared on every opening: a value left from an earlier OK would make a later dismissal look
    // like an OK.
    w->okPressed = false;
    // Opened, not run: the caller's event handler returns at once.
    w->window->open();
    w->window->raise();
    w->window->activateWindow();
}

void RemoteViewController::expandeCalendar()
{
    SnapshotWidgets *w = snapshotWidgets();
    const QPoint at = w->expand->mapToGlobal(QPoint(0, 0));
    // The size is settled first because the height places the popup above the button. With the
    // button's top at 400 and a popup 180 high, it opens at 220.
    w->popOver->adjustSize();
    w->popOver->move(at.x(), at.y() - w->popOver->height());
    w->popOver->show();
}

// Carries a change from one picker to the other. Setting the date field emits its own change
// signal, which leads back here, so the flag stops that second call at once.
void RemoteViewController::dateProposed(bool fromDayPicker, const QDateTime &date)
{
    SnapshotWidgets *w = snapshotWidgets();
    // Only a day later than the calendar's first keeps the pickers in step.
    if (mIsUpdateCalender || date.date() <= w->dayCalender->minimumDate())
        return;
    mIsUpdateCalender = true;
    if (fromDayPicker) {
        w->dateCalendar->setDateTime(date);
        // Picking a day finishes the popup's work, so it closes; editing the field leaves it
        // alone.
        w->popOver->hide();
    } else {
        w->dayCalender->setSelectedDate(date.date());
    }
    mIsUpdateCalender = false;
}

void RemoteViewController::calendarOkButtonAction()
{
    ensureControls();
    SnapshotWidgets *w = snapshotWidgets();
    setSourceChoiceShown(mControls->radioBtn, false);
    setSourceChoiceShown(mControls->secondRadioBtn, false);
    // Set before the restore set is emptied, so that the snapshot's files are cleared and not
    // those of the online account.
    mIsSnapShotForDedup = true;
    // Each snapshot starts with an empty restore set of its own.
    saveEmptyDataToDisk();
    // Must come before accept, which emits finished synchronously and would otherwise run the
    // dismissal step.
    w->okPressed = true;
    w->window->accept();
    // The field can hold milliseconds that its format does not show; dropping them makes the
    // stored end date match what the user sees.
    const QDateTime instant = wholeSeconds(w->dateCalendar->dateTime());
    mEndDate = snapshotEndDateText(instant);
    refresh(QVariant());
    if (mRestoresetViewController)
        mRestoresetViewController->updateRestoreSet();
    setSnapshotControlsShown(true);
    snapshotBackupLabel()->setText(TextFormat::fill(
        HCLocalizedString(QStringLiteral("List of files backed up on or before %@")), {snapshotLabelDateText(instant)}));
    mOutlineMenu = OutlineMenu::Snapshot;
}

// Reached when the window closes without OK. The snapshot mode and its end date are left as they
// were.
void RemoteViewController::calendarWindowWillClose()
{
    mIsDragDropRestore = false;
}

void RemoteViewController::setSnapshotControlsShown(bool snapshot)
{
    ensureControls();
    Controls *c = mControls;
    c->backButton->setVisible(snapshot);
    c->changeDateBtn->setVisible(snapshot);
    snapshotBackupLabel()->setVisible(snapshot);
    // These ordinary controls are the mirror of the three above: each shows exactly when snapshot
    // mode is off. The casts give the list one common element type.
    for (QWidget *normal : {static_cast<QWidget *>(c->mNickName), static_cast<QWidget *>(c->mViewTrashButton),
                            static_cast<QWidget *>(c->mShareFileBUtton), static_cast<QWidget *>(c->mRefreshButton),
                            static_cast<QWidget *>(c->mDeleteFileFromServerButton),
                            static_cast<QWidget *>(c->snapShotForDedup)})
        normal->setVisible(!snapshot);
}

// Leaves snapshot mode in a fixed order: the set is emptied while the flag still selects the
// snapshot files, and only then is the flag cleared.
void RemoteViewController::backButtonAction(const QString &sender)
{
    // The snapshot's own restore set goes with the mode.
    if (mIsSnapShotForDedup)
        saveEmptyDataToDisk();
    mIsSnapShotForDedup = false;
    // If the controls were never built there is nothing to show or hide, so clearing the end date
    // completes the exit.
    if (!mControls) {
        mEndDate.clear();
        return;
    }
    setSnapshotControlsShown(false);
    mOutlineMenu = OutlineMenu::Zarn;
    setSourceChoiceShown(mControls->radioBtn, true);
    setSourceChoiceShown(mControls->secondRadioBtn, true);
    // A sign-out leaves the mode without listing.
    if (!sender.isNull())
        refresh(QVariant());
    if (mRestoresetViewController)
        mRestoresetViewController->updateRestoreSet();
    stopAnimation();
    mEndDate.clear();
}
