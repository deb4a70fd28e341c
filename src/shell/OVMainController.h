#pragma once

#include "account/LoginViewControllerDelegate.h"
#include "account/SignInTabs.h"
#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonSocket.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "logs/SessionLogs.h"
#include "restore/searchViewDelegateProtocol.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "shell/OVMainWindowDelegate.h"
#include "storage/sqlcipher/OVMainControllerInterface.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class AdvanceViewController;
class BackupViewController;
class BackupsetViewController;
class CGIQuotaController;
class DBManagerWorker;
class DaemonMessage;
class DedupBackupContainerViewController;
class ExcludeViewController;
class LocalBackupViewController;
class LocalOrvaneDBManager;
class LoginViewController;
class MessageSendingModule;
class NetworkDriveBackupSetViewController;
class NetworkViewController;
class OVMainWindow;
class OVTabViewController;
class OVWifi;
class OrvaneDBManager;
class Quota;
struct OperationProgress;
struct FileCountUpdate;
struct ScanningStatus;
class QAbstractButton;
class QThreadPool;
class RemoteViewController;
class SchedulerController;
class SearchViewController;
class SettingsViewController;
class SyncViewController;
class SyncAccount;
class TrashDeduplicationViewController;
class TrashViewController;
struct URLRequest;
namespace platform {
class MountWatcher;
class SessionWatcher;
}

// The application's main controller: starts the application, owns the main
// window and every feature view controller, owns the session's link to the
// background daemon and routes what it reads to the views. Everything here
// runs on the main thread, except sendDataTag, which any thread may call.
class OVMainController : public QObject,
                         public searchViewDelegateProtocol,
                         public OVMainControllerInterface,
                         public OrvaneDBManagerDelegate,
                         public OVMainWindowDelegate,
                         public ScriptURLConnectionDelegate,
                         public Session,
                         public LoginViewControllerDelegate {
    Q_OBJECT
public:
    // The core operations' kinds, as the views have always named them.
    using OperationType = CoreOperation::OperationType;
    using enum CoreOperation::OperationType;
    using OperationKind = CoreOperation::OperationKind;
    using enum CoreOperation::OperationKind;
    using ActionType = CoreOperation::ActionType;
    using enum CoreOperation::ActionType;
    using StartType = CoreOperation::StartType;
    using enum CoreOperation::StartType;
    using ProgressType = CoreOperation::ProgressType;
    using enum CoreOperation::ProgressType;

    // Write tags of the daemon link; they never reach the wire.
    static constexpr long kHeaderTag = DaemonClient::kHeaderTag;
    static constexpr long kLoginTag = DaemonClient::kLoginTag;
    static constexpr long kCoreOperationTag = DaemonClient::kCoreOperationTag;

    explicit OVMainController(QObject *parent = nullptr);
    ~OVMainController() override;

    // --- What the sign-in surfaces ask of the session ---

    // Removes every scheduled job of the account; the scheduler's side
    // is not built yet, so the request is only traced.
    virtual void deleteScheduledJobsForUser(const QString &userName);
    // Another computer took this one's place: Cloud Drive sync goes off.
    virtual void stopSyncOnMachineAdopt();
    // A started form POST to the service with the application's user agent
    // and a retry address, telling the delegate how it ended.
    static ScriptURLConnection *startFormConnection(const QUrl &url, const QUrl &retryUrl, const QByteArray &body,
                                                    const QString &outputFormat, ScriptURLConnectionDelegate *delegate,
                                                    QObject *parent);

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
    // What keeps the application from writing its trace and the files it
    // shares with the daemon: the shared application folder or its Logs
    // folder missing or not writable. Empty when both are usable.
    static QString sharedRootProblem();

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

    // The link is the session's DaemonClient; these forward to it.
    DaemonClient &daemon() override { return *mDaemon; }
    void connectToDaemon() { mDaemon->connectToDaemon(); }
    void sendDataTag(const QVariantMap &message, long tag) { mDaemon->sendDataTag(message, tag); }
    void sendDataTag(const QVariantMap &message, const QString &tag) override { sendDataTag(message, tag.toLong()); }
    void createDaemonSocket() { mDaemon->createDaemonSocket(); }
    DaemonSocket *mTCPWithDaemon() const { return mDaemon->mTCPWithDaemon(); }
    void setReconnectBackoff(int firstMilliseconds, int maxMilliseconds)
    {
        mDaemon->setReconnectBackoff(firstMilliseconds, maxMilliseconds);
    }
    int nextReconnectDelay() const { return mDaemon->nextReconnectDelay(); }
    static std::optional<quint16> daemonPort(QString *error = nullptr, uint *owner = nullptr)
    {
        return DaemonClient::daemonPort(error, owner);
    }
    void setDaemonUserOverride(std::optional<uint> uid) { mDaemon->setDaemonUserOverride(uid); }
    int daemonMessagesWaiting() const { return mDaemon->daemonMessagesWaiting(); }
    static int coreOperationTimeoutMs() { return DaemonClient::coreOperationTimeoutMs(); }
    bool resetUICalledonce() const { return mDaemon->resetUICalledonce(); }
    bool connected() const { return mDaemon->connected(); }
    bool daemonRestarted() const { return mDaemon->daemonRestarted(); }

    // --- Core operations and the running-operation list ---

    bool sendDataToDaemonForCoreOperationWithDetails(const QVariantMap &details)
    {
        return mDaemon->sendDataToDaemonForCoreOperationWithDetails(details);
    }
    // Checks the account, then routes the progress to its view.
    void didReceiveIPCMessageOperationForProgress(const QVariantMap &message);
    void removeJob(const QString &name) { mDaemon->removeJob(name); }
    void stopAllChannels(const QString &userName) { mDaemon->stopAllChannels(userName); }
    void stopOngoingOperationsforUser(const QString &userName);
    void sendLogReportDetailsToDaemonWithDetails(const QVariantMap &details)
    {
        mDaemon->sendLogReportDetailsToDaemonWithDetails(details);
    }
    QStringList currentProcess() const { return mDaemon->currentProcess(); }
    void setCurrentProcess(const QStringList &list) { mDaemon->setCurrentProcess(list); }
    static QString operationKindName(int kind) { return CoreOperation::operationKindName(kind); }
    static int coreOperationServerType() { return CoreOperation::coreOperationServerType(); }
    // The running-jobs file: account user name to its jobs.
    static QVariantMap readCurrentJobs();
    QVariantMap mOperationTypeDict() const { return mOperationTypes; }

    // Typed daemon messages (all but "operationProgress").
    virtual void didReceiveIPCMessage(const DaemonMessage &message);
    // A web-management push.
    void updateClientUI(const QVariantMap &data);
    void updateFileCountUI(const FileCountUpdate &update);
    // Signs out because this computer was deleted from the account; the
    // daemon is told unless it gave the order itself.
    void performLogoutOnComputerDelete();
    void performLogoutOnComputerDeleteWithIPCMessage(bool tellDaemon);
    void ArchiveCleanupDBRecreationComplete(bool success);
    void ShowAlertForEncryptionVerification();
    void showAlertForBackupUnderway();
    // Alerts raised by daemon messages. Handling a message never waits for
    // the user: the alert is queued and shown once the message has been
    // handled, one at a time, with the application's title; one identical
    // to an alert waiting or on screen is not queued again. afterAnswer runs
    // once it has been answered.
    void showAlertAfterDaemonMessage(const QString &message, const QStringList &buttons,
                                     std::function<void()> afterAnswer = {}) override;
    int daemonAlertsWaiting() const { return int(mDaemonAlerts.size()); }
    // Every question and alert of the main controller: the alert panel with
    // the application's title; the answer is one of AlertAnswer's constants.
    qint64 askUser(const QString &message, const QStringList &buttons) override;
    // The same with a title of its own.
    qint64 askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons) override;
    // The outside neighbours the controller reaches, unset in the application
    // (the alert panel, a detached start of the monitor and of this
    // executable, the application's quit); a test sets them to record.
    struct Neighbours {
        std::function<qint64(const QString &message, const QString &title, const QStringList &buttons)> question;
        std::function<bool()> startMonitor;
        std::function<bool()> relaunch;
        std::function<void()> quit;
        // The permission window for full disk access (the backup view's).
        std::function<void()> presentFullDiskAccessWindow;
        std::function<void()> closeFullDiskAccessWindow;
        std::function<bool()> fullDiskAccessWindowVisible;
        // The volume the application is installed on (unset: getInstallationVolume).
        std::function<QString()> installationVolume;
    };
    Neighbours neighbours;
signals:
    // Another program asked for another interface language; the notice as it came.
    void languageChangeRequested(const QVariantMap &userInfo);
    // The local backup view was asked to list a remembered destination that is
    // not mounted, or to set up its volume row for a first destination.
    void localDestinationVolumeEjected(const QString &name);
    void localDestinationVolumeRowSelected();
    // A step the controller takes toward a view or a neighbour in the sign-in
    // sequence or in routing a daemon message, as "owner.member[:argument]",
    // just before it is taken: the order of steps that show nothing else.
    void stepTaken(const QString &step);

public:
    virtual void checkDaemonFullDiskAccess(const QVariantList &message);
    virtual void checkFoBackupsetLock();
    virtual void saveBackupSetForSizeCalculation(const QVariant &set, bool isNetworkDrive);
    // Starts the monitor application for a scheduled job's progress.
    virtual void launchMonitor();
    // The same; false, and traced, when it does not run and cannot be started.
    bool launchMonitorApplication();
    // Checks full disk access again (after the access drag has ended).
    virtual void shouldCheckFullDiskAccess();

    // This computer's folder name on the account: "/" and the name.
    QString mpcName() const override;
    // The local-backup folder on the destination drive: "<drive>/<app>Local/<account>".
    QString currentBackupPath() const override;
    void updateQuotaAfterBackupUsingLDB() override;

    // The listing and the local-drive database managers; a manager whose
    // worker has ended is released.
    OrvaneDBManager *dbManager() const;
    void setDBManager(OrvaneDBManager *manager);
    LocalOrvaneDBManager *localDBManager() const;
    void setLocalDBManager(LocalOrvaneDBManager *manager);
    void didDBOperationStoped(QObject *manager) override;
    void didLocalDBOperationStoped(QObject *manager) { didDBOperationStoped(manager); }

    // --- Sign-in hand-over and the session after it ---

    // The sign-in controller's hand-over: keeps both dictionaries, fills
    // User and runs the post-login sequence.
    virtual void loginSuccessfulWithDetails(const QVariantMap &userDetails, const QVariantMap &accountDetails);
    // Fills User from the sign-in reply and writes the plan and account-type
    // files; done follows once the utility's encodings have answered.
    virtual void setUserDataWithAccountDetails(const QVariantMap &userDetails, const QVariantMap &accountDetails,
                                               std::function<void()> done = {});
    // The device check of a deduplicated account (the restore view's).
    void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime);
    // What makes a signed-in account usable; runs whole once per sign-in attempt.
    virtual void onSuccessfulLogin();
    virtual void loginFailed();
    // done follows once User is filled (after the utility's encodings).
    virtual void authList(const QVariantMap &userDetails, std::function<void()> done = {});
    virtual void willLoginForFirstTime(bool first);
    // Shows the floating sign-in window while the new account's encryption
    // is configured; the name is not used.
    virtual void willNeedToConfigureAccountForUser(const QString &userName);
    // The argument is ignored: the next post-login sequence runs whole.
    void setPvtKeyValidatedcalledOnce(bool) { mState.isPvtKeyValidatedcalledOnce = false; }
    QVariantMap loggedInUserDetails() const { return mUserDetails; }
    void setLoggedInUserDetails(const QVariantMap &details) { mUserDetails = details; }
    // The remembered and the per-user sign-in details, written from the details above.
    void writeSignInDetails();
    // The text in the transfer utility's own encoding, answered on the main
    // thread by a ZarnStringEncodeJob while this controller exists: its
    // result, whose message is traced when it failed.
    void executeEncodeCmd(const QString &text, const QVariantMap &accountDetails,
                          std::function<void(const ZarnStringEncodeJob::Result &)> done) override;
    // The post-login sequence waits for the encodings it needs.
    bool isWaitingForSignInEncodings() const { return mSignInEncodingsPending; }
    // Runs the step now, or once a waiting hand-over has run.
    void afterSignInHandOver(std::function<void()> step) override;
    bool isW2Account() const;
    // A volume was mounted at the path: flags the backup sets holding it.
    void VolumeDidMount(const QString &devicePath);
    void CheckForBackupSetInVolume(const QString &volume);
    // Reloads every settings view for the account; announces every
    // settings channel to the daemon after the channel delay.
    virtual void reloadPreferences();
    // "RemoteManage" for one settings channel.
    void updateDetailsServer(const QString &channel) override;
    // Every channel, in the daemon's order.
    void sendval();
    // Merges the account's settings defaults into the user defaults.
    void reloadRemoteDetailsClient();
    // The account's settings defaults, left by the web management console.
    static QString settingsDefaultsPath();
    void profileSwitchHandle();
    // Moves the computer-wide twin of a path in this user's application
    // folder (the same place under the shared application folder, where an
    // earlier version kept it) to the path, when the path has no file yet.
    void moveBackupSetPlistFilesToPath(const QString &path);
    // The second "AutoLogin" of a deduplicated account's automatic sign-in.
    void sendAutologin();
    // Once every 30 days: true and the installed time renewed.
    bool shouldUpdateMachineDetails();
    // Reports this computer to the service, on a worker thread.
    virtual void updateUserMachineDetails();
    URLRequest machineDetailsRequest() const;
    // The account's listing database; empty before sign-in.
    QString listingDatabasePath() const;
    // Leaves an encrypted listing database plain; true when it did.
    bool removeListingDatabaseKey();
    // The account kind the daemon knows: 0 storage, 1 deduplicated, 2 legacy.
    int daemonUserType() const;
    // Every delayed step of the session goes through here; tests and the
    // environment shorten them all by one factor, keeping their order.
    void afterDelay(int milliseconds, std::function<void()> step) override;
    void setDelayScale(double scale) { mDelayScale = scale; }

    // --- Account set-up at sign-in ---

    // The account's controllers, made at the first sign-in of the process
    // and renewed at each sign-in after a sign-out.
    virtual void initialiseAllObjects();
    virtual void changeUserObject();
    // Moves network-drive items of the online set into their own set.
    void seprateNetworkDriveData();
    // The tab list for the signed-in account, built as at start-up.
    virtual void refreshViewForPrivateCloud();
    virtual void didLoginForFirstTime(bool first);
    // The account's entry of the verification settings, added once.
    void writeEnumerationVerifySelectionSettingsPlist();
    // Gives an operation controller the proxy settings (storage accounts)
    // and the transfer utility.
    template <typename Operation> void setUserAndProxyToObject(Operation *operation) const
    {
        if (!operation)
            return;
        if (isStorageAccount())
            operation->setProxyObjectWithSettingsFile(proxySettingsFile());
        operation->setExecutorPath(transferUtilityPath());
    }
    // The account's delete controller: a ZarnDeleteController or an RSyncDeleteController.
    QObject *deleteController() const { return mDeleteController; }
    CGIQuotaController *quotaController() const;
    // "SKeyL" of the daemon preferences: SSL for legacy accounts, on unless set off.
    void enableSSLForRsync();
    bool shouldEnableSSL() const;
    // Legacy accounts work in English only.
    virtual void CheckLocalizedLanguageForRSyncAccount();
    // An online backup or a remote delete runs; kept apart from the quota
    // recalculation's own busy flag, so that neither end clears the other.
    void setBackupOrDeleteInProgress(bool inProgress) { mState.isBackupOrDeleteInProgress = inProgress; }
    bool isBackupOrDeleteInProgress() const { return mState.isBackupOrDeleteInProgress; }
    bool isDedupUserLoginFirstTime() const { return mIsDedupUserLoginFirstTime; }
    // The running sync sign-in was started by the account sign-in.
    bool isFromLogin() const;
    // Storage accounts ask for their quota at once; legacy accounts show the
    // stored quota and reload it every 30 s.
    virtual void startQuotaAtSignIn();

    // Steps that other parts of the session fill; each does nothing until then.
    virtual void writeDedupStatusInPlist();
    virtual void createCheckSums();
    virtual void launchStunnel();
    virtual void performSyncLogin();
    virtual void resetThinClientWindow();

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
    OVTabViewController *tabViewController() const;
    OVTabViewController *mTabViewController() const;
    void setMTabViewController(OVTabViewController *controller);
    BackupViewController *mBackupViewController() const;
    void setMBackupViewController(BackupViewController *controller);
    RemoteViewController *mRemoteViewController() const;
    void setMRemoteViewController(RemoteViewController *controller);
    SearchViewController *searchViewController() const;
    void setSearchViewController(SearchViewController *controller);
    TrashViewController *trashViewController() const;
    void setTrashViewController(TrashViewController *controller);
    TrashDeduplicationViewController *DedupTrashViewController() const;
    void setDedupTrashViewController(TrashDeduplicationViewController *controller);
    LocalBackupViewController *mLocalBackupViewController() const;
    void setMLocalBackupViewController(LocalBackupViewController *controller);
    SchedulerController *schedulerController() const;
    void setSchedulerController(SchedulerController *controller);
    SettingsViewController *settingsViewController() const;
    void setSettingsViewController(SettingsViewController *controller);
    SyncViewController *syncController() const;
    void setSyncController(SyncViewController *controller);
    OVWifi *wifiController() const;
    LoginViewController *mLoginViewController() const;
    void setMLoginViewController(LoginViewController *controller);
    // The tab area as the sign-in controller reaches it.
    SignInTabs *signInTabs() override;
    ExcludeViewController *mExcludeViewController() const;
    void setMExcludeViewController(ExcludeViewController *controller);
    NetworkViewController *mNetworkViewController() const;
    void setMNetworkViewController(NetworkViewController *controller);
    AdvanceViewController *advanceViewController() const;
    BackupsetViewController *mBackupsetViewController() const;
    void setMBackupsetViewController(BackupsetViewController *controller);
    NetworkDriveBackupSetViewController *mNetworkDriveBackupSetViewController() const;
    void setMNetworkDriveBackupSetViewController(NetworkDriveBackupSetViewController *controller);
    DedupBackupContainerViewController *mDedupBackupContainerViewController() const;
    void setMDedupBackupContainerViewController(DedupBackupContainerViewController *controller);
    OVMainWindow *mainWindow() const;

    // The account details of the sign-in ("SubAccount", "IsZarn", ...).
    QVariantMap loggedInAccountDetails() const { return mAccountDetails; }
    void setLoggedInAccountDetails(const QVariantMap &details) { mAccountDetails = details; }

    // --- Quota and the file channel to the daemon ---

    // A quota request of a storage-service account: "" the live quota,
    // "FromFile" the transfer utility's quota file.
    void calQuota(const QString &commandType);
    // The session's quota; the members below are its own, kept here by name.
    Quota &quota() override { return *mQuota; }
    void loadQuotaDetails();
    void startRsyncQuotaReload();
    void stopRsyncQuotaReload();
    bool isRsyncQuotaReloadRunning() const;
    void reloadQuotaDetails();
    void recalculateQuota();
    void callRsyncQuotaCalcultaion();
    void updateQuotaOfRsyncAcc(const QVariantMap &quota);
    QVariantMap getQuotaDetails() const;
    void updateQuotaDetails(const QVariantMap &quota);
    void updateQuotaDetailsForRsync(const QVariantMap &quota);
    ScriptURLConnection *setupConnectionForURLAndRetryURLWithHTTPBodyWithOutPutFormat(
        const QUrl &url, const QUrl &retryUrl, const QByteArray &body, const QString &outputFormat);
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;
    bool isSubAccount() const;
    static void deleteFile(const QString &path);
    ScriptURLConnection *mRsyncQuotaCaller() const;
    ScriptURLConnection *getAccessTokenConnection() const { return mGetAccessTokenConnection; }
    void setGetAccessTokenConnection(ScriptURLConnection *connection) { mGetAccessTokenConnection = connection; }
    void setQuotaIntervals(int reloadMs, int retryMs);
    bool isRsyncQuotaRetryPending() const;
    // The single opener of web pages; tests put their own.
    using PageOpener = std::function<void(const QUrl &page)>;
    void setPageOpener(PageOpener opener) { mPageOpener = std::move(opener); }
    void openPage(const QUrl &page) override;

    // The quota-exceeded alert: once per session, or the thin client's notice.
    void displayQuotaExceedMessage();
    bool isPeronalUser() const;
    bool isBusinessUser() const;
    void setshouldDisplayQuotaMessageOnce(bool value) { mState.shouldDisplayQuotaMessageOnce = value; }
    // Posts a distributed notification by its configuration key.
    virtual void postDistributedNotification(const QString &nameKey);

    // Sign-in: the quota of the reply, the account button and the local
    // backup destination remembered from the last session.
    void showQuotaOfSignInReply();
    void setAccountButtonForSignIn();
    void restoreLocalBackupDestination();
    // Whether the drive can be written to; tests answer for it (they run as root).
    using WritabilityTest = std::function<bool(const QString &path)>;
    void setWritabilityTest(WritabilityTest test) { mWritabilityTest = std::move(test); }
    bool isWritable(const QString &path) const;
    virtual void upgrade();
    QString getInstallationVolume();
    void changeBackupPathLableWithPath(const QString &path);

    // Requests left for the daemon in the shared request file.
    void notifyDaemonWithOpCodeForbackupset(const QString &opCode,
                                            const std::optional<QVariantList> &backupset = std::nullopt) override;
    // One key of the listing-database details file; a missing file stays missing.
    void setLDBDetailForKey(const QVariant &value, const QString &key);
    QVariant ldbDetailForKey(const QString &key) const;

    // --- Sign-out and the account-state files ---

    // The sign-out's share of the main controller: quota reload ended,
    // disconnect file, this profile's interactive jobs stopped, "Logout",
    // the views reset. Messages still waiting for the old account's link
    // are dropped first, and no network connection serves the next account.
    virtual void onDisconnect();
    // Stops this console user's interactive jobs of the account.
    void stopIntractiveProcess();
    // The web console blocked this profile: signed out here, nothing sent.
    void blockProfileFromWeb();
    // Puts the sign-in password into this account's scheduled jobs.
    void validatePasswordOfScheduledJobs();
    void rememberMe(int state);
    void initialiseWebManagement();
    void writeWebManagementStateForUser(bool state, const QString &userName);
    bool isMagicFileExists() const;
    void writeZarnStatusToFile();
    // The key files; done follows once the key's encoding has answered.
    void setEncryptionDetails(std::function<void()> done = {});
    void setUserData(const QString &userName);
    virtual void configureAccountFailedForUser(const QString &error, const QString &userName);
    virtual void willAcceptPrivatekeyForUser(const QString &userName);

    // --- Closing and termination ---

    // The main window's close: the questions about unsaved settings, running
    // jobs and re-indexing, then the termination. False keeps it open.
    bool windowShouldClose() override;
    // The user's session ends (the desktop's logout sends SIGTERM): the
    // application ends whatever window or question is open, by the steps of
    // the main window's close with no question asked. The jobs go on in the
    // background and unsaved settings are left unsaved, as when nobody
    // answers; an open question ends unanswered.
    void endWithSession();
    // The application ends: the daemon stops the size calculation; waits,
    // bounded, until the queued messages are written.
    void applicationWillTerminate();
    // Asks the application to quit; tests record it instead.
    virtual void terminateApplication();
    // Runs the event loop until every queued message for the daemon has been
    // handed to the system, the link drops or the time runs out.
    bool flushDaemonMessages(int timeoutMs) { return mDaemon->flushDaemonMessages(timeoutMs); }
    static constexpr int kTerminationFlushMs = 3000;

    // --- Server database type and deduplication state ---

    // Asks the transfer utility on a worker which database the account's
    // server keeps; the tab list is rebuilt on the main thread after it.
    // A result that comes after a sign-out or another sign-in is dropped.
    virtual void fetchServerDBTypeForZarnUserWithDetails(const QVariant &details = QVariant());
    // Whether the utility's answer names the new database.
    static bool isNewDatabaseAnswer(const QString &output);
    void resetTrashviewBasedOnAccountType();
    // Settles and records the deduplication state after sign-in.
    void writeDeduplicationFlowValueIfItIsEnabledInLogin(const QVariantMap &userDetails);
    void sendDedupMessageToDaemonNew(bool deduplication);
    // Nothing: the state goes to the daemon with the message above.
    void sendDedupMessageToDaemon() {}

    // --- Backup-set locks, tunnel, checksums, language, full disk access,
    // --- system observers and window handlers ---

    // The two looks of a "Change..." button and its title alignment; the
    // backup views draw their buttons through these too.
    static void changeToLockButton(QAbstractButton *button);
    static void changeToUnLockButton(QAbstractButton *button);
    static void setChangeBtnTitleAlignment(Qt::Alignment alignment, QAbstractButton *button);
    // Traces whether the file manager extension would be injected again.
    void InjectFinderPluginAfterDelay();
    // Waits until the queued tunnel launch has run (tests and termination).
    void waitForStunnelLaunch();
    // The language-change notification of another program.
    virtual void changeLanguage(const QVariantMap &userInfo);
    // Starts this executable again once this instance has quit; tests record it.
    virtual bool relaunchApplication();

    // Full disk access.
    virtual bool isOrvaneFullDiskAccess() const;
    void sendFullDiskAccess();
    void startFullDiskTimer(double seconds);
    void stopFullDiskTimer();
    bool isFullDiskTimerRunning() const;
    void showFDA();
    void showFDAControls(bool show);
    // The backup view's permission window.
    void presentFullDiskAccessWindow();
    void closeFullDiskAccessWindow();
    bool isFullDiskAccessWindowVisible() const;
    static constexpr int kFullDiskAccessPeriodSeconds = 300;
    // The clock of the 300 s check period; tests move it.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { mClock = std::move(clock); }

    // System and workspace observers, registered once at start-up.
    void registerObservers();
    // A shared file refused as one that others could have planted: the user
    // hears which schedules or settings could not be read.
    void tellSharedFileRefused(const QVariantMap &refusal);
    platform::SessionWatcher *sessionWatcher() const;
    void serializeNotification();
    // Takes ownership; start-up makes the real one.
    void setWifiController(OVWifi *wifi);
    void loginWindow();
    void profileLogut();
    void holdPowerOff(bool hold);
    void destinationDriveDidChange(const QVariantMap &userInfo);
    void writeUserHomePath(const QString &homeFolder);
    QString userHomeDirectory() const;
    // The user's monitor settings with the continuous-protection, multiple
    // computer and daemon states beside them.
    QVariantMap getPreferencesSettingForUser(const QString &userName) const;
    // Titles the application menu's About, Hide and Quit items.
    void changeApplicationAboutMenu();
    static QString userHomePathFile();
    void updatePopUpMenu() {}
    // Whether the monitor runs for the console user; tests answer for it.
    virtual bool isMonitorRunning() const;
    // Starts the monitor detached; false when it could not be started.
    virtual bool startMonitor();

    // The main window's delegate.
    void hideDisconnectView() override;
    void hideVisualHelp(QMouseEvent *event) override;
    void hideDisableSyncButton(QMouseEvent *event) override;
    void hideEnableAllScheduleJobsButton(QMouseEvent *event) override;
    void windowDidMove();
    void windowDidResize();
    void windowDidEndLiveResize();

    // --- Flags and values ---

    SessionState &state() override { return mSessionState; }
    AccountFiles &files() override { return mAccountFiles; }

    // A quota recalculation, an online backup or a remote delete runs.
    bool isJobInProgress() const { return mState.isJobInProgress || mState.isBackupOrDeleteInProgress; }
    void setIsJobInProgress(bool value) { mState.isJobInProgress = value; }
    bool mBackupOrRestoreOperationIsActive() const { return mState.mBackupOrRestoreOperationIsActive; }
    void setMBackupOrRestoreOperationIsActive(bool value) { mState.mBackupOrRestoreOperationIsActive = value; }
    bool mIsReIndexInProgress() const { return mState.mIsReIndexInProgress; }
    void setMIsReIndexInProgress(bool value) { mState.mIsReIndexInProgress = value; }
    bool mIsDiskEjectedWhileBackupIsInprogress() const { return mState.mIsDiskEjectedWhileBackupIsInprogress; }
    void setMIsDiskEjectedWhileBackupIsInprogress(bool value) { mState.mIsDiskEjectedWhileBackupIsInprogress = value; }
    bool isLoginCompleted() const { return mState.isLoginCompleted; }
    void setIsLoginCompleted(bool value) { mState.isLoginCompleted = value; }
    bool isFirstLogin() const { return mState.isFirstLogin; }
    void setIsFirstLogin(bool value) { mState.isFirstLogin = value; }
    bool isPvtKeyValidatedcalledOnce() const { return mState.isPvtKeyValidatedcalledOnce; }
    void setIsPvtKeyValidatedcalledOnce(bool value) { mState.isPvtKeyValidatedcalledOnce = value; }
    bool isEncyptionVerificationFailed() const { return mState.isEncyptionVerificationFailed; }
    void setIsEncyptionVerificationFailed(bool value) { mState.isEncyptionVerificationFailed = value; }
    bool isSuperAccount() const { return mState.isSuperAccount; }
    void setIsSuperAccount(bool value) { mState.isSuperAccount = value; }
    bool isPerformSyncLogingCalledOnce() const { return mState.isPerformSyncLogingCalledOnce; }
    void setIsPerformSyncLogingCalledOnce(bool value) { mState.isPerformSyncLogingCalledOnce = value; }
    bool handleSyncEnable() const { return mState.handleSyncEnable; }
    void setHandleSyncEnable(bool value) { mState.handleSyncEnable = value; }
    bool isThinClient() const { return mState.isThinClient; }
    void setIsThinClient(bool value) { mState.isThinClient = value; }
    bool isFDAControlsSupported() const { return mState.isFDAControlsSupported; }
    void setIsFDAControlsSupported(bool value) { mState.isFDAControlsSupported = value; }
    bool isNetworkDriveDataSeprated() const { return mState.isNetworkDriveDataSeprated; }
    void setIsNetworkDriveDataSeprated(bool value) { mState.isNetworkDriveDataSeprated = value; }
    bool shouldDisplayQuotaMessageOnce() const { return mState.shouldDisplayQuotaMessageOnce; }
    void setShouldDisplayQuotaMessageOnce(bool value) { mState.shouldDisplayQuotaMessageOnce = value; }
    bool mWifiDefault() const { return mState.mWifiDefault; }
    void setMWifiDefault(bool value) { mState.mWifiDefault = value; }
    QDateTime maxLimitForFDATimer() const { return mState.maxLimitForFDATimer; }
    void setMaxLimitForFDATimer(const QDateTime &value) { mState.maxLimitForFDATimer = value; }
    QString profileNameBeforeLockingScreen() const { return mState.profileNameBeforeLockingScreen; }
    void setProfileNameBeforeLockingScreen(const QString &value) { mState.profileNameBeforeLockingScreen = value; }
    QString currentSSID() const { return mState.currentSSID; }
    void setCurrentSSID(const QString &value) { mState.currentSSID = value; }
    QString wifiDestDrive() const { return mState.wifiDestDrive; }
    void setWifiDestDrive(const QString &value) { mState.wifiDestDrive = value; }
    QString LoggedInprofileName() const { return mLoggedInprofileName; }
    void setLoggedInprofileName(const QString &name) { mLoggedInprofileName = name; }

signals:
    // The application asks to be relaunched or closed; main() answers.
    void applicationShouldQuit();

private:
    // Runs the handling of one message from the daemon.
    void handleDaemonFrame(const std::function<void()> &handle);
    struct DaemonAlert {
        QString title; // null: the application's title
        QString message;
        QStringList buttons;
        std::function<void()> afterAnswer;
    };
    void queueDaemonAlert(DaemonAlert alert);
    void scheduleDaemonAlerts();
    // One-button alerts wait while a daemon message or the post-login
    // sequence is being handled.
    bool isHoldingAlerts() const { return mHandlingDaemonFrame || mPostLoginRunning; }
    void showWaitingDaemonAlerts();
    void resetViewsOfRunningOperations();
    void setUpDaemonLink();
    void tellViewCoreOperationNotSent(const QVariantMap &operation, const QString &message);
    void prepareViewsForFirstProgress(int type, int kind, int start);
    void routeProgress(const QVariantMap &message, const OperationProgress &progress);
    static QString consoleUserName();
    bool isForSignedInAccount(const QVariant &userName, bool andConnected) const;
    void scanningStatus(const ScanningStatus &status);
    void archiveCleanupState(const QString &state);
    void olderJobProgress(const DaemonMessage &message);
    void prepareViewForOlderJob(const QString &op, const QString &nd, const QVariant &data);
    void olderVersionRestoreProgress(const DaemonMessage &message);
    void applyBackupSetLocks();
    // The set's tree, then beforeSetTable, then the set's table from the file.
    void reloadOnlineSetViews(const std::function<void()> &beforeSetTable = {});
    void reloadLocalSetViews(const std::function<void()> &beforeSetTable = {});
    void writeSetBack(int number, const std::optional<QStringList> &set);
    void settingsPushed(const QString &settingType);
    void refreshRestoreTree(const QVariantMap &data);
    void updateLocks(const QString &tabType);
    void announceSignIn();
    void sendCalculateSize();
    void sendSizeCalculationMessage(const QString &type);
    bool deduplicationEnabled(const QString &userName) const;
    void applyAccountKind(const QVariantMap &userDetails, const QVariantMap &accountDetails, bool zarn);
    void retireDBManager(DBManagerWorker *manager);
    void renewListingDBManager();
    void renewLocalDBManager();
    bool isStorageAccount() const;
    void postEnablePreferences();
    // What the steps of one post-login sequence share.
    struct SignInContext {
        QString userName;
        bool zarn = false;
        bool afterSignOut = false;
        bool firstHere = false;
    };
    void prepareAccountFiles(const SignInContext &context);
    void setUpAccount(const SignInContext &context);
    void moveEarlierComputerFiles(const QString &userName);
    void showSignedInWindow(const SignInContext &context);
    void startAccountSession(const SignInContext &context);
    void finishSignIn(const SignInContext &context);
    void endThinClientSession();
    void setFullDiskAccessControlsShown(bool shown);
    void watchVolumes();
    void retrieveRsyncSettings();
    static QString proxySettingsFile();
    static QString transferUtilityPath();
    void createDeleteController();
    void initialiseFileSystemControllers(bool afterSignOut);
    QString userKind() const;

    // Closing steps.
    struct ClosingJobs {
        bool onlineBackup = false;
        bool networkDriveBackup = false;
        bool restore = false;
        bool localBackup = false;
    };
    ClosingJobs runningJobsAtClose() const;
    bool closeAfterQuestions();
    // The close's steps once its questions are answered; asked: a question
    // about running jobs was answered.
    void closeAfterAnswers(bool asked);
    void askToSaveUnsavedSettings();
    // The step every ending takes (the window's close, Quit, the session's
    // end, a sign-out): the waits for the service stop where they are, and
    // the notices still waiting (of saves and checks nobody asked for) are
    // traced, not shown. Once the application ends, nothing more is asked:
    // a question is traced and left unanswered.
    enum class Ending { SignOut, Application };
    void beginEnding(Ending ending);
    bool mSessionEnding = false;
    bool mApplicationEnding = false;
    // Counts the endings begun: an answer of the utility that arrives after
    // one (an encoding a sign-in was waiting for) takes the sign-in no
    // further.
    quint64 mEndingsBegun = 0;
    // Lets the event loop run for the time, scaled by the delay scale.
    void settle(int milliseconds);

    // Start-up steps.
    void readThinClientState();
    void fillOperationTypes();
    void carryOverOlderSettings(const QString &userName);
    void createViewControllers();
    // The tab list; the deduplicated trash view when asked or for a
    // deduplicated account.
    void installTabList(bool dedupTrash = false);
    QString lastSignInUserName() const;
    // The backup view's requests and questions, answered by the views
    // beside it.
    void wireBackupView(BackupViewController *view);
    void wireBackupContainer(DedupBackupContainerViewController *container);
public:
    // Hand the local backup view and the scheduler's backup-type menu to a
    // backup container, which knows neither view folder.
    static void handLocalBackupView(DedupBackupContainerViewController *container, LocalBackupViewController *local);
    static void handScheduler(DedupBackupContainerViewController *container, SchedulerController *scheduler);
private:
    // Takes ownership and becomes the controller's session.
    template <typename T> T *adopt(T *controller)
    {
        if (controller) {
            controller->setParent(this);
            controller->setSession(this);
            wireView(controller);
        }
        return controller;
    }
    // The requests a view makes of its siblings, connected when it is
    // adopted; a view without any is left as it is.
    void wireView(QObject *) {}
    // The backup-set views (OVMainControllerBackupSetViews.cpp).
    void wireView(BackupsetViewController *table);
    void wireView(ExcludeViewController *exclusions);
    void wireView(LocalBackupViewController *local);
    // The Cloud Drive: the account side kept for the program's life and
    // handed to each Cloud Drive view (OVMainControllerSync.cpp).
    void wireView(SyncViewController *sync);
    SyncAccount &syncAccount();
    SyncAccount *mSyncAccount = nullptr;
    // The backup tab's state the set views consult, answered from the backup view.
    void answerBackupTabQueries();
    // The requests of the sign-in and restore views to the views around
    // them, connected where each view is handed over.
    void wireLoginView(LoginViewController *login);
    void wireRemoteView(RemoteViewController *remote);
    void resetViewsForSignedOut(bool leaveSnapshot, bool clearTabSelection);
    std::unique_ptr<SignInTabs> mSignInTabs;

    // The session state the views read and set through the accessors above.
    SessionState mSessionState;
    SessionState::Flags &mState = mSessionState.flags;
    DaemonClient *mDaemon = nullptr;
    QList<DaemonAlert> mDaemonAlerts;
    std::optional<DaemonAlert> mDaemonAlertOnScreen;
    bool mHandlingDaemonFrame = false;
    bool mPostLoginRunning = false;
    // An answer the post-login sequence already has, else a new encoding.
    // accountDetails: the account the encoding is for (its kind chooses the
    // escaping).
    void encodeThen(const QString &text, const QVariantMap &accountDetails,
                    std::function<void(const QString &encoded)> done);
    // false when the post-login sequence needs no encoding or has its
    // answers; else resume runs once they are in (true).
    bool waitForPostLoginEncodings(std::function<void()> resume);
    QStringList postLoginEncodingTexts() const;
    void encodeForPostLogin(QStringList texts, std::function<void()> resume);
    void handOverSignIn();
    QString encryptionDetailsText() const;
    void finishUserData(const QVariantMap &userDetails, const QVariantMap &accountDetails, bool zarn);
    void refreshAfterAuthList();
    // The answers of the encodings run before the post-login sequence,
    // by text; kept only while the sequence runs.
    QHash<QString, QString> mSignInEncodings;
    bool mSignInEncodingsPending = false;
    bool mSignInEncodingsReady = false;
    QList<std::function<void()>> mAfterSignInHandOver;
    bool mDaemonAlertsScheduled = false;
    QStringList &mCurrentProcess = mSessionState.currentProcess;
    QVariantMap &mOperationTypes = mSessionState.operationTypes;
    QVariantMap &mAccountDetails = mSessionState.accountDetails;
    QVariantMap &mUserDetails = mSessionState.userDetails;
    double mDelayScale = 1.0;
    // Changes at each sign-out and each database-type query.
    quint64 mSessionSerial = 0;
    QString &mLoggedInprofileName = mSessionState.loggedInProfileName;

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
    // A second message channel beside the daemon link; nothing opens one yet.
    MessageSendingModule *mIPCWithWeb = nullptr;
    QPointer<OrvaneDBManager> mDBManager;
    QPointer<LocalOrvaneDBManager> mLocalDBManager;
    QList<QPointer<DBManagerWorker>> mRetiredDBManagers;

    AccountFiles mAccountFiles;

    // Quota.
    void setUpQuota();
    void upgradeTokenReplyReceived(const QByteArray &data);
    Quota *mQuota = nullptr;
    QPointer<ScriptURLConnection> mGetAccessTokenConnection;
    // The proxy check before the upgrade page's token.
    ProxyGate mUpgradeGate;
    PageOpener mPageOpener;
    WritabilityTest mWritabilityTest;
    QPointer<QObject> mDeleteController;
    QPointer<CGIQuotaController> mCGIQuotaController;
    bool mIsDedupUserLoginFirstTime = false;
    bool mIsFromLogin = false;
    QPointer<platform::MountWatcher> mMountWatcher;
    bool mFramesHeld = false;

    // Tunnel, full disk access and the system observers.
    QThreadPool *mStunnelQueue = nullptr;
    QTimer mFullDiskAccessTimer;
    Clock mClock;
    // Made when the observers are registered.
    QPointer<platform::SessionWatcher> mSessionWatcher;
    // Signed in: power-off is held until the stops are written.
    bool mHoldPowerOff = false;
    // Stops the console user's jobs of the account that the filter picks
    // (operation type, start type or -1 when missing).
    void stopProfileJobs(const std::function<bool(int type, int startType)> &shouldStop);
    void updateDestinationPermissionFile(const QString &drive);

public:
    // --- Session logs and records (OVMainControllerSessionLogs.cpp) ---
    void sendSessionLogInformationWithOperation(const QString &operation, qint64 totalFileCount, qint64 syncFileCount,
                                                const QString &sessionLogFilePath, const QString &duration,
                                                bool isDisplayMinusInsteadOfZero) override;
    void sessionLogInformation(const QVariantMap &request) override;
    void sessionLogsUploadWithOperationsDetails(const QVariantMap &details) override;
    void updateDesktopBackupReport(const QString &operation) override;
    void updateFinalStatusSummaryInDesktopBackupReport(const QString &operation) override;
    void appendSessionXmlLogMessage(const QString &record);
    QString logXmlFilePath() const;
    QString operationType(const QString &name) const;
    bool getTimeFormat() const;
    // The session text file the last upload step saw, or "No File".
    QString onlineLogSessionFiles() const;

private:
    SessionLogs mSessionLogs{[this] { return mpcName(); }};
    // --- end ---
};
