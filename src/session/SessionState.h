#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class LocalOrvaneDBManager;
class OrvaneDBManager;
class OVWifi;

// What the signed-in session is: its flags, the account details of the
// sign-in, the running jobs, and the questions views ask about each other's
// work ("is a local backup running"). One object per application; the shell
// fills it and every view reads it through its session.
class SessionState : public QObject {
    Q_OBJECT
public:
    struct Flags {
        bool isJobInProgress = false;
        bool isBackupOrDeleteInProgress = false;
        bool mBackupOrRestoreOperationIsActive = false;
        bool mIsReIndexInProgress = false;
        bool mIsDiskEjectedWhileBackupIsInprogress = false;
        bool isLoginCompleted = false;
        bool isFirstLogin = true;
        bool isPvtKeyValidatedcalledOnce = false;
        bool isEncyptionVerificationFailed = false;
        bool isSuperAccount = false;
        bool isPerformSyncLogingCalledOnce = false;
        bool handleSyncEnable = false;
        bool isThinClient = false;
        bool isFDAControlsSupported = false;
        bool isNetworkDriveDataSeprated = false;
        bool shouldDisplayQuotaMessageOnce = true;
        bool mWifiDefault = false;
        QDateTime maxLimitForFDATimer;
        QString profileNameBeforeLockingScreen;
        QString currentSSID;
        QString wifiDestDrive;
    };

    explicit SessionState(QObject *parent = nullptr);

    Flags flags;
    // The user and account dictionaries of the sign-in reply.
    QVariantMap userDetails;
    QVariantMap accountDetails;
    // The console profile that signed in.
    QString loggedInProfileName;
    // Names of the operations running now, and their kinds by name.
    QStringList currentProcess;
    QVariantMap operationTypes;

    // A quota recalculation, an online backup or a remote delete runs.
    bool isJobInProgress() const { return flags.isJobInProgress || flags.isBackupOrDeleteInProgress; }
    bool isBackupOrDeleteInProgress() const { return flags.isBackupOrDeleteInProgress; }
    void setBackupOrDeleteInProgress(bool inProgress) { flags.isBackupOrDeleteInProgress = inProgress; }
    bool isLoginCompleted() const { return flags.isLoginCompleted; }
    bool isFDAControlsSupported() const { return flags.isFDAControlsSupported; }
    bool isThinClient() const { return flags.isThinClient; }
    QString profileNameBeforeLockingScreen() const { return flags.profileNameBeforeLockingScreen; }

    // A "www." mapped user of the sign-in.
    bool isW2Account() const;

    // The daemon's list of running jobs by account name; empty when the
    // file is missing or unreadable.
    static QVariantMap readCurrentJobs();

    // Views that run jobs answer these; a view that is not there answers no.
    using Query = std::function<bool()>;
    void setLocalBackupRunningQuery(Query query) { mLocalBackupRunning = std::move(query); }
    void setScheduledBackupRunningQuery(Query query) { mScheduledBackupRunning = std::move(query); }
    bool isLocalBackupRunning() const { return mLocalBackupRunning && mLocalBackupRunning(); }
    bool isScheduledBackupRunning() const { return mScheduledBackupRunning && mScheduledBackupRunning(); }
    // The sign-in controller answers these: whether its sign-in runs on its
    // own, and the encryption type of the account it signs in.
    using TextQuery = std::function<QString()>;
    void setAutoLoginQuery(Query query) { mAutoLogin = std::move(query); }
    void setEncryptionTypeQuery(TextQuery query) { mEncryptionType = std::move(query); }
    bool isAutoLogin() const { return mAutoLogin && mAutoLogin(); }
    QString encryptionType() const { return mEncryptionType ? mEncryptionType() : QString(); }

    // The backup tab's state the set views consult before an edit; named as
    // the backup view names it.
    void setBackupRunningQuery(Query query) { mBackupRunningQuery = std::move(query); }
    void setNetworkDriveBackupRunningQuery(Query query) { mNetworkDriveBackupRunning = std::move(query); }
    void setAnyBackupRunningQuery(Query query) { mAnyBackupRunning = std::move(query); }
    void setCDPOfDedupQuery(Query query) { mCDPOfDedup = std::move(query); }
    void setChangeButtonLockedQuery(Query query) { mChangeButtonLocked = std::move(query); }
    void setEnumNowQuery(Query query) { mEnumNow = std::move(query); }
    bool mBackupRunning() const { return mBackupRunningQuery && mBackupRunningQuery(); }
    bool isNetworkDriveBackupRunning() const { return mNetworkDriveBackupRunning && mNetworkDriveBackupRunning(); }
    bool isAnyBackupRinning() const { return mAnyBackupRunning && mAnyBackupRunning(); }
    bool isCDPOfDedup() const { return mCDPOfDedup && mCDPOfDedup(); }
    bool isChangeButtonLocked() const { return mChangeButtonLocked && mChangeButtonLocked(); }
    bool enumNow() const { return mEnumNow && mEnumNow(); }

    // Asked by the backup view; the shell answers from the main controller,
    // the sign-in view and the scheduler (a missing answer: none).
    // The sign-in view shows the account disconnected.
    void setDisconnectedQuery(Query query) { mDisconnected = std::move(query); }
    bool isDisconnected() const { return mDisconnected && mDisconnected(); }
    // A scheduled online backup of the current user runs.
    void setScheduledOnlineBackupRunningQuery(Query query) { mScheduledOnlineBackupRunning = std::move(query); }
    bool isScheduledOnlineBackupRunning() const { return mScheduledOnlineBackupRunning && mScheduledOnlineBackupRunning(); }
    // A scheduled backup of the user runs, whichever profile started it.
    void setScheduleBackupInProgressForUserQuery(std::function<bool(const QString &)> query)
    {
        mScheduleBackupInProgressForUser = std::move(query);
    }
    bool isScheduleBackupInProgressForUserIrrespectiveOfProfile(const QString &userName) const
    {
        return mScheduleBackupInProgressForUser && mScheduleBackupInProgressForUser(userName);
    }
    // The scheduler's answers on running scheduled jobs, for the restore and
    // local backup views: the backupType of the first running job (0 when
    // none runs, 3 for a restore or an odd type), and whether a job of the
    // account for this console user runs. And the views' answers the
    // scheduler's display asks: the online or local backup view, or the
    // restore view, shows a run it did not start itself (a scheduled one).
    void setRunningScheduleBackupTypeQuery(std::function<int()> query) { mRunningScheduleBackupType = std::move(query); }
    int runningScheduleBackupType() const { return mRunningScheduleBackupType ? mRunningScheduleBackupType() : 0; }
    void setScheduleBackupInProgressForAccountQuery(std::function<bool(const QString &)> query)
    {
        mScheduleBackupInProgressForAccount = std::move(query);
    }
    bool isScheduleBackupInProgressForUser(const QString &account) const
    {
        return mScheduleBackupInProgressForAccount && mScheduleBackupInProgressForAccount(account);
    }
    void setNonInteractiveBackupRunningQuery(Query query) { mNonInteractiveBackupRunning = std::move(query); }
    bool isNonInteractiveBackupRunning() const { return mNonInteractiveBackupRunning && mNonInteractiveBackupRunning(); }
    void setNonInteractiveRestoreRunningQuery(Query query) { mNonInteractiveRestoreRunning = std::move(query); }
    bool isNonInteractiveRestoreRunning() const { return mNonInteractiveRestoreRunning && mNonInteractiveRestoreRunning(); }
    // The listing database of the sign-in and the remote delete controller.
    void setDbManagerQuery(std::function<OrvaneDBManager *()> query) { mDbManager = std::move(query); }
    OrvaneDBManager *dbManager() const { return mDbManager ? mDbManager() : nullptr; }
    void setDeleteControllerQuery(std::function<QObject *()> query) { mDeleteController = std::move(query); }
    QObject *deleteController() const { return mDeleteController ? mDeleteController() : nullptr; }

    // --- Asked by the local backup view; the shell answers from the tab
    // list, the backup container and the restore view.
    // The selected row of the tab list (-1: none).
    using RowQuery = std::function<int()>;
    void setTabListSelectedRowQuery(RowQuery query) { mTabListSelectedRow = std::move(query); }
    int tabListSelectedRow() const { return mTabListSelectedRow ? mTabListSelectedRow() : -1; }
    // The backup container shows the local pane.
    void setLocalPaneOnScreenQuery(Query query) { mLocalPaneOnScreen = std::move(query); }
    bool isLocalPaneOnScreen() const { return mLocalPaneOnScreen && mLocalPaneOnScreen(); }
    // The restore view's source is the online account, not a drive (yes
    // without a restore view: there is no drive listing to refresh).
    void setRestoreSourceIsOnlineAccountQuery(Query query) { mRestoreSourceIsOnlineAccount = std::move(query); }
    bool restoreSourceIsOnlineAccount() const { return !mRestoreSourceIsOnlineAccount || mRestoreSourceIsOnlineAccount(); }
    // The main controller's Wi-Fi interface (none before start-up).
    void setWifiControllerQuery(std::function<OVWifi *()> query) { mWifiController = std::move(query); }
    OVWifi *wifiController() const { return mWifiController ? mWifiController() : nullptr; }
    // --- end of the local backup view's questions

    // --- Asked by the settings pane: the backup tab's continuous
    // protection of an account that is not deduplicated runs.
    void setCDPOfNonDedupQuery(Query query) { mCDPOfNonDedup = std::move(query); }
    bool isCDPOfNonDedup() const { return mCDPOfNonDedup && mCDPOfNonDedup(); }
    // --- end of the settings pane's questions

    // --- Asked by the restore view: the local backup view's destination
    // list ({"path": name} per drive), and the settings pane's computer name.
    void setVolumesDetailsQuery(std::function<QList<QVariantMap>()> query) { mVolumesDetails = std::move(query); }
    QList<QVariantMap> volumesDetails() const { return mVolumesDetails ? mVolumesDetails() : QList<QVariantMap>(); }
    void setMpcNameFieldTextQuery(std::function<QString()> query) { mMpcNameFieldText = std::move(query); }
    QString mpcNameFieldText() const { return mMpcNameFieldText ? mMpcNameFieldText() : QString(); }
    // --- end of the restore view's questions

    // --- Asked by the restore view's deletions: the drive database manager.
    void setLocalDbManagerQuery(std::function<LocalOrvaneDBManager *()> query) { mLocalDbManager = std::move(query); }
    LocalOrvaneDBManager *localDBManager() const { return mLocalDbManager ? mLocalDbManager() : nullptr; }
    // ... and its Schedule command: one of the current user's schedules
    // (the scheduler's orvaneSchedulerDetailsForCurrentUser) is a restore.
    void setRestoreScheduleExistsQuery(Query query) { mRestoreScheduleExists = std::move(query); }
    bool restoreScheduleExists() const { return mRestoreScheduleExists && mRestoreScheduleExists(); }
    // --- end of the restore view's deletions

private:
    Query mCDPOfNonDedup;
    std::function<QList<QVariantMap>()> mVolumesDetails;
    std::function<QString()> mMpcNameFieldText;
    RowQuery mTabListSelectedRow;
    Query mLocalPaneOnScreen;
    Query mRestoreSourceIsOnlineAccount;
    Query mLocalBackupRunning;
    Query mScheduledBackupRunning;
    Query mBackupRunningQuery;
    Query mNetworkDriveBackupRunning;
    Query mAnyBackupRunning;
    Query mCDPOfDedup;
    Query mChangeButtonLocked;
    Query mEnumNow;
    Query mAutoLogin;
    TextQuery mEncryptionType;
    Query mDisconnected;
    Query mScheduledOnlineBackupRunning;
    std::function<bool(const QString &)> mScheduleBackupInProgressForUser;
    std::function<int()> mRunningScheduleBackupType;
    std::function<bool(const QString &)> mScheduleBackupInProgressForAccount;
    Query mNonInteractiveBackupRunning;
    Query mNonInteractiveRestoreRunning;
    std::function<OrvaneDBManager *()> mDbManager;
    std::function<QObject *()> mDeleteController;
    std::function<OVWifi *()> mWifiController;
    std::function<LocalOrvaneDBManager *()> mLocalDbManager;
    Query mRestoreScheduleExists;
};
