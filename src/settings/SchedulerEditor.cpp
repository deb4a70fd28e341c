// The schedule editor: the form filled from the stored jobs and files, the
// administrator locks, the user's edits with their questions while a job
// runs, and the save with its alert message to the daemon.

#include "settings/SchedulerController.h"
#include "settings/SchedulerForm.h"
#include "settings/WhiteView.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"
#include "session/DaemonClient.h"
#include "session/MonitorLogsRequest.h"
#include "session/ScheduleArchive.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Both times are in milliseconds. The guide labels hide 10 seconds after they are shown. The saved
// box stays for 1 second, and the Save button stays disabled for that same second.
constexpr int kGuideMs = 10000;
constexpr int kSavedBoxMs = 1000;
// Looked for among the codes in AlertsArray of the last status file, to tell whether the alert
// about missing jobs already stands.
constexpr int kNoScheduledJobsAlert = 203;
// Asked by the handlers of the day boxes, the daily box and the start time. The first button
// carries on with the edit; with another answer the handler reloads the form and leaves the jobs
// as they are.
const char *const kConfirmEdit =
    "Scheduled job is in progress. Modifying the Scheduler parameters will interrupt the job and it will restart only "
    "at the modified time.\n\nWould you like to proceed?";
const char *const kStopAndDelete = "Scheduled job is in progress. Would you like to stop it and delete the job?";
const char *const kDailyTitle = "Daily schedule";
const char *const kWeekDaysTitle = "Week-Day(s)";

QString text(const char *english)
{
    return HCLocalizedString(QString::fromUtf8(english));
}

QString consoleUser()
{
    return HCUtility::currentConsoleUserName();
}

bool isOn(const QVariant &value)
{
    return SessionValues::isTrue(value);
}

// The notify-me cell with the tag, cell 0 when there is none.
void selectNotifyMe(QButtonGroup *group, const QVariant &value)
{
    // A missing or non-numeric value converts to 0, so it selects cell 0 just as an unknown tag
    // does. A group that lacks even cell 0 is left unchanged.
    QAbstractButton *cell = group->button(value.toInt());
    if (!cell)
        cell = group->button(0);
    if (cell)
        setQuietly(cell, true);
}

// The account's preference entry of a legacy account; empty otherwise.
QVariantMap legacyEntry()
{
    // Callers test the result with isEmpty, so a Zarn account and a legacy account without an
    // entry look the same here. They tell the two apart by asking isZarnUser themselves.
    User *user = User::sharedUser();
    return user->isZarnUser() ? QVariantMap() : HCUtility::GetUserDefaultsForRsyncUser(user->UserName());
}

} // namespace

// --- The controls ---

QLabel *SchedulerController::timeLock() { ensureForm(); return mForm->timeLock.get(); }
// The accessors around this one build the view on first use, so they can be called before the tab
// was ever shown. The form keeps ownership of what they return.
QLabel *SchedulerController::frequencyLock() { ensureForm(); return mForm->frequencyLock.get(); }
QLabel *SchedulerController::cutoffLock() { ensureForm(); return mForm->cutoffLock.get(); }
QLabel *SchedulerController::emailLock() { ensureForm(); return mForm->emailLock.get(); }
QLabel *SchedulerController::notifyLock() { ensureForm(); return mForm->notifyLock.get(); }
QLabel *SchedulerController::missSchLock() { ensureForm(); return mForm->missSchLock.get(); }
QLabel *SchedulerController::mStartTimeLabel() { ensureForm(); return mForm->startTimeLabel.get(); }
QLabel *SchedulerController::mScheduleTypeTextField() { ensureForm(); return mForm->title.get(); }
QLabel *SchedulerController::mBackupTypeLabel() { ensureForm(); return mForm->backupTypeLabel.get(); }
QPushButton *SchedulerController::notifyToolTipBtn() { ensureForm(); return mForm->notifyToolTip.get(); }
QPushButton *SchedulerController::cutoffTimeHelperBtn() { ensureForm(); return mForm->cutoffHelper.get(); }
QPushButton *SchedulerController::SaveChangesButton() { ensureForm(); return mForm->save.get(); }
QPushButton *SchedulerController::manageSchJobs() { ensureForm(); return mForm->manage.get(); }
QPushButton *SchedulerController::mBackToLocalBackupButton() { ensureForm(); return mForm->back.get(); }
QList<QLabel *> SchedulerController::guideImages() { ensureForm(); return mForm->guide(); }

QComboBox *SchedulerController::mLocalBackupTypePopUpButton()
{
    // loadView makes both menus, so asking for the view fills the member. While loadView itself
    // runs the member is already set, and the view is not asked for a second time.
    if (!mLocalBackupTypes)
        view();
    return mLocalBackupTypes;
}

QComboBox *SchedulerController::mBackupTypePopUpButton()
{
    if (!mBackupTypes)
        view();
    return mBackupTypes;
}

QStringList SchedulerController::backupTypeTitles()
{
    // The position in this list is the backup type's tag: 0 online, 1 local, 2 network drive. Menu
    // indexes, stored key names and job types all rest on it, so a new title may go only at the
    // end.
    return {text("Online Backup"), text("Local Backup"), text("NetworkAndExternal Drive Backup")};
}

void SchedulerController::makeBackupTypeMenus(QWidget *view)
{
    mBackupTypes = new QComboBox(view);
    mBackupTypes->setObjectName(QStringLiteral("mBackupTypePopUpButton"));
    mBackupTypes->addItems(backupTypeTitles());
    // A combo box emits activated for a user's choice but not for setCurrentIndex. Code that moves
    // the menu therefore does not set off the save question and has to reload the form itself.
    connect(mBackupTypes, &QComboBox::activated, this, [this] { backupSetSelection(); });
    mLocalBackupTypes = new QComboBox(view);
    mLocalBackupTypes->setObjectName(QStringLiteral("mLocalBackupTypePopUpButton"));
    // The first two titles keep their positions, so an index in this short menu means the same tag
    // in the full one. The handler below copies it over and then calls backupSetSelection, because
    // moving the full menu by code does not.
    mLocalBackupTypes->addItems(backupTypeTitles().mid(0, 2));
    mLocalBackupTypes->hide();
    connect(mLocalBackupTypes, &QComboBox::activated, this, [this](int index) {
        mBackupTypes->setCurrentIndex(index);
        backupSetSelection();
    });
}

void SchedulerController::ensureForm()
{
    // The form is made with its view.
    if (!mForm)
        view();
}

void SchedulerController::makeForm(QWidget *view)
{
    mForm = std::make_unique<Form>(view);
    Form &form = *mForm;
    form.title->setText(text("Schedule backup"));
    form.startTimeLabel->setText(text("Start Time"));
    form.startTimeLabel->setBuddy(form.scheduleTimeField.get());
    form.backupTypeLabel->setText(text("Backup Type"));
    // The full menu must exist by now, which is why loadView calls makeBackupTypeMenus before
    // makeForm. loadBackupType later moves the buddy to whichever menu is visible.
    form.backupTypeLabel->setBuddy(mBackupTypes);
    form.paneTitle->setText(text("Scheduler"));
    form.startImmediate->setText(text("Start the Backup immediately"));
    form.daily->setText(text(kDailyTitle));
    form.cutoff->setText(text("Cut-off time"));
    form.cutoffTime->setAccessibleName(text("Cut-off time of day"));
    form.emailNotification->setText(text("Send e-mail notification"));
    form.emailLabel->setText(text("E-mail addresses"));
    form.emailLabel->setBuddy(form.emailField.get());
    form.notifyAlways->setText(text("Always"));
    form.notifyOnFailure->setText(text("Notify on failure"));
    // The German title is cut short; the tooltip gives it whole.
    if (form.notifyOnFailure->text() == QStringLiteral("Benachrichtigung bei Feh..."))
        form.notifyOnFailure->setToolTip(QStringLiteral("Benachrichtigung bei Fehlschlagen"));
    form.desktopNotification->setText(text("Show desktop notification"));
    form.missedJob->setText(text("Start the missed scheduled backup when computer is turned on"));
    form.notifyToolTip->setText(QStringLiteral("i"));
    form.notifyToolTip->setAccessibleName(text("About the notices"));
    form.cutoffHelper->setText(QStringLiteral("?"));
    form.cutoffHelper->setAccessibleName(text("About the cut-off time"));
    form.save->setText(text("Save Changes"));
    form.manage->setText(text("Manage scheduled jobs"));
    form.manage->setFlat(true);
    form.back->setText(QStringLiteral("\u2190"));
    form.back->setAccessibleName(text("Back to Backup"));
    form.back->hide();
    // The tab already names the scheduler: the title stands only beside
    // the way back to the Backup tab.
    form.paneTitle->hide();
    for (QPushButton *help : {form.notifyToolTip.get(), form.cutoffHelper.get()})
        help->setMaximumWidth(32);
    form.cutoffTime->setFocusPolicy(Qt::NoFocus);
    // This start time remains when the stored jobs hold no valid one, since the filling methods
    // replace it only with a valid time.
    setQuietly(form.scheduleTimeField, now());
    for (QLabel *lock : form.locks())
        lock->setToolTip(QString::fromLatin1(AdminLocks::kLockedToolTip));

    // The actions follow the controls' states, so that a change by keyboard
    // or screen reader acts as a click does; the form's own changes are
    // quiet (setQuietly).
    connect(form.startImmediate.get(), &QCheckBox::toggled, this,
            [this] { ImmidiatelyRunSchedule(mForm->startImmediate.get()); });
    connect(form.daily.get(), &QCheckBox::toggled, this, &SchedulerController::setDailyJob);
    for (QCheckBox *cell : std::as_const(form.days))
        connect(cell, &QCheckBox::toggled, this, &SchedulerController::getSelectedDays);
    connect(form.scheduleTimeField.get(), &QDateTimeEdit::dateTimeChanged, this, &SchedulerController::editSchedule);
    connect(form.cutoff.get(), &QCheckBox::toggled, this, &SchedulerController::enableCutoffTime);
    connect(form.cutoffTime.get(), &QDateTimeEdit::dateTimeChanged, this, &SchedulerController::editCutOffTime);
    connect(form.emailNotification.get(), &QCheckBox::toggled, this,
            &SchedulerController::sendEmailNotificationButtonStateToggle);
    for (QRadioButton *cell : {form.notifyAlways.get(), form.notifyOnFailure.get()}) {
        // Choosing the other radio button toggles both, one off and one on. Acting just on the one
        // that went on runs notifyMeAction once for a choice.
        connect(cell, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                notifyMeAction();
        });
    }
    connect(form.desktopNotification.get(), &QCheckBox::toggled, this, &SchedulerController::editNotifyMeOnDesktop);
    connect(form.missedJob.get(), &QCheckBox::toggled, this, &SchedulerController::editStartMissedScheduleJob);
    // Order matters here: emailEditingBegan copies mEmailShown as the text before editing, so it
    // must run before mEmailShown takes the new text. With "abc" shown and "d" typed,
    // mUserEmailStr becomes "abc" and mEmailShown "abcd".
    connect(form.emailField.get(), &QLineEdit::textChanged, this, [this](const QString &addresses) {
        if (!mEmailEditing)
            emailEditingBegan();
        mEmailShown = addresses;
        emailTextChanged();
    });
    // Return or loss of focus ends the edit, so the next keystroke takes a fresh starting text to
    // compare with.
    connect(form.emailField.get(), &QLineEdit::editingFinished, this, [this] { mEmailEditing = false; });
    connect(form.save.get(), &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(form.manage.get(), &QPushButton::clicked, this, &SchedulerController::viewManageScheduleJobs);
    // The help buttons open the scheduler's help page; their tooltips stay
    // for the pointer.
    for (QPushButton *help : {form.cutoffHelper.get(), form.notifyToolTip.get()})
        connect(help, &QPushButton::clicked, this, &SchedulerController::onlineHelp);
    connect(form.back.get(), &QPushButton::clicked, this, &SchedulerController::backToLocalBackupTab);
}

void SchedulerController::showEmails(const QString &addresses)
{
    // setText emits textChanged even when code calls it. Unblocked, filling the form would begin
    // an edit and mark the window as changed.
    const QSignalBlocker quiet(mForm->emailField.get());
    mForm->emailField->setText(addresses);
    mEmailShown = addresses;
    mEmailEditing = false;
}

QWidget *SchedulerController::loadView()
{
    QWidget *view = newWhiteView(nibName());
    // The menus come first because makeForm uses one as a buddy, and the form comes before the
    // layout that places its controls. Both members are set before anything below calls
    // ensureForm, which would otherwise ask for the view while it is still being made.
    makeBackupTypeMenus(view);
    makeForm(view);
    Form &form = *mForm;
    auto *column = new QVBoxLayout(view);

    auto *header = new QHBoxLayout;
    header->addWidget(form.back.get());
    header->addWidget(form.paneTitle.get());
    header->addStretch();
    header->addWidget(form.backupTypeLabel.get());
    header->addWidget(mBackupTypes);
    header->addWidget(mLocalBackupTypes);
    column->addLayout(header);
    QFont titleFont = form.title->font();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    form.title->setFont(titleFont);
    column->addWidget(form.title.get());

    // The closing stretch takes up the spare width, so a row's controls stay together at the left.
    // The layout has no parent until addLayout takes it over.
    const auto row = [](std::initializer_list<QWidget *> widgets) {
        auto *layout = new QHBoxLayout;
        for (QWidget *widget : widgets)
            layout->addWidget(widget);
        layout->addStretch();
        return layout;
    };
    auto *main = new QGroupBox(view);
    // The style sheet on the next line selects by this name, which draws the border around this
    // box alone and not around group boxes inside it.
    main->setObjectName(QStringLiteral("schedulerMainBox"));
    main->setStyleSheet(QStringLiteral("QGroupBox#schedulerMainBox { border: 1px solid rgb(130, 154, 179); }"));
    auto *form0 = new QVBoxLayout(main);
    form0->addLayout(row({form.startTimeLabel.get(), form.scheduleTimeField.get(), form.timeLock.get(),
                          form.guideStart.get()}));
    form0->addLayout(row({form.startImmediate.get()}));
    form0->addLayout(row({form.daily.get(), form.frequencyLock.get()}));
    form0->addLayout(row({form.dayRow.get(), form.guideDays.get()}));
    form0->addLayout(row({form.cutoff.get(), form.cutoffTime.get(), form.cutoffHelper.get(), form.cutoffLock.get(),
                          form.guideCutoff.get()}));
    form0->addLayout(row({form.emailNotification.get(), form.emailLock.get(), form.guideMail.get()}));
    form0->addLayout(row({form.emailLabel.get()}));
    form0->addWidget(form.emailField.get());
    form0->addLayout(row({form.notifyAlways.get(), form.notifyOnFailure.get(), form.notifyToolTip.get()}));
    form0->addLayout(row({form.desktopNotification.get(), form.notifyLock.get()}));
    form0->addLayout(row({form.missedJob.get(), form.missSchLock.get()}));
    column->addWidget(main);
    form.save->setStyleSheet(QStringLiteral("QPushButton { background: rgb(0, 113, 188); color: white; border-radius: 4px;"
                                            " padding: 6px 14px; font-size: 14pt; }"
                                            " QPushButton:pressed { background: rgb(0, 73, 122); }"
                                            " QPushButton:disabled { background: rgb(150, 180, 205); }"));
    form.manage->setStyleSheet(QStringLiteral("QPushButton { color: rgb(39, 108, 186); border: none; padding: 0 4px; }"));
    column->addLayout(row({form.save.get(), form.manage.get()}));
    column->addStretch();
    // These two settle which menu is visible, the lock images and the tooltip. The stored jobs are
    // not read here; setSchedulerUI and setRestoreScheduleerUI do that.
    loadBackupType();
    viewWillAppear();
    return view;
}

void SchedulerController::setLockButtonsImageForDarkMode(bool dark)
{
    ensureForm();
    // The time lock is passed over, so its image is not set from here; the other locks take theirs
    // for the given look.
    for (QLabel *lock : mForm->locks()) {
        if (lock != mForm->timeLock.get())
            LockImage::set(lock, dark);
    }
}

void SchedulerController::viewWillAppear()
{
    // Always the light look.
    setLockButtonsImageForDarkMode(false);
    setNotifyMeToolTit();
}

void SchedulerController::themeChanged()
{
    viewWillAppear();
}

// --- Filling the form ---

void SchedulerController::resetUI()
{
    // Takes back what applyLocks may have done: controls disabled, the start time greyed, lock
    // labels shown. The e-mail field is not in the list, because whether it is enabled follows the
    // notification box and is set when the form is filled.
    ensureForm();
    Form &form = *mForm;
    for (QWidget *control : std::initializer_list<QWidget *>{
             form.scheduleTimeField.get(), form.daily.get(), form.dayRow.get(), form.startImmediate.get(),
             form.cutoff.get(), form.cutoffTime.get(), form.emailNotification.get(), form.notifyAlways.get(),
             form.notifyOnFailure.get(), form.notifyToolTip.get(), form.desktopNotification.get(),
             form.missedJob.get(), form.startTimeLabel.get()})
        control->setEnabled(true);
    form.scheduleTimeField->setStyleSheet(QString());
    for (QLabel *lock : form.locks())
        lock->hide();
}

void SchedulerController::resetSchedulerUI()
{
    // Both filling methods start from this cleared state, so nothing of the kind shown before
    // remains when the stored data lacks an entry. The notify cells are disabled but keep their
    // choice; the start time and the cut-off are left alone.
    ensureForm();
    Form &form = *mForm;
    setQuietly(form.emailNotification, false);
    showEmails(QString());
    form.emailField->setEnabled(false);
    form.notifyAlways->setEnabled(false);
    form.notifyOnFailure->setEnabled(false);
    form.notifyToolTip->setEnabled(false);
    setQuietly(form.desktopNotification, false);
    setQuietly(form.missedJob, false);
    setQuietly(form.daily, false);
    resetAllDays(false);
}

void SchedulerController::loadBackupType()
{
    ensureForm();
    // Just one of the two menus is visible. The full one needs a Zarn account outside a private
    // cloud; other accounts get the short one without the network drive.
    const bool storage = User::sharedUser()->isZarnUser() && !HCUtility::isPrivateCloud();
    mBackupTypePopUpButton()->setVisible(storage);
    mLocalBackupTypePopUpButton()->setVisible(!storage);
    // The label names the menu shown.
    mForm->backupTypeLabel->setBuddy(storage ? mBackupTypes.data() : mLocalBackupTypes.data());
    setNotifyMeToolTit();
}

void SchedulerController::setNotifyMeToolTit()
{
    ensureForm();
    // The tip depends on the stored entry and on the e-mail box, so this has to run again after
    // that box changes. Without the entry, or with the box off, the empty text clears an earlier
    // tip.
    const ExclusionStore::Contents contents = ExclusionStore::read();
    const QVariantMap entry = ExclusionStore::entry(contents.store, User::sharedUser()->UserName());
    const QString key = QStringLiteral("NotifyFaiulreValue");
    QString tip;
    if (entry.contains(key) && mForm->emailNotification->isChecked()) {
        // The first arg fills %1 with the application's name and the second fills %2, while the
        // percent sign after it is plain text. A stored value of 5 therefore reads "5%".
        tip = text("On selecting this option, %1 will notify your backup as \u2018Failure\u2019 if the number of files "
                   "failed for backup is more than  %2% of the total files backed up.")
                  .arg(HCLocalizedString(QStringLiteral("ApplicationName")))
                  .arg(entry.value(key).toLongLong());
    }
    mForm->notifyToolTip->setToolTip(tip);
}

void SchedulerController::setSchedulerUI(const QList<ScheduleItemPtr> &items)
{
    ensureForm();
    emit formOperation(QStringLiteral("setSchedulerUI"));
    Form &form = *mForm;
    // Remembers which kind the form's values belong to. When the user picks another kind, the menu
    // has moved before backupSetSelection runs, and this is then the one record of where unsaved
    // edits go.
    mShownTag = backupTypeTag();
    User *user = User::sharedUser();
    const bool storage = user->isZarnUser();
    setQuietly(form.startImmediate, false);
    // applyLocks returns false when there is no lock file and then changes nothing. The time field
    // must be enabled here in that case, since an immediate job shown earlier may have disabled
    // it.
    if (!applyLocks())
        form.scheduleTimeField->setEnabled(true);
    // The restore form uses other titles and hides the cut-off controls, so they are put back each
    // time the backup form is filled.
    form.title->setText(text("Schedule backup"));
    form.startTimeLabel->setText(text("Start Time"));
    form.startImmediate->setText(text("Start the Backup immediately"));
    for (QWidget *cutoff : std::initializer_list<QWidget *>{form.cutoff.get(), form.cutoffTime.get(),
                                                           form.cutoffHelper.get()})
        cutoff->show();

    const int tag = backupTypeTag();
    QList<ScheduleItemPtr> list;
    // A legacy account shows all the jobs it is given. A Zarn account shows those of the chosen
    // kind, and never type 3: with tag 1 and jobs of types 0, 1 and 3, just the job of type 1
    // stays.
    for (const ScheduleItemPtr &item : items) {
        if (!storage || (item->backupType == tag && item->backupType != 3))
            list.append(item);
    }
    resetSchedulerUI();

    const QVariantMap legacy = legacyEntry();
    const std::optional<QVariantMap> details = notificationDetails();
    // The notices come from one of two sources. A legacy account with a preference entry takes
    // them from its own job, and without a matching job they are cleared. They are also cleared
    // when no notification details can be read. Otherwise the details decide.
    if ((!storage && !legacy.isEmpty()) || !details) {
        const QString userName = user->UserName();
        // The first job under the user's name supplies the notices, even when the list holds
        // several.
        const auto found = std::find_if(list.cbegin(), list.cend(), [&userName](const ScheduleItemPtr &item) {
            return item->orvaneUserName == userName;
        });
        if (!storage && !legacy.isEmpty() && found != list.cend()) {
            const OrvaneScheduleItem &item = **found;
            setQuietly(form.emailNotification, item.sendEmailNotification);
            form.emailField->setEnabled(item.sendEmailNotification);
            showEmails(item.emailids);
            setQuietly(form.desktopNotification, item.displayDesktopNotification);
            selectNotifyMe(form.notifyMe.get(), item.notifyOnFailure ? 1 : 0);
            setQuietly(form.missedJob, item.shouldStartMissedScheduleBackup);
            writeNotificationDetailsForRsyncUser();
        } else {
            setQuietly(form.emailNotification, false);
            showEmails(QString());
            form.emailField->setEnabled(false);
            setQuietly(form.desktopNotification, false);
            setQuietly(form.missedJob, false);
        }
    } else {
        // Each kind keeps its mail settings under its own key ending. Tag 1 reads
        // emailEnableStateOfLocal, emailIDsOfLocal and notifyMeOfLocal, while tag 0 uses the bare
        // names. The desktop and missed-job keys further down take no ending, so the kinds share
        // those two settings.
        QString suffix;
        if (tag == 1) {
            suffix = QStringLiteral("OfLocal");
        } else if (tag == 2) {
            suffix = QStringLiteral("OfNetworkDrive");
        } else if (mIsScheduleRestore) {
            // A pending restore schedule ends the filling here. Its flag is cleared before the
            // signal so that it acts once, and mIsRestoreTab is true just while the screen is
            // requested and the type menu is hidden.
            mIsScheduleRestore = false;
            mIsRestoreTab = true;
            emit showSchedulerScreenRequested();
            mBackupTypePopUpButton()->hide();
            form.backupTypeLabel->hide();
            mIsRestoreTab = false;
            return;
        }
        const QVariantMap &stored = *details;
        const bool email = isOn(stored.value(QStringLiteral("emailEnableState") + suffix));
        QString addresses = stored.value(QStringLiteral("emailIDs") + suffix).toString();
        // With no address stored for online backup, a user name that is itself an e-mail address
        // is offered. It goes into the field alone; the stored details do not change here.
        if (tag == 0 && addresses.isEmpty() && HCUtility::isEmailID(user->UserName()))
            addresses = user->UserName();
        setQuietly(form.emailNotification, email);
        showEmails(addresses);
        form.emailField->setEnabled(email);
        form.notifyAlways->setEnabled(email);
        form.notifyOnFailure->setEnabled(email);
        form.notifyToolTip->setEnabled(email);
        setQuietly(form.desktopNotification, stored.value(QStringLiteral("desktopNotfnState")).toInt() != 0);
        setQuietly(form.missedJob, stored.value(QStringLiteral("startMissedJobState")).toInt() == 1);
        selectNotifyMe(form.notifyMe.get(), stored.value(QStringLiteral("notifyMe") + suffix));
    }

    // With several jobs the later ones overwrite the earlier, so the form ends with the last valid
    // start time and the days of the last job that sets them.
    for (const ScheduleItemPtr &item : std::as_const(list)) {
        if (item->scheduleTime.isValid())
            setQuietly(form.scheduleTimeField, item->scheduleTime);
        setDaysUI(*item);
    }
    if (list.isEmpty() && !isDirtyWindow())
        setQuietly(form.startImmediate, false);
    setCutOffUI();
    setNotifyMeToolTit();
}

void SchedulerController::setRestoreScheduleerUI()
{
    ensureForm();
    emit formOperation(QStringLiteral("setRestoreScheduleerUI"));
    Form &form = *mForm;
    // Without notification details the cleared state from this call is what the user sees. A
    // restore has no cut-off, so those controls are hidden until setSchedulerUI shows them again.
    resetSchedulerUI();
    form.cutoff->hide();
    form.cutoffTime->hide();
    form.cutoffHelper->hide();
    form.title->setText(text("Schedule restore"));
    form.startTimeLabel->setText(text("Restore Start Time"));
    form.startImmediate->setText(text("Start the Restore immediately"));
    setQuietly(form.startImmediate, false);
    if (const std::optional<QVariantMap> details = notificationDetails()) {
        const QVariantMap &stored = *details;
        // Restore settings have keys of their own in the same dictionary as the backup ones. Most
        // end in OfRestore, but the missed-job key is restoreStartMissedJobState, so the names
        // can't be built from one ending.
        const bool email = isOn(stored.value(QStringLiteral("emailEnableStateOfRestore")));
        setQuietly(form.emailNotification, email);
        showEmails(stored.value(QStringLiteral("emailIDsOfRestore")).toString());
        form.emailField->setEnabled(email);
        form.notifyAlways->setEnabled(email);
        form.notifyOnFailure->setEnabled(email);
        form.notifyToolTip->setEnabled(email);
        // Files of older versions held four or five entries and no restore notice.
        const bool older = stored.size() == 4 || stored.size() == 5;
        setQuietly(form.desktopNotification,
                   older || stored.value(QStringLiteral("desktopNotfnStateOfRestore")).toInt() != 0);
        setQuietly(form.missedJob, stored.value(QStringLiteral("restoreStartMissedJobState")).toInt() != 0);
        selectNotifyMe(form.notifyMe.get(), stored.value(QStringLiteral("notifyMeOfRestore")));
    }
    for (const ScheduleItemPtr &item : orvaneSchedulerDetailsForCurrentUser()) {
        // Schedule type 1 marks a restore job; the user's backup jobs are in the same list and are
        // passed over.
        if (item->scheduleType != 1)
            continue;
        if (item->scheduleTime.isValid())
            setQuietly(form.scheduleTimeField, item->scheduleTime);
        setDaysUI(*item);
    }
}

void SchedulerController::setCutOffUI()
{
    ensureForm();
    Form &form = *mForm;
    const QVariantMap legacy = legacyEntry();
    const bool fromLegacy = !User::sharedUser()->isZarnUser() && !legacy.isEmpty();
    // A legacy account with a preference entry uses that entry, and other accounts use the stored
    // cut-off details. When neither gives a dictionary, the method returns before changing a
    // control or writing a file.
    std::optional<QVariantMap> source = fromLegacy ? std::optional<QVariantMap>(legacy) : cutoffDetails();
    if (!source)
        return;
    QVariantMap &details = *source;
    // The filling methods have just enabled the mail controls from stored values, so the locks are
    // laid over them again. This must also come before the cut-off field is set below, because
    // applyLocks enables that field whenever the cut-off is not locked.
    applyLocks();
    const int tag = backupTypeTag();
    // Here the kind stands at the front of the key, unlike in the notification details. Tag 1
    // gives LocalEnableCutoffTimeKey and LocalCutoffTimeKey, tag 2 starts with NetworkDrive, and
    // other tags have no prefix.
    const QString prefix = tag == 1 ? QStringLiteral("Local") : tag == 2 ? QStringLiteral("NetworkDrive") : QString();
    const QString enableKey = prefix + QStringLiteral("EnableCutoffTimeKey");
    const QString timeKey = prefix + QStringLiteral("CutoffTimeKey");
    // The switch may be stored as a number, a boolean or text. The text "true" converts to the
    // number 0, so it needs the second test; a boolean true passes the first.
    const bool on = details.value(enableKey).toInt() == 1 || details.value(enableKey).toString() == QLatin1String("true");
    setQuietly(form.cutoff, on);
    if (on) {
        setQuietly(form.cutoffTime, details.value(timeKey).toDateTime());
    } else {
        // With the cut-off off, 5 AM is shown and also put into the dictionary, replacing whatever
        // time was stored there. The write at the end makes that lasting.
        const QDateTime fiveAM = HCUtility::getDefault5AMDateValue();
        setQuietly(form.cutoffTime, fiveAM);
        details.insert(timeKey, fiveAM);
    }
    // Two conditions must hold: the cut-off is on, and no lock has disabled its check box.
    form.cutoffTime->setEnabled(on && form.cutoff->isEnabled());
    if (prefix.isEmpty() && fromLegacy)
        saveCutoffDetails();
    // Filling the form thus writes the file too, not just saving does. The path is made from the
    // user name, so nothing is written without one.
    const QString userName = User::sharedUser()->UserName();
    if (!userName.isEmpty())
        SessionValues::writeDictionary(
            SessionValues::keyPath(QStringLiteral("NotificationDetailsRootFilePath"), userName), details);
}

// The title and state of the daily check box for a number of days; showing
// a job never removes it.
static void showDayCount(QCheckBox *daily, qsizetype days)
{
    // The count picks title and state: 3 days give a ticked box titled "Week-Day(s)", 7 a ticked
    // "Daily schedule" and 0 an unticked one. Another count changes nothing.
    if (days >= 1 && days <= 6) {
        setQuietly(daily, true);
        daily->setText(text(kWeekDaysTitle));
    } else if (days == 7) {
        setQuietly(daily, true);
        daily->setText(text(kDailyTitle));
    } else if (days == 0) {
        daily->setText(text(kDailyTitle));
        setQuietly(daily, false);
    }
}

void SchedulerController::setDaysUI(const OrvaneScheduleItem &item)
{
    ensureForm();
    Form &form = *mForm;
    // Frequencies 1, 2 and 4 are shown as daily with all the days ticked, 3 and 5 show the job's
    // own days, and 0 is an immediate start. An unlisted value leaves the form unchanged.
    switch (item.frequency) {
    case 1:
    case 2:
    case 4:
        resetAllDays(true);
        setQuietly(form.daily, true);
        form.daily->setText(text(kDailyTitle));
        setQuietly(form.startImmediate, false);
        break;
    case 3:
    case 5:
        setQuietly(form.startImmediate, false);
        // An immediate job shown before may have disabled the field. When a lock file exists,
        // applyLocks decides its state, so it is not touched here.
        if (!locksFileExists())
            form.scheduleTimeField->setEnabled(true);
        showDayCount(form.daily.get(), item.selectedDaysForSchedule.size());
        // The days are cleared first, so that ticks from a job shown earlier do not mix with this
        // one's.
        resetAllDays(false);
        for (const QString &day : item.selectedDaysForSchedule) {
            // Days are stored as text holding the index of a box. " 2" ticks the box at index 2,
            // while text that is not a number, or an index outside the row, is skipped.
            bool ok = false;
            const int index = day.trimmed().toInt(&ok);
            if (ok && index >= 0 && index < form.days.size())
                setQuietly(form.days.at(index), true);
        }
        break;
    case 0:
        setQuietly(form.startImmediate, true);
        // An immediate start has no time to edit. The field is disabled just when the job belongs
        // to the tab shown, type 1 on the restore tab and type 0 otherwise, so a restore job can't
        // block the backup form.
        if (item.scheduleType == (mIsRestoreTab ? 1 : 0) && !locksFileExists())
            form.scheduleTimeField->setEnabled(false);
        break;
    default:
        break;
    }
}

void SchedulerController::setDailyJobTitle(qsizetype days)
{
    ensureForm();
    // This is the variant for the user's own edits: a count of 0 also removes the owner's jobs.
    // Code that merely shows a job must call showDayCount instead, or displaying an empty
    // selection would delete it.
    showDayCount(mForm->daily.get(), days);
    if (days == 0)
        removeSchduleJobsForUser(currentOwnerKey());
}

void SchedulerController::refreshView()
{
    emit formOperation(QStringLiteral("refreshView"));
    // The check keeps a refresh from building the whole view when the tab has not been opened.
    if (isViewLoaded())
        view()->update();
}

void SchedulerController::setSchedulerUIOnSelectionChange()
{
    emit formOperation(QStringLiteral("setSchedulerUIOnSelectionChange"));
    // The locks go on after the reload, because filling the form enables controls from stored
    // values.
    reloadForm();
    applyLocks();
}

bool SchedulerController::locksFileExists() const
{
    return AdminLocks::read().exists();
}

bool SchedulerController::lockSchedulerDetails()
{
    emit formOperation(QStringLiteral("lockSchedulerDetails"));
    return applyLocks();
}

bool SchedulerController::applyLocks()
{
    // The result tells whether a lock file exists, not whether a control is locked: a file that
    // locks nothing still gives true. Callers use false as the sign that they must set the time
    // field's state themselves.
    const AdminLocks locks = AdminLocks::read();
    if (!locks.exists())
        return false;
    ensureForm();
    Form &form = *mForm;
    const int tag = backupTypeTag();
    // The restore tab and online backup share the keys ending in DB, and local backup uses LB.
    // Locking the days of local backup thus means the key freqLB. For the network drive no key is
    // looked up and nothing is locked, though the controls are still set.
    QString suffix = QStringLiteral("DB");
    if (!mIsRestoreTab && tag == 1)
        suffix = QStringLiteral("LB");
    const bool none = !mIsRestoreTab && tag == 2;
    const auto locked = [&](const char *key) { return !none && locks.isLocked(QLatin1String(key) + suffix); };
    const bool time = locked("nxttrftime");
    const bool frequency = locked("freq");
    const bool cutoff = locked("cutoff");
    const bool email = locked("email");
    const bool desktop = locked("desknoti");
    const bool missed = locked("misssch");

    form.startTimeLabel->setEnabled(!time);
    form.scheduleTimeField->setEnabled(!time);
    form.scheduleTimeField->setStyleSheet(time ? QStringLiteral("color: rgb(179, 201, 216);") : QString());
    // One lock covers the daily box, the day row and the immediate start, since each of them
    // decides when the job runs.
    for (QWidget *control : std::initializer_list<QWidget *>{form.daily.get(), form.dayRow.get(),
                                                            form.startImmediate.get()})
        control->setEnabled(!frequency);
    form.cutoff->setEnabled(!cutoff);
    form.cutoffTime->setEnabled(!cutoff);
    form.emailNotification->setEnabled(!email);
    // A lock disables the address and notice controls in any case. Without one they are enabled
    // just when the notification box is ticked; enabling them regardless would open fields whose
    // option is off.
    if (email || form.emailNotification->isChecked()) {
        for (QWidget *control : std::initializer_list<QWidget *>{form.emailField.get(), form.notifyAlways.get(),
                                                                form.notifyOnFailure.get(), form.notifyToolTip.get()})
            control->setEnabled(!email);
    }
    form.desktopNotification->setEnabled(!desktop);
    form.missedJob->setEnabled(!missed);
    form.timeLock->setVisible(time);
    form.frequencyLock->setVisible(frequency);
    form.cutoffLock->setVisible(cutoff);
    form.emailLock->setVisible(email);
    form.notifyLock->setVisible(desktop);
    form.missSchLock->setVisible(missed);
    refreshView();
    return true;
}

// --- Backup type, back button, guide, help ---

void SchedulerController::SelectOnlineMenuItem(int tag)
{
    // Moving the menu this way does not ask about unsaved edits. A tag outside the menu leaves the
    // choice as it is, but the form is reloaded all the same.
    QComboBox *menu = mBackupTypePopUpButton();
    if (tag >= 0 && tag < menu->count())
        menu->setCurrentIndex(tag);
    reloadForm();
}

void SchedulerController::setLocalTag()
{
    SelectOnlineMenuItem(1);
}

void SchedulerController::setNetworkDriveTag()
{
    SelectOnlineMenuItem(2);
}

void SchedulerController::hideBackButton()
{
    ensureForm();
    mForm->back->hide();
    mForm->paneTitle->hide();
    // Without the way back to the Backup tab, the editor returns to online backup, tag 0.
    SelectOnlineMenuItem(0);
}

void SchedulerController::showBackupButton()
{
    ensureForm();
    mForm->back->show();
    mForm->paneTitle->show();
    reloadForm();
}

void SchedulerController::backToLocalBackupTab()
{
    hideBackButton();
    emit displayBackupViewRequested();
}

void SchedulerController::showKindQuietly(int tag)
{
    // Index changes are blocked as well, so that no listener takes this move for a choice and
    // nothing reloads over the edits about to be saved.
    const QSignalBlocker quiet(mBackupTypePopUpButton());
    mBackupTypePopUpButton()->setCurrentIndex(tag);
}

void SchedulerController::backupSetSelection()
{
    ensureForm();
    const QStringList yesNo{text("Yes"), text("No")};
    if (isDirtyWindow()) {
        // The menu already stands at the new kind. Say tag 0 was edited and 2 is picked: on Yes
        // the menu goes back to 0, the form is saved, and the menu moves on to 2. If the save
        // fails it stays at 0 with the edits still in the form.
        const int chosen = backupTypeTag();
        if (ask(text("Do you want to save the changes?"), yesNo) == AlertAnswer::kFirstButton) {
            // The edits are those of the kind shown: saved there, then the
            // chosen kind is shown. Edits that could not be saved stay.
            showKindQuietly(mShownTag);
            if (!saveChanges())
                return;
            showKindQuietly(chosen);
        } else {
            // After No the edits are dropped: the reload further down fills the form from the
            // stored jobs again.
            mStartImmediateJobButtonchanged = false;
        }
        setIsDirtyWindow(false);
    }
    if (User::sharedUser()->mAccountPlanType() == QLatin1String("MobileOnly") && backupTypeTag() == 0) {
        // Online backup is not available on this plan, so the menu moves to local backup whichever
        // button is pressed. The first button also asks for the upgrade.
        if (ask(text("Your current plan allows data backup only from mobiles. Upgrade your account to backup "
                     "unlimited computers and devices."),
                {text("Upgrade"), text("Close")})
            == AlertAnswer::kFirstButton)
            emit upgradeRequested();
        mBackupTypePopUpButton()->setCurrentIndex(1);
        return;
    }
    reloadForm();
    const QList<QCheckBox *> &days = mForm->days;
    // Days that are all on or all off keep the daily title, and a mixture such as three of seven
    // gets the week-day one. The first box is read inside the test, so an empty list is never
    // asked for its first element.
    const bool same = std::all_of(days.cbegin(), days.cend(),
                                  [&days](const QCheckBox *cell) { return cell->isChecked() == days.first()->isChecked(); });
    mForm->daily->setText(text(same ? kDailyTitle : kWeekDaysTitle));
    emit searchPlaceholderRequested(QStringLiteral("Search your account"));
}

void SchedulerController::displaySchedulerGuide(bool show)
{
    ensureForm();
    Form &form = *mForm;
    // The guide appears once for each controller. A second call to show it hides it instead, the
    // same as a call with false.
    if (mGuideCalledOnce || !show) {
        hideSchedulerGuide();
        return;
    }
    const auto image = [](QLabel *label, const QString &name) {
        label->setObjectName(name);
        label->setText(name);
        label->show();
    };
    // The restore guide has two pictures and no cut-off one, because the restore form hides the
    // cut-off controls.
    if (mIsRestoreTab) {
        image(form.guideStart.get(), QStringLiteral("ove_schedResto_vh05.png"));
        image(form.guideDays.get(), QStringLiteral("ove_schedResto_vh06.png"));
    } else {
        image(form.guideStart.get(), QStringLiteral("ove_sched_vh01.png"));
        image(form.guideDays.get(), QStringLiteral("ove_sched_vh02.png"));
        image(form.guideCutoff.get(), QStringLiteral("ove_sched_vh03.png"));
    }
    mGuideCalledOnce = true;
    // The session's delay is not tied to this controller's life, so the pointer is checked before
    // use. The plain timer below needs no such care, since Qt drops it together with its context
    // object.
    const QPointer<SchedulerController> guarded(this);
    const auto hide = [guarded] {
        if (guarded)
            guarded->hideSchedulerGuide();
    };
    if (Session *current = session())
        current->afterDelay(kGuideMs, hide);
    else
        QTimer::singleShot(kGuideMs, this, hide);
}

void SchedulerController::hideSchedulerGuide()
{
    ensureForm();
    for (QLabel *image : mForm->guide())
        image->hide();
}

void SchedulerController::onlineHelp()
{
    if (Session *current = session())
        current->openPage(webSitePage(QStringLiteral("/help/Mac/scheduler.htm")));
}

// --- Edits ---

std::optional<OrvaneScheduleItem> SchedulerController::runningJobOfForm()
{
    // Gives the running job that an edit on this form would disturb. It must not be marked as
    // modified and must be of the tab's schedule type. A backup job must also match the chosen
    // kind; a restore job counts whatever its backup type is.
    const std::optional<OrvaneScheduleItem> running = getRunningScheduleOfCurrentUser();
    if (!running || running->modified() != 0 || running->scheduleType != (mIsRestoreTab ? 1 : 0))
        return std::nullopt;
    if (running->backupType == backupTypeTag() || (running->scheduleType == 1 && mIsRestoreTab))
        return running;
    return std::nullopt;
}

void SchedulerController::stopRunning(const OrvaneScheduleItem &running)
{
    // The edit handlers call this last, after removing or updating jobs, so the state is written
    // with the edit in place before the running job is told to stop.
    writeSchedulerState();
    stopScheduleOperation(running);
}

void SchedulerController::enableTimeWhenUnlocked()
{
    // Uses the form without making it, so the caller must have called ensureForm first.
    if (!locksFileExists())
        mForm->scheduleTimeField->setEnabled(true);
}

void SchedulerController::getSelectedDays()
{
    ensureForm();
    Form &form = *mForm;
    setIsDirtyWindow(true);
    const qsizetype days = std::count_if(form.days.cbegin(), form.days.cend(),
                                         [](const QCheckBox *cell) { return cell->isChecked(); });
    // Shared by the paths with and without a running job. No day left means setDailyJobTitle
    // removes the owner's jobs; one day or more ticks the daily box, which in turn switches off
    // the immediate start, as the two exclude each other.
    const auto applyCount = [&] {
        setDailyJobTitle(days);
        if (form.daily->isChecked())
            setQuietly(form.startImmediate, false);
        enableTimeWhenUnlocked();
        refreshView();
    };
    const std::optional<OrvaneScheduleItem> running = runningJobOfForm();
    // A running job of frequency 0, 2 or 5 needs the user's consent. After Yes the old job is
    // removed, the new days are recorded, and the running operation is stopped last.
    if (running && (running->frequency == 0 || running->frequency == 2 || running->frequency == 5)) {
        if (ask(text(kConfirmEdit), {text("Yes"), text("No")}) != AlertAnswer::kFirstButton) {
            reloadForm();
            return;
        }
        if (!running->username.isNull())
            removeSchduleJobsForUser(running->username, running->scheduleType);
        applyCount();
        if (days > 0) {
            updateSchedulerDetails();
            displayNextSchedule(QVariant());
        } else {
            removeSchduleJobsForUser(running->username, running->scheduleType);
        }
        stopRunning(*running);
        return;
    }
    applyCount();
    if (days > 0) {
        updateSchedulerDetails();
        return;
    }
    // With no day ticked there is nothing to schedule. The running job's own name and type are
    // preferred for the removal; otherwise the owner key is made from the user name and the
    // console user.
    const std::optional<OrvaneScheduleItem> any = getRunningScheduleOfCurrentUser();
    if (any && !any->username.isNull())
        removeSchduleJobsForUser(any->username, any->scheduleType);
    else
        removeSchduleJobsForUser(ScheduleArchive::ownerKey(User::sharedUser()->UserName(), consoleUser()));
}

void SchedulerController::setDailyJob()
{
    ensureForm();
    Form &form = *mForm;
    setIsDirtyWindow(true);
    const bool on = form.daily->isChecked();
    const QStringList yesNo{text("Yes"), text("No")};
    std::optional<OrvaneScheduleItem> running = runningJobOfForm();
    if (on && running) {
        // The running job is read again, and the question comes just when its status is 1. With
        // another status the edit goes on below as if nothing were running.
        const std::optional<OrvaneScheduleItem> still = getRunningScheduleOfCurrentUser();
        if (still && still->status == 1) {
            if (ask(text(kConfirmEdit), yesNo) != AlertAnswer::kFirstButton) {
                reloadForm();
                return;
            }
            if (!running->username.isNull())
                removeSchduleJobsForUser(running->username, running->scheduleType);
            form.daily->setText(text(kDailyTitle));
            resetAllDays(true);
            enableTimeWhenUnlocked();
            setQuietly(form.startImmediate, false);
            refreshView();
            updateSchedulerDetails();
            displayNextSchedule(QVariant());
            stopRunning(*running);
            return;
        }
    }
    if (!on && running) {
        if (ask(text(kStopAndDelete), yesNo) != AlertAnswer::kFirstButton) {
            reloadForm();
            return;
        }
        form.daily->setText(text(kDailyTitle));
        resetAllDays(false);
        enableTimeWhenUnlocked();
        // With the immediate start off, no schedule remains, so the job is removed and stopped
        // here. With it on, the code falls through and the immediate job is recorded by
        // updateSchedulerDetails at the end.
        if (!form.startImmediate->isChecked()) {
            removeSchduleJobsForUser(running->username, running->scheduleType);
            stopRunning(*running);
            return;
        }
    }
    form.daily->setText(text(kDailyTitle));
    // The day boxes follow the daily box as a whole: ticking it ticks them all, and unticking it
    // clears even a partial choice.
    resetAllDays(on);
    enableTimeWhenUnlocked();
    if (form.daily->isChecked())
        setQuietly(form.startImmediate, false);
    // Neither an immediate start nor a daily schedule is left, so the jobs are removed and the
    // method returns before updateSchedulerDetails could record one.
    if (!form.startImmediate->isChecked() && !form.daily->isChecked()) {
        const std::optional<OrvaneScheduleItem> any = getRunningScheduleOfCurrentUser();
        if (any)
            removeSchduleJobsForUser(any->username, any->scheduleType);
        else
            removeSchduleJobsForUser(currentOwnerKey());
        return;
    }
    refreshView();
    updateSchedulerDetails();
}

void SchedulerController::editSchedule()
{
    ensureForm();
    setIsDirtyWindow(true);
    const std::optional<OrvaneScheduleItem> running = runningJobOfForm();
    // Frequencies 2 and 5 run at a set time, so moving it interrupts the running job and needs
    // consent. An immediate job, frequency 0, does not ask: the reload further down puts the time
    // back.
    if (running && (running->frequency == 2 || running->frequency == 5)) {
        if (ask(text(kConfirmEdit), {text("Yes"), text("No")}) != AlertAnswer::kFirstButton) {
            reloadForm();
            return;
        }
        if (!running->username.isNull())
            removeSchduleJobsForUser(running->username, running->scheduleType);
        updateSchedulerDetails();
        displayNextSchedule(QVariant());
        refreshView();
        stopRunning(*running);
        return;
    }
    const std::optional<OrvaneScheduleItem> any = getRunningScheduleOfCurrentUser();
    if (any && any->backupType == backupTypeTag() && any->frequency == 0) {
        // An immediate job keeps its start.
        reloadForm();
        refreshView();
        return;
    }
    // Reached when no running job stands in the way: the new time goes straight into the job
    // details, while the window stays marked as changed until it is saved.
    updateSchedulerDetails();
    refreshView();
}

void SchedulerController::enableCutoffTime()
{
    ensureForm();
    Form &form = *mForm;
    setIsDirtyWindow(true);
    if (form.cutoff->isChecked()) {
        form.cutoffTime->setEnabled(true);
        // The locale is fixed to US English, so AM and PM do not vary with the system language.
        // Half past five in the afternoon reads "17:30:00" with the 24-hour setting and "05:30:00
        // PM" without it.
        const QTime time = form.cutoffTime->time();
        const QString shown = HCUtility::is24HourTimeFormatEnabled()
                                  ? QLocale(QStringLiteral("en_US")).toString(time, QStringLiteral("HH:mm:ss"))
                                  : QLocale(QStringLiteral("en_US")).toString(time, QStringLiteral("hh:mm:ss AP"));
        const QString message = text("You have set '%1' as the cut-off time for the scheduled backup operation. This "
                                     "may terminate the scheduled job before it completes.\n\n")
                                    .arg(shown);
        // Cancel unticks the box quietly; a plain change would emit toggled and run this method a
        // second time.
        if (ask(message, {text("OK"), text("Cancel")}) == AlertAnswer::kFirstButton)
            form.cutoffTime->setEnabled(true);
        else
            setQuietly(form.cutoff, false);
    }
    refreshView();
}

void SchedulerController::editCutOffTime()
{
    ensureForm();
    // A time changed while the cut-off is off is not counted as an edit, because setCutOffUI shows
    // 5 AM in that state anyway.
    if (mForm->cutoff->isChecked())
        setIsDirtyWindow(true);
}

void SchedulerController::sendEmailNotificationButtonStateToggle()
{
    ensureForm();
    Form &form = *mForm;
    setIsDirtyWindow(true);
    const bool on = form.emailNotification->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{form.notifyAlways.get(), form.notifyOnFailure.get(),
                                                            form.notifyToolTip.get(), form.emailField.get()})
        control->setEnabled(on);
    // A disabled field can't take the focus, so this follows the loop that enables it. The tooltip
    // is set afterwards because it also depends on the box.
    if (on)
        form.emailField->setFocus();
    setNotifyMeToolTit();
}

void SchedulerController::notifyMeAction()
{
    setIsDirtyWindow(true);
}

void SchedulerController::editNotifyMeOnDesktop()
{
    // sendRegisterAlerts reads this mark and the one for missed jobs, and reports an option just
    // when the user has touched it.
    mNotifyMeChanged = true;
    setIsDirtyWindow(true);
}

void SchedulerController::editStartMissedScheduleJob()
{
    mStartMissedJobChanged = true;
    setIsDirtyWindow(true);
}

void SchedulerController::emailEditingBegan()
{
    // What the field showed before the user's first change.
    mEmailEditing = true;
    mUserEmailStr = mEmailShown;
}

void SchedulerController::emailTextChanged()
{
    ensureForm();
    stopSchduleJobDisplayTimer();
    startSchduleJobDisplayTimer();
    // Text typed back to what it was does not mark the window as changed, but a mark made by an
    // earlier keystroke stays.
    if (mForm->emailField->text() != mUserEmailStr)
        setIsDirtyWindow(true);
}

// --- Save ---

QString SchedulerController::removeStartSpaceFrom(const QString &value)
{
    // Spaces and tabs are removed at the front alone, which allows a list with a blank after each
    // comma. A blank at the end remains and makes the address invalid.
    qsizetype start = 0;
    while (start < value.size() && (value.at(start) == QLatin1Char(' ') || value.at(start) == QLatin1Char('\t')))
        ++start;
    return value.mid(start);
}

bool SchedulerController::isValidEmail(const QString &address)
{
    // The anchors make the whole text match, so neither a second address nor a line break at the
    // end gets through. The last part needs 2 to 64 letters or digits, and case does not matter.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z0-9]{2,64}\\z"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(address).hasMatch();
}

bool SchedulerController::shouldValidEmail()
{
    ensureForm();
    QLineEdit *field = mForm->emailField.get();
    // text() returns a copy, so the replacement must be put back by showEmails, which does it
    // without starting an edit. This happens even when the notification is off, so the list saved
    // later is separated by commas.
    const QString addresses = field->text().replace(QLatin1Char(';'), QLatin1Char(','));
    showEmails(addresses);
    if (!mForm->emailNotification->isChecked())
        return true;
    // Each part must be valid by itself. A comma at the end, or an empty field, gives an empty
    // part and the list is refused.
    const QStringList parts = addresses.split(QLatin1Char(','));
    const bool valid = std::all_of(parts.cbegin(), parts.cend(),
                                   [](const QString &part) { return isValidEmail(removeStartSpaceFrom(part)); });
    if (valid)
        return true;
    // Without a session the addresses are refused just the same, but no message appears.
    if (Session *current = session())
        current->askUserWithTitle(text("Please enter valid email address"),
                                  HCLocalizedString(QStringLiteral("ApplicationName")), {text("OK")});
    return false;
}

bool SchedulerController::saveChanges()
{
    ensureForm();
    Form &form = *mForm;
    // Save stays disabled until dismissSaveChanges runs a second after success, which keeps a
    // double click from saving twice. Every early return below must therefore enable it again.
    form.save->setEnabled(false);
    // Refused addresses keep the form's edits for the user to mend.
    if (!shouldValidEmail()) {
        form.save->setEnabled(true);
        return false;
    }
    setIsDirtyWindow(false);
    mStartImmediateJobButtonchanged = false;

    const int tag = backupTypeTag();
    const QString console = consoleUser();
    const bool email = form.emailNotification->isChecked();
    // checkedId is -1 when no cell is chosen; that is stored as 0, the first cell.
    const qint64 notify = qMax(0, form.notifyMe->checkedId());
    const QString addresses = form.emailField->text();
    const bool desktop = form.desktopNotification->isChecked();
    const bool missed = form.missedJob->isChecked();
    // Online backup and restore jobs are filed under the current owner key. Local and
    // network-drive jobs use a key made from the user name and the console user, and with the
    // wrong key the loop below would find no job to update.
    QString owner = currentOwnerKey();
    if (!mIsRestoreTab && (tag == 1 || tag == 2))
        owner = ScheduleArchive::ownerKey(User::sharedUser()->UserName(), console);
    for (const ScheduleEntry &entry : std::as_const(mAllConfiguredSchedules)) {
        const ScheduleItemPtr &item = entry.item;
        if (!item || item->username != owner)
            continue;
        // On the restore tab the schedule type alone decides; a backup job must match the chosen
        // kind too. Just the first match is updated, and because the list holds shared pointers,
        // the change is in mAllConfiguredSchedules when it is saved.
        const bool ofForm = mIsRestoreTab ? item->scheduleType == 1 : item->scheduleType == 0 && item->backupType == tag;
        if (!ofForm)
            continue;
        item->sendEmailNotification = email;
        item->notifyMe = notify;
        item->emailids = addresses;
        // The monitor runs the job as the archive says: the notices chosen
        // on the form go with it, as they go to the notification details.
        item->displayDesktopNotification = desktop;
        item->notifyOnFailure = desktop;
        item->shouldStartMissedScheduleBackup = missed;
        break;
    }
    QString error;
    bool saved = false;
    {
        // The alert below says why: the shared folder's notice would repeat it.
        const platform::SharedFiles::FailureToldByWriter told;
        saved = saveSchedulerDetails(&error);
    }
    if (!saved) {
        // Nothing the monitor would run changed: the edits stay for another try.
        setIsDirtyWindow(true);
        form.save->setEnabled(true);
        ask(text("Your scheduled jobs could not be saved.") + QStringLiteral("\n\n") + error, {text("OK")});
        return false;
    }
    // The alerts go out after a successful save, so the daemon is not told of settings that were
    // never stored.
    sendRegisterAlerts();

    // The argument means hidden, so false brings the box up, and dismissSaveChanges sends true to
    // take it away.
    emit saveChangesBoxHiddenRequested(false);
    const QPointer<SchedulerController> guarded(this);
    const auto dismiss = [guarded] {
        if (guarded)
            guarded->dismissSaveChanges();
    };
    if (Session *current = session())
        current->afterDelay(kSavedBoxMs, dismiss);
    else
        QTimer::singleShot(kSavedBoxMs, this, dismiss);
    return true;
}

void SchedulerController::sendRegisterAlerts()
{
    Session *current = session();
    User *user = User::sharedUser();
    // Alerts are registered for sub-accounts and super accounts; for others, or without a session,
    // nothing is sent.
    if (!current || (!user->mIsSubAccount() && !current->state().flags.isSuperAccount))
        return;
    const auto entry = [](const char *alert, bool raise) {
        return QVariantMap{{QStringLiteral("AlertString"), QString::fromLatin1(alert)},
                           {QStringLiteral("AlertOperation"), raise}};
    };
    QVariantList alerts;
    const bool online = !mIsRestoreTab && backupTypeTag() == 0;
    // The alert's text says the option is not selected, so an unticked box raises it and a ticked
    // one withdraws it. Unticking desktop notification sends AlertOperation true, ticking it again
    // sends false. Just the online backup form reports these two.
    if (mNotifyMeChanged && online)
        alerts.append(entry("Show desktop notification option is not selected",
                            !mForm->desktopNotification->isChecked()));
    if (mStartMissedJobChanged && online)
        alerts.append(entry("Start the missed backup when computer is turned on option is not selected",
                            !mForm->missedJob->isChecked()));
    const bool hasJob = !orvaneSchedulerDetailsForCurrentUser().isEmpty();
    const char *const noJobs = "There are no scheduled jobs";
    const QString statusPath = SessionValues::keyPath(QStringLiteral("lastOperationStatus"));
    // Without a status file it is unknown what has been raised, so the alert is sent whenever
    // there are no jobs and is never withdrawn.
    if (!QFileInfo::exists(statusPath)) {
        if (!hasJob)
            alerts.append(entry(noJobs, true));
    } else {
        const QVariantMap status = platform::PropertyList::readDictionary(statusPath);
        if (status.contains(QStringLiteral("AlertsArray"))) {
            // Just a difference is reported. With code 203 in the list and a job present the alert
            // is withdrawn; without the code and without a job it is raised. When both agree, or
            // the file has no AlertsArray, nothing is added.
            bool raised = false;
            for (const QVariant &code : status.value(QStringLiteral("AlertsArray")).toList())
                raised = raised || code.toInt() == kNoScheduledJobsAlert;
            if (raised && hasJob)
                alerts.append(entry(noJobs, false));
            else if (!raised && !hasJob)
                alerts.append(entry(noJobs, true));
        }
    }
    if (alerts.isEmpty())
        return;
    current->daemon().sendDataTag(
        {{QStringLiteral("type"), QStringLiteral("RegisterAlerts")},
         {QStringLiteral("data"), QVariantMap{{QStringLiteral("ProfileName"), consoleUser()},
                                              {QStringLiteral("UserName"), user->UserName()},
                                              {QStringLiteral("Data"), alerts}}}},
        DaemonClient::kLoginTag);
}

void SchedulerController::dismissSaveChanges()
{
    ensureForm();
    // Ends the wait that saveChanges began when it disabled the button.
    mForm->save->setEnabled(true);
    emit saveChangesBoxHiddenRequested(true);
}

void SchedulerController::viewManageScheduleJobs()
{
    MonitorLogsRequest::askMonitor({QStringLiteral("ManageScheduledJobsNotification"),
                                    QStringLiteral("viewManageScheduleJobs"),
                                    QByteArrayLiteral("viewManageScheduleJobs"), QStringLiteral("Manage scheduled jobs")},
                                   [this] { emit launchMonitorRequested(); });
}

void SchedulerController::setNetworkDriveScheduleDuringOverInstallation()
{
    const QList<ScheduleItemPtr> owned = orvaneSchedulerDetailsForCurrentUser();
    // One network-drive job is enough to show that the user's schedules were carried over, so a
    // later call stops here and makes no second set of copies.
    if (std::any_of(owned.cbegin(), owned.cend(), [](const ScheduleItemPtr &item) { return item->backupType == 2; }))
        return;
    const QString userName = User::sharedUser()->UserName();
    if (!userName.isEmpty()) {
        // The network drive starts with the mail settings of online backup. Without stored details
        // the map is empty, so the copied entries become 0 or empty text. The missed-job setting
        // is switched on whatever it was, and as that key has no ending, this affects the other
        // kinds too.
        QVariantMap details = notificationDetails().value_or(QVariantMap());
        details.insert(QStringLiteral("emailEnableStateOfNetworkDrive"),
                       details.value(QStringLiteral("emailEnableState")).toInt());
        details.insert(QStringLiteral("emailIDsOfNetworkDrive"), details.value(QStringLiteral("emailIDs")).toString());
        details.insert(QStringLiteral("notifyMeOfNetworkDrive"), details.value(QStringLiteral("notifyMe")).toInt());
        details.insert(QStringLiteral("desktopNotfnState"), details.value(QStringLiteral("desktopNotfnState")).toInt());
        details.insert(QStringLiteral("startMissedJobState"), 1);
        SessionValues::writeDictionary(SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), userName),
                                       details);
        if (!mIsRestoreTab) {
            QVariantMap cutoff = cutoffDetails().value_or(QVariantMap());
            // Written under the NetworkDrive prefix that setCutOffUI reads for tag 2. isOn turns
            // the stored form into a boolean, which that method then accepts as 1.
            cutoff.insert(QStringLiteral("NetworkDriveEnableCutoffTimeKey"),
                          isOn(cutoff.value(QStringLiteral("EnableCutoffTimeKey"))));
            cutoff.insert(QStringLiteral("NetworkDriveCutoffTimeKey"), cutoff.value(QStringLiteral("CutoffTimeKey")));
            SessionValues::writeDictionary(
                SessionValues::keyPath(QStringLiteral("NotificationDetailsRootFilePath"), userName), cutoff);
        }
    }
    for (const ScheduleItemPtr &item : owned) {
        if (item->backupType != 0)
            continue;
        // The copy is needed because the list holds shared pointers: changing the type on the item
        // itself would turn the online job into a network-drive one. The loop runs over a list of
        // its own, so appending to mAllConfiguredSchedules does not disturb it.
        auto twin = std::make_shared<OrvaneScheduleItem>(item->copy());
        twin->backupType = 2;
        twin->selectedDaysForSchedule = item->selectedDaysForSchedule;
        twin->processReferenceFile = SessionValues::applicationFile(ApplicationFile::networkDriveBackupSetPath);
        mAllConfiguredSchedules.append({twin, QVariant()});
    }
    // Replaced whole: a failed write leaves the jobs as they were.
    if (!ScheduleArchive::write(SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile), elementsToWrite()))
        SessionValues::trace(QStringLiteral("The network-drive scheduled jobs were not saved"));
}
