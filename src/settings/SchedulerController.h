#pragma once

#include "settings/OrvaneScheduleItem.h"
#include "ui/OVViewController.h"

#include <QComboBox>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class User;

// The scheduler: every scheduled job of every account and console user of
// this computer in one archive, which the monitor reads and runs; the next
// run of a job, the next-job display of the tab list, the questions about
// running jobs and their stop. The schedule editor's form controls belong
// to it too.
class SchedulerController : public OVViewController {
    Q_OBJECT
public:
    using ScheduleItemPtr = std::shared_ptr<OrvaneScheduleItem>;
    // One element of the archive: a job, or an element that is none, kept
    // as it came so that it is written back unchanged.
    struct ScheduleEntry {
        ScheduleItemPtr item;
        QVariant element;
    };

    explicit SchedulerController(QObject *parent = nullptr);
    ~SchedulerController() override;

    // The time every rule here takes as now; tests set their own.
    void setClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }
    QDateTime now() const { return mClock ? mClock() : QDateTime::currentDateTime(); }

    // --- Sign-in and account set-up ---
    // Every control of the form enabled, every lock icon hidden: the locks
    // are applied again after the sign-in.
    virtual void resetUI();
    // At an account's first sign-in: a daily job at a recommended evening
    // time, unless the current owner has jobs already.
    virtual void createDefaultSchedule();
    // After every sign-in: the form gets the owner's jobs, the display
    // timer starts and the outside request to reload the form is observed.
    virtual void onLoginSuccessForUser(User *user);
    // After an installation over an older version: the online jobs get a
    // network-drive twin, once.
    virtual void setNetworkDriveScheduleDuringOverInstallation();
    // Which backup-type menu the account has.
    virtual void loadBackupType();
    virtual void setMSchedulerGuideCalledOnce(bool shown) { mGuideCalledOnce = shown; }
    bool mSchedulerGuideCalledOnce() const { return mGuideCalledOnce; }

    // --- The account name and owner key of the signed-in account ---
    static QString accountName();
    static QString currentOwnerKey();

    // --- Archive and stores ---
    // The archive's elements as jobs; nothing when missing or unreadable.
    std::optional<QList<ScheduleEntry>> orvaneSchedulerDetailsForAllUsers() const;
    // Replaces allConfiguredSchedules with the archive's content.
    void reloadAllConfiguredSchedules();
    const QList<ScheduleEntry> &allConfiguredSchedules() const { return mAllConfiguredSchedules; }
    // The jobs of an owner key or bare account name for this console user,
    // after a reload; the very objects allConfiguredSchedules holds.
    QList<ScheduleItemPtr> orvaneSchedulerDetailsForUser(const QString &owner);
    QList<ScheduleItemPtr> orvaneSchedulerDetailsForCurrentUser();
    // Notification details, cut-off file, archive, then the daemon. Whether
    // the archive was written, and why not.
    bool saveSchedulerDetails(QString *error = nullptr);
    void createNewScheduleFromUI();
    void updateSchedulerDetails();
    QDateTime recommendedCalendarDateForSchedule() const;
    virtual void writeNotificationDetails();
    void writeNotificationDetailsForRsyncUser();
    std::optional<QVariantMap> notificationDetails() const;
    void saveCutoffDetails();
    std::optional<QVariantMap> cutoffDetails() const;
    void updateSchedulerDetailsInBrowser(const QString &kind);

    // --- Next run and the next-job display ---
    QDateTime nextTransferDate(const OrvaneScheduleItem &item) const;
    QDateTime nextScheduleDateForSelectedDays(const OrvaneScheduleItem *item) const;
    std::optional<OrvaneScheduleItem> getNextScheduleForUser(const QString &owner) const;
    // Refreshes the tab list's next-job texts and the controls that follow
    // a running scheduled job.
    virtual void displayNextSchedule(const QVariant &sender = QVariant());
    void startSchduleJobDisplayTimer();
    void stopSchduleJobDisplayTimer();
    // Stops the timer that refreshes the display of scheduled jobs.
    virtual void stopSchduleTimer() { stopSchduleJobDisplayTimer(); }
    bool isDisplayTimerRunning() const;
    // The timer's tick: a refresh, or, while a question of this controller
    // is open, a refresh owed for when it is answered.
    void displayNextScheduleTimerFired();
    int ticksWhileAsking() const { return mTicksWhileAsking; }

    // --- Running jobs ---
    virtual bool isScheduleBackupInProgress() const;
    std::optional<OrvaneScheduleItem> getRunningSchedule() const;
    virtual std::optional<OrvaneScheduleItem> getRunningScheduleOfCurrentUser();
    bool isScheduleBackupInProgressForUser(const QString &account);
    // Whether a job of the account, for any console user, runs a backup
    // (not a restore).
    virtual bool isScheduleBackupInProgressForUserIrrespectiveOfProfile(const QString &account) const;
    int runningScheduleBackupType() const;
    // Whether the first running job is a restore.
    virtual bool scheduleOperationType() const;

    // --- Control ---
    void stopScheduleOperation(const OrvaneScheduleItem &item);
    void removeSchduleJobsForUser(const QString &owner, int scheduleType);
    void removeSchduleJobsForUser(const QString &owner);
    // Removes and stops every job of the account for this console user and
    // saves the archive. Whether the archive was written.
    bool removeAllScheduleJobsOfUser(const QString &account);
    // The start-immediately check box's action.
    void ImmidiatelyRunSchedule(QAbstractButton *sender);
    void UpdateSchedulerTab(const QVariantMap &notification = QVariantMap());

    // --- The form (laid out by the editor) ---
    QDateTimeEdit *scheduleTimeField();
    QCheckBox *desktopNotificationButton();
    QCheckBox *enableEmailIDNotificationForScheduleJobPreferenceButton();
    QButtonGroup *notifyMe();
    QLineEdit *mUserEmailField();
    QCheckBox *shouldStartMissedScheduleBackupButton();
    QCheckBox *dailyScheduleJobButton();
    QCheckBox *startImmediateJobButton();
    // The day cells, tags 0 Sunday to 6 Saturday.
    QList<QCheckBox *> mDayMatrix();
    QStringList getDaysFromUI();
    QCheckBox *enableCutoffForScheduleJobPreferenceButton();
    QDateTimeEdit *cutoffTime();
    // The schedule form's backup-type menu: online, local, network drive.
    virtual QComboBox *mBackupTypePopUpButton();
    // The tag of the item selected in mBackupTypePopUpButton (0 online backup).
    virtual int backupTypeTag() const;
    // The title of the kind the form shows, whose edits a save stores.
    QString mBackupTypePopUpButtonTitle() const;
    // The titles of the backup types by tag.
    static QStringList backupTypeTitles();

    // The editor's operations this controller calls; the editor fills them.
    // Each tells formOperation what it was asked.
    virtual void setSchedulerUI(const QList<ScheduleItemPtr> &items);
    virtual void setRestoreScheduleerUI();
    virtual void refreshView();
    virtual void resetAllDays(bool selected);
    virtual void setSchedulerUIOnSelectionChange();
    // Applies the administrator locks to the form; whether they apply.
    virtual bool lockSchedulerDetails();

    // --- Editor state ---
    virtual bool isDirtyWindow() const { return mIsDirtyWindow; }
    virtual void setIsDirtyWindow(bool dirty) { mIsDirtyWindow = dirty; }
    bool startImmediateJobButtonchanged() const { return mStartImmediateJobButtonchanged; }
    virtual void setStartImmediateJobButtonchanged(bool changed) { mStartImmediateJobButtonchanged = changed; }
    bool isRestoreTab() const { return mIsRestoreTab; }
    virtual void setIsRestoreTab(bool restore) { mIsRestoreTab = restore; }

    // --- The editor ---
    // The Save button's action: checks the addresses, writes the jobs and
    // files, tells the daemon and shows the saved-changes box for a second.
    // Whether the jobs were written; a save that wrote nothing says why
    // and keeps the form's edits.
    virtual bool saveChanges();
    virtual void hideBackButton();
    virtual void showBackupButton();
    // Selects the local backup type (tag 1).
    void setLocalTag();
    // Selects the network-drive backup type (tag 2).
    virtual void setNetworkDriveTag();
    virtual void displaySchedulerGuide(bool show);
    void hideSchedulerGuide();
    // The help page of the scheduler; the main window's help button while it is in front.
    virtual void onlineHelp();
    // Selects the backup-type item with the tag (0 online).
    virtual void SelectOnlineMenuItem(int tag);
    virtual void setIsScheduleRestore(bool restore) { mIsScheduleRestore = restore; }
    bool isScheduleRestore() const { return mIsScheduleRestore; }
    void backToLocalBackupTab();
    // The backup-type menu's action.
    void backupSetSelection();
    void setCutOffUI();
    void setDaysUI(const OrvaneScheduleItem &item);
    void setDailyJobTitle(qsizetype days);
    void resetSchedulerUI();
    void setNotifyMeToolTit();
    // The lock icons but the start time's: white on dark backgrounds. The
    // pane itself always asks for the light look.
    void setLockButtonsImageForDarkMode(bool dark);
    void viewWillAppear();
    void themeChanged() override;
    // The addresses of the e-mail field, checked when e-mail notices are on.
    bool shouldValidEmail();
    static bool isValidEmail(const QString &address);
    static QString removeStartSpaceFrom(const QString &text);
    void dismissSaveChanges();
    // The monitor's list of scheduled jobs.
    void viewManageScheduleJobs();
    // --- The form's edit actions ---
    void sendEmailNotificationButtonStateToggle();
    void notifyMeAction();
    void editNotifyMeOnDesktop();
    void editStartMissedScheduleJob();
    void editCutOffTime();
    void enableCutoffTime();
    void getSelectedDays();
    void setDailyJob();
    void editSchedule();
    void emailEditingBegan();
    void emailTextChanged();
    bool notifyMeChanged() const { return mNotifyMeChanged; }
    bool startMissedJobChanged() const { return mStartMissedJobChanged; }
    // The form's other controls, by their names.
    QLabel *timeLock();
    QLabel *frequencyLock();
    QLabel *cutoffLock();
    QLabel *emailLock();
    QLabel *notifyLock();
    QLabel *missSchLock();
    QLabel *mStartTimeLabel();
    QLabel *mScheduleTypeTextField();
    QLabel *mBackupTypeLabel();
    QPushButton *notifyToolTipBtn();
    QPushButton *cutoffTimeHelperBtn();
    QPushButton *SaveChangesButton();
    QPushButton *manageSchJobs();
    QPushButton *mBackToLocalBackupButton();
    QList<QLabel *> guideImages();
    // Shown instead of mBackupTypePopUpButton to legacy and private-cloud accounts.
    QComboBox *mLocalBackupTypePopUpButton();

signals:
    // The tab list's scheduler texts and header button.
    void setNextScheduleStringRequested(const QString &text);
    void setSchedulerMiniHeadingStringRequested(const QString &heading, bool hasItem, const QString &itemUserName);
    void displayTabHeaderButtonsRequested(bool shown);
    // The backup views' location controls.
    void backupLocationButtonEnabledRequested(bool enabled);
    void volumesPopUpButtonEnabledRequested(bool enabled);
    // The stop of a running scheduled job, asked of the view that owns its
    // kind (by the job's backupType): its stopProcess and its
    // sendScheduleStopForUser with the job's account.
    void stopProcessRequested(int backupType);
    void sendScheduleStopForUserRequested(int backupType, const QString &userName);
    void launchMonitorRequested();
    // An operation of the editor was asked for (its name).
    void formOperation(const QString &name);
    // The tab list shows the scheduler for the restore job.
    void showSchedulerScreenRequested();
    // The tab list's box that confirms saved changes.
    void saveChangesBoxHiddenRequested(bool hidden);
    // The online backup tab comes to the front.
    void displayBackupViewRequested();
    // The plan-upgrade page.
    void upgradeRequested();
    // The tab list's search field placeholder (English text, remembered).
    void searchPlaceholderRequested(const QString &text);

protected:
    QWidget *loadView() override;

private:
    void ensureForm();
    void makeForm(QWidget *view);
    void makeBackupTypeMenus(QWidget *view);
    // The form shows the addresses; no edit of the user's.
    void showEmails(const QString &addresses);
    // Shows the kind of the tag in the pop-up; no choice of the user's.
    void showKindQuietly(int tag);
    // The running job when it concerns the form's kind.
    std::optional<OrvaneScheduleItem> runningJobOfForm();
    // Writes "3" to the state file, then stops the job.
    void stopRunning(const OrvaneScheduleItem &running);
    void enableTimeWhenUnlocked();
    bool locksFileExists() const;
    // The locks of lockSchedulerDetails, for the form's own reloads.
    bool applyLocks();
    void sendRegisterAlerts();
    // The form loads the stored jobs again.
    void reloadForm() { setSchedulerUI(orvaneSchedulerDetailsForCurrentUser()); }
    bool isBackupForm() const { return !mIsRestoreTab; }
    // A question through the session; timer ticks wait for its answer.
    qint64 ask(const QString &message, const QStringList &buttons);
    void displayWhenIdle(const std::optional<OrvaneScheduleItem> &running);
    void displayWhileRunning(const OrvaneScheduleItem &running);
    void setBackupLocationControls(const std::optional<OrvaneScheduleItem> &next);
    void writeSchedulerState();
    QString schedulerStatus() const;
    void removeFromAll(const ScheduleItemPtr &item);
    QVariantList elementsToWrite() const;
    // The form's time of day today.
    QDateTime formTimeToday() const;
    void applyFormFlags(OrvaneScheduleItem &item) const;
    // A job of the signed-in account for this console user, with its
    // account's server, password and the form's nothing yet.
    ScheduleItemPtr newItemOfCurrentUser() const;

    std::function<QDateTime()> mClock;
    QList<ScheduleEntry> mAllConfiguredSchedules;
    QPointer<QTimer> mDisplayTimer;
    bool mObservingUpdate = false;
    bool mIsDirtyWindow = false;
    bool mStartImmediateJobButtonchanged = false;
    bool mIsRestoreTab = false;
    bool mIsScheduleRestore = false;
    bool mGuideCalledOnce = false;
    bool mNotifyMeChanged = false;
    bool mStartMissedJobChanged = false;
    QString mUserEmailStr;
    // The e-mail field's text as last seen, and whether the user is editing it.
    QString mEmailShown;
    bool mEmailEditing = false;
    // The backup type the form was last filled for.
    int mShownTag = 0;
    int mQuestionsOpen = 0;
    int mTicksWhileAsking = 0;
    bool mRefreshOwed = false;

    struct Form;
    std::unique_ptr<Form> mForm;
    QPointer<QComboBox> mBackupTypes;
    QPointer<QComboBox> mLocalBackupTypes;
};
