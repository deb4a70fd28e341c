#pragma once

#include "restore/searchViewDelegateProtocol.h"
#include "daemonlink/DaemonMessage.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OVMainControllerInterface.h"
#include "storage/sqlcipher/OrvaneDBManager.h"
#include "daemonlink/DaemonSocket.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <optional>

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/ExcludeViewController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"
#include "localbackup/LocalBackupViewController.h"
#include "localbackup/OVWifi.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "settings/AdvanceViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "sync/SyncViewController.h"

// The application's main controller: starts the application, owns the main
// window and every feature view controller, and keeps the link to the
// background daemon (connection, framing, the running-operation list and the
// routing of progress to the views). Everything here runs on the main
// thread, except sendDataTag, which any thread may call.
class OVMainController : public QObject,
                         public searchViewDelegateProtocol,
                         public OVMainControllerInterface,
                         public OrvaneDBManagerDelegate {
    Q_OBJECT
public:
    // operationType of the core operations.
    enum OperationType { OnlineBackup = 0, LocalBackup = 1, OnlineRestore = 2, LocalRestore = 3 };
    // operationDetailedType: the operation kind.
    enum OperationKind {
        OnlineBackupOp = 0,
        OnlineBackupNetworkDriveOp = 1,
        OnlineRestoreOp = 2,
        OnlineRestoreTrashOp = 3,
        OnlineRestoreSearchOp = 4,
        OnlineRestoreSnapShotOp = 5,
        ERestoreVersionOp = 6,
        ERestoreVersionTrashOp = 7,
        LocalBackupOp = 8,
        LocalBackupWifiOp = 9,
        LocalRestoreOp = 10,
        LocalRestoreSearchOp = 11,
    };
    enum ActionType { StartAction = 0, PauseAction = 1, ResumeAction = 2, StopAction = 3 };
    enum StartType { InteractiveStart = 0, ScheduledStart = 1 };
    enum ProgressType { Started = 0, ProgressData = 1, EnumerationCompleted = 2, Retrying = 3,
                        Paused = 4, Resumed = 5, Completed = 6 };

    // Write tags of the daemon link; they never reach the wire.
    static constexpr long kHeaderTag = 76565;
    static constexpr long kLoginTag = 3;
    static constexpr long kCoreOperationTag = 100;

    explicit OVMainController(QObject *parent = nullptr);
    ~OVMainController() override;

    // --- Start-up and main window ---

    // Sets the interface language and the appearance defaults; call before
    // the first window opens.
    static void initialize();
    // The whole start-up. False when the application must quit at once
    // (it runs as root).
    bool awakeFromNib();
    // The effective user id that start-up checks; tests set another one.
    static void setEffectiveUserIdOverride(std::optional<uint> uid);
    static bool isRunningAsRoot();
    // As root: traces and prints the refusal, and answers true.
    static bool refuseRoot();

    void setLoginWindow();
    void setTabViewControllerItems(bool hide);
    void changeSystemLanguage(const QString &language);
    // The language list written for a language code.
    static QStringList languageOrderFor(const QString &language);
    void checkOverInstalationForVerifySelection(const QString &userName);
    void writeCLUCommandFile();
    void unloadAgentAndPluginDurinInstall();
    void darkModeChanged();
    void stopSchduleTimer();
    QString applicationName() const;
    void removeThinClientDetailsPlist();

    // --- Daemon link ---

    void connectToDaemon();
    // Serialises the message and writes it as one frame; safe from any thread.
    void sendDataTag(const QVariantMap &message, long tag);
    void sendDataTag(const QVariantMap &message, const QString &tag) override { sendDataTag(message, tag.toLong()); }
    // Replaces the daemon socket by a new one (each sign-in, and each core
    // operation in thin-client mode).
    void createDaemonSocket();
    DaemonSocket *mTCPWithDaemon() const { return mSocket; }
    // The pause before the next attempt after a failed one: first, doubled
    // on each failure, capped.
    void setReconnectBackoff(int firstMilliseconds, int maxMilliseconds);
    int nextReconnectDelay() const { return mNextReconnectDelay; }
    // The port named by the port file; nothing when the file cannot be
    // trusted or holds no usable port.
    static std::optional<quint16> daemonPort(QString *error = nullptr);

    bool resetUICalledonce() const { return mResetUICalledonce; }
    bool connected() const { return mConnected; }
    bool daemonRestarted() const { return mDaemonRestarted; }

    // --- Core operations and the running-operation list ---

    // Completes and sends "clientCoreOperation". False when it could not be
    // sent; the view of the operation has then been told.
    bool sendDataToDaemonForCoreOperationWithDetails(const QVariantMap &details);
    void didReceiveIPCMessageOperationForProgress(const QVariantMap &message);
    void removeJob(const QString &name);
    void stopAllChannels(const QString &userName);
    void stopOngoingOperationsforUser(const QString &userName);
    void sendLogReportDetailsToDaemonWithDetails(const QVariantMap &details);
    QStringList currentProcess() const { return mCurrentProcess; }
    void setCurrentProcess(const QStringList &list) { mCurrentProcess = list; }
    // The kind name of an operationDetailedType; null outside 0 to 11.
    static QString operationKindName(int kind);
    // The running-jobs file: account user name to its jobs.
    static QVariantMap readCurrentJobs();
    QVariantMap mOperationTypeDict() const { return mOperationTypes; }

    // Typed daemon messages (all but "operationProgress").
    virtual void didReceiveIPCMessage(const DaemonMessage &message);
    // Starts the monitor application for a scheduled job's progress.
    virtual void launchMonitor();
    // This computer's folder name on the account: "/" and the name.
    QString mpcName() const override;
    // The local-backup folder on the destination drive: "<drive>/<app>Local/<account>".
    QString currentBackupPath() const override;
    void updateQuotaAfterBackupUsingLDB() override;

    // The listing and the local-drive database managers; a manager whose
    // worker has ended is released.
    OrvaneDBManager *dbManager() const { return mDBManager; }
    void setDBManager(OrvaneDBManager *manager) { mDBManager = manager; }
    LocalOrvaneDBManager *localDBManager() const { return mLocalDBManager; }
    void setLocalDBManager(LocalOrvaneDBManager *manager) { mLocalDBManager = manager; }
    void didDBOperationStoped(QObject *manager) override;
    void didLocalDBOperationStoped(QObject *manager) { didDBOperationStoped(manager); }

    // --- Views ---

    void displaySearchViewWithRoot(const QString &path, const QString &root);
    void displayTrashViewWithRoot(const QString &path, const QString &root);
    void displaySearchView(const QString &path) override;
    void displayRemoteView() override;
    void stopAnimation() override;
    void displayBackupView();
    void reloadRemoteView();
    void displaySyncView();
    void setEnableViews(bool enable);
    void resetBackupFrame();
    void displayGuide(bool show);
    // The current local destination drive name.
    QString currentDestinationDrive() const;

    // Accessors of the owned controllers; a setter takes ownership.
    OVTabViewController *tabViewController() const { return mTabViewControllerPtr; }
    OVTabViewController *mTabViewController() const { return mTabViewControllerPtr; }
    void setMTabViewController(OVTabViewController *controller);
    BackupViewController *mBackupViewController() const { return mBackupView; }
    void setMBackupViewController(BackupViewController *controller);
    RemoteViewController *mRemoteViewController() const { return mRemoteView; }
    void setMRemoteViewController(RemoteViewController *controller);
    SearchViewController *searchViewController() const { return mSearchView; }
    void setSearchViewController(SearchViewController *controller);
    TrashViewController *trashViewController() const { return mTrashView; }
    void setTrashViewController(TrashViewController *controller);
    TrashDeduplicationViewController *DedupTrashViewController() const { return mDedupTrashView; }
    void setDedupTrashViewController(TrashDeduplicationViewController *controller);
    LocalBackupViewController *mLocalBackupViewController() const { return mLocalBackupView; }
    void setMLocalBackupViewController(LocalBackupViewController *controller);
    SchedulerController *schedulerController() const { return mScheduler; }
    void setSchedulerController(SchedulerController *controller);
    SettingsViewController *settingsViewController() const { return mSettingsView; }
    void setSettingsViewController(SettingsViewController *controller);
    SyncViewController *syncController() const { return mSyncView; }
    void setSyncController(SyncViewController *controller);
    OVWifi *wifiController() const { return mOVWifi; }
    LoginViewController *mLoginViewController() const { return mLoginView; }
    void setMLoginViewController(LoginViewController *controller);
    ExcludeViewController *mExcludeViewController() const { return mExcludeView; }
    void setMExcludeViewController(ExcludeViewController *controller);
    NetworkViewController *mNetworkViewController() const { return mNetworkView; }
    void setMNetworkViewController(NetworkViewController *controller);
    AdvanceViewController *advanceViewController() const { return mAdvanceView; }
    BackupsetViewController *mBackupsetViewController() const { return mBackupsetView; }
    void setMBackupsetViewController(BackupsetViewController *controller);
    NetworkDriveBackupSetViewController *mNetworkDriveBackupSetViewController() const { return mNetworkDriveBackupSetView; }
    void setMNetworkDriveBackupSetViewController(NetworkDriveBackupSetViewController *controller);
    DedupBackupContainerViewController *mDedupBackupContainerViewController() const { return mBackupContainer; }
    void setMDedupBackupContainerViewController(DedupBackupContainerViewController *controller);
    OVMainWindow *mainWindow() const { return mMainWindow; }

    // The account details of the sign-in ("SubAccount", "IsZarn", ...).
    QVariantMap loggedInAccountDetails() const { return mAccountDetails; }
    void setLoggedInAccountDetails(const QVariantMap &details) { mAccountDetails = details; }

    // --- Flags and values ---

    bool isJobInProgress = false;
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
    QString LoggedInprofileName() const { return mLoggedInprofileName; }
    void setLoggedInprofileName(const QString &name) { mLoggedInprofileName = name; }

signals:
    // The application asks to be relaunched or closed; main() answers.
    void applicationShouldQuit();

private:
    void didConnectToDaemon(quint16 port);
    void didReadDaemonFrame(const QByteArray &body);
    void didDisconnectFromDaemon(const QString &error, DaemonSocket::Drop how);
    void resetViewsOfRunningOperations();
    void scheduleReconnect(int delay);
    void writeDaemonFrame(const QByteArray &body);
    void prepareViewsForFirstProgress(int type, int kind, int start);
    void routeProgress(const QVariantMap &message, int type, int kind);
    static QString consoleUserName();

    // Start-up steps.
    void readThinClientState();
    void fillOperationTypes();
    void carryOverOlderSettings(const QString &userName);
    void createViewControllers();
    void installTabList();
    QString lastSignInUserName() const;
    // Takes ownership and becomes the controller's main controller.
    template <typename T> T *adopt(T *controller)
    {
        if (controller) {
            controller->setParent(this);
            controller->setMainController(this);
        }
        return controller;
    }

    QPointer<DaemonSocket> mSocket;
    QTimer mReconnectTimer;
    int mFirstReconnectDelay = 1000;
    int mMaxReconnectDelay = 30000;
    int mNextReconnectDelay = 1000;
    bool mResetUICalledonce = false;
    bool mConnected = false;
    bool mDaemonRestarted = false;
    QStringList mCurrentProcess;
    QVariantMap mOperationTypes;
    QVariantMap mAccountDetails;
    QString mLoggedInprofileName;

    QPointer<OVMainWindow> mMainWindow;
    QPointer<OVTabViewController> mTabViewControllerPtr;
    QPointer<BackupViewController> mBackupView;
    QPointer<BackupsetViewController> mBackupsetView;
    QPointer<NetworkDriveBackupSetViewController> mNetworkDriveBackupSetView;
    QPointer<LoginViewController> mLoginView;
    QPointer<RemoteViewController> mRemoteView;
    QPointer<SearchViewController> mSearchView;
    QPointer<TrashViewController> mTrashView;
    QPointer<TrashDeduplicationViewController> mDedupTrashView;
    QPointer<SchedulerController> mScheduler;
    QPointer<LocalBackupViewController> mLocalBackupView;
    QPointer<SettingsViewController> mSettingsView;
    QPointer<ExcludeViewController> mExcludeView;
    QPointer<NetworkViewController> mNetworkView;
    QPointer<AdvanceViewController> mAdvanceView;
    QPointer<DedupBackupContainerViewController> mBackupContainer;
    QPointer<SyncViewController> mSyncView;
    QPointer<OVWifi> mOVWifi;
    QPointer<OrvaneDBManager> mDBManager;
    QPointer<LocalOrvaneDBManager> mLocalDBManager;
};
