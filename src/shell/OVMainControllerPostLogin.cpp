// The post-login sequence: account files, a new daemon link and the sign-in
// announcements, the machine-details rule and the installed-time file.
// Steps that belong to views and to other controllers are reached through
// their own members; each stays small until its owner fills it.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "settings/SettingsViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/MountWatcher.h"
#include "restore/RemoteViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "settings/SchedulerController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "session/MonitorLogsRequest.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The second AutoLogin message and the file enumeration are timed from the same moment in
// announceSignIn(). With 10000 ms and 12000 ms the enumeration starts about 2 seconds after the
// second message; keep the enumeration delay the larger one if either value changes.
const int kSecondAutoLoginDelayMs = 10000;
const int kEnumerationStartDelayMs = 12000;
const int kGuidesOffDelayMs = 10000;
// Used twice in a row by endThinClientSession(): 5 seconds until the message, then another 5 until
// the request to quit, about 10 seconds in all.
const int kThinClientStepMs = 5000;

using SessionValues::applicationFile;
using SessionValues::createWhenMissing;
using SessionValues::postNotification;
using SessionValues::trace;
using SessionValues::writeDictionary;

} // namespace

// Runs the five steps of the sequence in a fixed order. The method hands itself to
// waitForPostLoginEncodings() as the continuation, so it may start more than once for one sign-in.
// Nothing with an effect may be placed above that wait, or it would be repeated when the answers
// arrive.
void OVMainController::onSuccessfulLogin()
{
    // The sequence runs whole and in order once the utility's encodings it
    // needs have answered.
    if (waitForPostLoginEncodings([this] { onSuccessfulLogin(); }))
        return;
    setFullDiskAccessControlsShown(false);
    // Cleared before showSignedInWindow() separates the network drive data, and read later by
    // announceSignIn() to decide on the enumeration. Clearing it further down would let a value
    // from an earlier sign-in take part.
    mState.isNetworkDriveDataSeprated = false;
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setIsLoggedIn(true);
    mState.isLoginCompleted = true;
    trace(QStringLiteral("onSuccessfulLogin Called"));
    if (mSettingsView)
        mSettingsView->setIsLoginSuccessForVerifySucess(true);
    mCurrentProcess.clear();
    // This stands above the once-only guard on purpose of order: after a failed encryption
    // verification the details are written again even if the sequence itself has already run.
    // Clearing the flag limits this to one time per failure.
    if (mState.isEncyptionVerificationFailed) {
        writeSignInDetails();
        setEncryptionDetails();
        mState.isEncyptionVerificationFailed = false;
    }
    // Lets the sequence through once until the flag is reset elsewhere. It is set before the steps
    // begin, so a call that arrives while they are running also returns here.
    if (mState.isPvtKeyValidatedcalledOnce)
        return;
    trace(QStringLiteral("On Successful login called"));
    mState.isPvtKeyValidatedcalledOnce = true;
    if (mUserDetails.isEmpty())
        return;

    // The answers are taken once and passed to each step, because the steps change their sources.
    // For example, showSignedInWindow() clears the login view's disconnected state, while
    // context.afterSignOut keeps the value from before. Without a login view both afterSignOut and
    // firstHere are false.
    SignInContext context;
    context.userName = mUserDetails.value(QStringLiteral("OrvaneUsername")).toString();
    context.zarn = SessionValues::isTrue(mAccountDetails.value(QStringLiteral("IsZarn")));
    context.afterSignOut = mLoginView && mLoginView->isDisconnected();
    context.firstHere = mLoginView && mLoginView->isFirstTimeLogin();
    // Stays true through all five steps and is cleared before scheduleDaemonAlerts(), so that call
    // already sees the sequence as finished. An early return added between the two assignments
    // would leave it set.
    mPostLoginRunning = true;
    prepareAccountFiles(context);
    setUpAccount(context);
    showSignedInWindow(context);
    startAccountSession(context);
    finishSignIn(context);
    mPostLoginRunning = false;
    scheduleDaemonAlerts();
}

// Account files before User is filled.
void OVMainController::prepareAccountFiles(const SignInContext &context)
{
    const QString &userName = context.userName;
    // Starting values for the failure record: no failures, the popup not yet shown, and the
    // current UTC time as the last success.
    createWhenMissing(SessionValues::keyPath(QStringLiteral("BackupFailCountFilePath"), userName),
                      {{QStringLiteral("BackupFailUser"), userName},
                       {QStringLiteral("BackupSuccessTime"), QDateTime::currentDateTimeUtc()},
                       {QStringLiteral("IsPopShown"), false},
                       {QStringLiteral("BackuoFailCount"), 0}});
    // The name is handed over before the applicationFile() lookups below, which pass only a file
    // number, whereas keyPath() is given the user name directly.
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(userName);
    // An offline login keeps the canceled marker. Without a login view the condition is true as
    // well, so the marker is removed. The e-mail notification marker below goes in either case.
    if (!(mLoginView && mLoginView->mIsOfflineLogin()))
        QFile::remove(SessionValues::keyPath(QStringLiteral("AccountCanceledFilePath"), userName));
    QFile::remove(SessionValues::keyPath(QStringLiteral("EmailNotificationAccountCanceledFilePath"), userName));
    // The two folders get different access: the user folder is made secret, the root user folder
    // shared. Keep the modes with their folders when changing this pair.
    platform::FileModes::makeFolders(applicationFile(ApplicationFile::UserFolder), platform::FileAccess::Secret);
    platform::FileModes::makeFolders(applicationFile(ApplicationFile::RootUserFolder), platform::FileAccess::Shared);
    // User is filled only later, in setUpAccount(), so isZarnUser() still describes the previous
    // account here. The test therefore finds a change from another kind of account to a zarn one
    // after a sign-out, and leaves an empty file as the mark. After User is filled the same test
    // could no longer see the change.
    if (context.afterSignOut && context.zarn && !User::sharedUser()->isZarnUser())
        platform::AtomicFile::write(SessionValues::keyPath(QStringLiteral("RsyncSwitchFile"), userName), QByteArray());
    // Must be worked out before moveEarlierComputerFiles() handles the same backup set path, since
    // a file that turns up there would make this sign-in look like a later one.
    mIsDedupUserLoginFirstTime =
        HCUtility::isDedupUser() && !QFileInfo::exists(applicationFile(ApplicationFile::BackupsetPath));
    if (context.zarn)
        setEncryptionDetails();
    watchVolumes();
}

// User filled, older files moved in, the account's status files.
void OVMainController::setUpAccount(const SignInContext &context)
{
    // From here on User::sharedUser() describes the account that is signing in. The later steps
    // read its name and kind, among them announceSignIn() and daemonUserType(), so this has to
    // stay ahead of them.
    setUserDataWithAccountDetails(mUserDetails, mAccountDetails);
    // Reset first, so that a value from an earlier account does not remain when the server lookup
    // below is skipped for a deduplicated account.
    User::sharedUser()->setIsNewDBZarnUser(false);
    if (!HCUtility::isDedupUser())
        fetchServerDBTypeForZarnUserWithDetails(mUserDetails);
    if (context.zarn)
        writeZarnStatusToFile();
    moveEarlierComputerFiles(context.userName);
    if (context.zarn)
        createCheckSums();
    // One Archive Cleanup button: the container's on deduplicated accounts,
    // the backup view's on the others.
    const bool dedup = HCUtility::isDedupUser();
    if (mBackupContainer)
        mBackupContainer->archiveCleanupButton()->setVisible(dedup);
    if (mBackupView)
        mBackupView->archiveCleanupButton()->setVisible(!dedup);
    showQuotaOfSignInReply();
    QFile::remove(applicationFile(ApplicationFile::DatabaseReIndexingStatusPath));
    writeSignInDetails();
    setAccountButtonForSignIn();
    if (context.zarn)
        writeDedupStatusInPlist();
}

// Passes the path of each set, size and destination file to the mover, one at a time. The local
// restore destination is the exception: it is deleted, not moved. The notification file is handled
// apart because its path is built from the user name.
void OVMainController::moveEarlierComputerFiles(const QString &userName)
{
    for (int number : {ApplicationFile::BackupsetPath, ApplicationFile::LocalBackupsetPath,
                       ApplicationFile::RestoresetPath, ApplicationFile::BackupsetSizePath,
                       ApplicationFile::LocalBackupsetSizePath, ApplicationFile::LocalRestoresetPath,
                       ApplicationFile::RestoreSetSizePath, ApplicationFile::LocalRestoreSetSizePath,
                       ApplicationFile::DestinationDrivePath})
        moveBackupSetPlistFilesToPath(applicationFile(number));
    QFile::remove(applicationFile(ApplicationFile::LocalRestoreDestinationDrivePath));
    moveBackupSetPlistFilesToPath(SessionValues::keyPath(QStringLiteral("NotificationDetailsFilePath"), userName));
}

// The signed-in tab area, the account's objects and views.
void OVMainController::showSignedInWindow(const SignInContext &context)
{
    setTabViewControllerItems(false);
    if (OVTabViewController *tabs = mTabViewControllerPtr) {
        tabs->mLoginContainerView()->hide();
        trace(QStringLiteral("Login:Onsucessfull login will hide"));
        tabs->enableScheduleEventButtons();
        tabs->mainBGView()->show();
        tabs->setIsExitFromViewLog(false);
        // Here and in the steps below, stepTaken names the call that follows and is emitted before
        // it. Keep each pair together, and change the text when the call or its argument changes.
        emit stepTaken(QStringLiteral("tabs.refreshTableViewPostLogin"));
        tabs->refreshTableViewPostLogin();
    }
    if (mBackupView)
        mBackupView->mappedDriveAdded();
    // A new sign-in starts on the online pane.
    if (mBackupContainer && mBackupContainer->localBackupRadioButtonImageName() == QLatin1String("radio_btn_slctd"))
        mBackupContainer->isOnlineTab(true);
    refreshViewForPrivateCloud();
    if (mMainWindow)
        mMainWindow->activateWindow();
    // Views are enabled as a whole first and the backup set locks are applied afterwards. The
    // other order would let the general enabling override the locks.
    setEnableViews(true);
    applyBackupSetLocks();

    if (context.zarn)
        restoreLocalBackupDestination();
    else if (mRemoteView) {
        emit stepTaken(QStringLiteral("remote.setTableColumnHeader"));
        mRemoteView->setTableColumnHeader();
    }
    // An account known here whose online set file is gone gets the default
    // selection again. The local tree has no such selection: without its set
    // file it already shows everything unticked.
    if (!context.firstHere && !QFileInfo::exists(applicationFile(ApplicationFile::BackupsetPath)) && mBackupView
        && mBackupView->fileSystemController()) {
        emit stepTaken(QStringLiteral("onlineTree.setDefaultBackupSetCheckStateToOne:0"));
        mBackupView->fileSystemController()->setDefaultBackupSetCheckStateToOne(false);
    }
    // On deduplicated accounts the network drive data is separated here, ahead of
    // announceSignIn(), which checks isNetworkDriveDataSeprated. Other accounts only need the
    // container's main view set up.
    if (HCUtility::isDedupUser())
        seprateNetworkDriveData();
    else if (mBackupContainer)
        mBackupContainer->setMainUI();
    // Uses the value saved in the context. After a sign-out the user object is changed and the
    // restore view reset; in the other case the objects are initialised from the start.
    if (context.afterSignOut) {
        changeUserObject();
        if (mRemoteView) {
            emit stepTaken(QStringLiteral("remote.resetOnlieRestoreUI"));
            mRemoteView->resetOnlieRestoreUI();
        }
    } else {
        initialiseAllObjects();
    }
    if (mLocalBackupView) {
        emit stepTaken(QStringLiteral("local.changeBackupType:0"));
        mLocalBackupView->changeBackupType(0);
    }
    // Ends the disconnected state for the login view. Code below this point has to use
    // context.afterSignOut if it needs to know how the sign-in began.
    if (mLoginView)
        mLoginView->setIsDisconnected(false);
    if (mRemoteView)
        mRemoteView->setRestoreDestinationUI();
    if (mDedupTrashView)
        mDedupTrashView->resetView();
}

// The daemon link, the announcements, the account's databases.
void OVMainController::startAccountSession(const SignInContext &context)
{
    // The socket is created and connected before any message of this step is sent. mDaemon is used
    // without a null check right after, so it must exist by then.
    createDaemonSocket();
    connectToDaemon();
    mDaemon->setDaemonRestarted(false);
    const QString lowerName = context.userName.toLower();
    if (context.zarn && mRemoteView) {
        emit stepTaken(QStringLiteral("remote.writeInRootDeviceInfoForUser:") + lowerName);
        mRemoteView->writeInRootDeviceInfoForUser(lowerName, QVariant());
    }
    mState.isFirstLogin = false;
    // All three flags are set before performSyncLogin(), so that values left from an earlier
    // sign-in do not reach it.
    if (context.zarn) {
        mState.isPerformSyncLogingCalledOnce = false;
        mState.handleSyncEnable = false;
        mIsFromLogin = true;
        emit stepTaken(QStringLiteral("performSyncLogin"));
        performSyncLogin();
    }
    if (context.firstHere)
        didLoginForFirstTime(true);
    // The guide flags are the opposite of firstHere: a first sign-in passes false, so the guide
    // counts as not yet called, and a known account passes true.
    if (mRemoteView) {
        emit stepTaken(QStringLiteral("remote.guideShown:%1").arg(!context.firstHere));
        mRemoteView->setRemoteGuideCalledOnce(!context.firstHere);
    }
    if (mScheduler)
        mScheduler->setMSchedulerGuideCalledOnce(!context.firstHere);

    // Needs the daemon link from the top of this method and the User filled in setUpAccount(). The
    // size request further down is sent after it, so the login message goes out first.
    announceSignIn();
    writeDeduplicationFlowValueIfItIsEnabledInLogin(mUserDetails);
    if (!context.zarn)
        CheckLocalizedLanguageForRSyncAccount();
    if (context.zarn)
        createWhenMissing(applicationFile(ApplicationFile::ArchiveCleanupRecreateDBDetails),
                          {{QStringLiteral("ShouldRecreateDB"), false}});
    if (!context.firstHere)
        sendCalculateSize();
    // Second call for the device information, this time with an empty name. The first, with the
    // lower-case user name, comes before the sync login and the announcements; the two are not
    // interchangeable.
    if (context.zarn && mRemoteView) {
        emit stepTaken(QStringLiteral("remote.writeInRootDeviceInfoForUser:"));
        mRemoteView->writeInRootDeviceInfoForUser(QString(), QVariant());
    }

    if (mScheduler)
        mScheduler->onLoginSuccessForUser(User::sharedUser());
    if (mBackupsetView)
        mBackupsetView->startBackupSetTimer();
    if (mLocalBackupView) {
        emit stepTaken(QStringLiteral("local.startBackupSetTimer"));
        mLocalBackupView->startBackupSetTimer();
    }
    if (mBackupsetView)
        mBackupsetView->setTableMenu();
    if (mNetworkDriveBackupSetView)
        mNetworkDriveBackupSetView->setTableMenu();
    if (mLocalBackupView)
        mLocalBackupView->setTableMenu();

    // The listing database manager is renewed for every account, the local one for zarn accounts
    // only.
    renewListingDBManager();
    removeListingDatabaseKey();
    if (context.zarn)
        renewLocalDBManager();
}

// Web management, machine details, the settings and the closing steps.
void OVMainController::finishSignIn(const SignInContext &context)
{
    const QString &userName = context.userName;
    if (!isMagicFileExists())
        initialiseWebManagement();
    QFile::remove(SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), userName));
    validatePasswordOfScheduledJobs();
    if (mBackupView)
        mBackupView->resetView();
    if (mLocalBackupView)
        mLocalBackupView->resetView();
    if (mRemoteView)
        mRemoteView->resetView();
    if (mBackupView && mBackupView->fileSystemController())
        mBackupView->fileSystemController()->resetView();
    // The kind of account is tested first, so shouldEnableSSL() is not even asked for a zarn
    // account.
    if (!context.zarn && shouldEnableSSL()) {
        emit stepTaken(QStringLiteral("launchStunnel"));
        launchStunnel();
    }

    createWhenMissing(SessionValues::keyPath(QStringLiteral("InstalledTimeFilePath")),
                      {{QStringLiteral("AppInstalledTime"), QDateTime::currentDateTimeUtc()}});
    if (context.zarn) {
        const QString marker = SessionValues::keyPath(QStringLiteral("UpdateUserMachineDetails"));
        // One of three reasons is enough: the marker file, the rule in
        // shouldUpdateMachineDetails(), or a first sign-in. With no marker, a false rule and a
        // known account, nothing is updated. An existing marker is removed right after the call,
        // so it causes one update, not one at each sign-in.
        if (QFileInfo::exists(marker) || shouldUpdateMachineDetails() || context.firstHere) {
            updateUserMachineDetails();
            QFile::remove(marker);
        }
    }
    if (mSettingsView) {
        emit stepTaken(context.zarn ? QStringLiteral("settings.resetSettingsTabZarnUser")
                                    : QStringLiteral("settings.resetSettingsTabRsyncUser"));
        if (context.zarn)
            mSettingsView->resetSettingsTabZarnUser();
        else
            mSettingsView->resetSettingsTabRsyncUser();
    }
    postNotification(QStringLiteral("setRemoteManage"));
    // Sent with tag 0, like the size and backup set messages; kLoginTag is kept for the AutoLogin
    // and NormalLogin messages.
    sendDataTag({{QStringLiteral("type"), QStringLiteral("RemoteManage")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                              {QStringLiteral("UserName"), userName},
                              {QStringLiteral("ChannelType"), QStringLiteral("EnableDisable")},
                              {QStringLiteral("block"), false},
                              {QStringLiteral("OnLogin"), true}}}},
                0);
    if (mTabViewControllerPtr) {
        emit stepTaken(QStringLiteral("tabs.setUpButtons"));
        mTabViewControllerPtr->setUpButtons();
    }
    if (mLoginView) {
        mLoginView->updateUI();
        mLoginView->updateUIForSSOLogin();
    }
    trace(QStringLiteral("-------   HIDING mLoginContainerView post login --------"));
    if (HCUtility::isDedupUser())
        writeEnumerationVerifySelectionSettingsPlist();
    // Only starts a timer and returns, so the remaining steps still run for a thin client before
    // the application is asked to quit.
    if (mState.isThinClient)
        endThinClientSession();
    if (mTabViewControllerPtr && MonitorLogsRequest::hasViewLogsMarker())
        mTabViewControllerPtr->loadViewLog(true);
    // QFile::remove() returns true only when a file was really deleted, so the trace does not
    // appear when there was none.
    if (QFile::remove(applicationFile(ApplicationFile::MachineAdoptStatus)))
        trace(QStringLiteral("Removed machineAdoptStatus plist"));
    if (mTabViewControllerPtr) {
        // userKind() is empty for an account that is neither a sub-account nor on one of the two
        // named plans; the text then has nothing between the colon and the comma.
        emit stepTaken(QStringLiteral("tabs.setButtonFrameAccordingToUserTypeForAccoutType:%1,%2")
                           .arg(userKind())
                           .arg(isLoginCompleted()));
        mTabViewControllerPtr->setButtonFrameAccordingToUserTypeForAccoutType(userKind(), isLoginCompleted());
    }
    afterDelay(kGuidesOffDelayMs, [this] { displayGuide(false); });
    if (mBackupView)
        mBackupView->setForcefullyClosedFDAWindow(false);
    // Despite its name this holds the current time, not a limit. It is set just before the disk
    // access check so that the check starts with a fresh value.
    mState.maxLimitForFDATimer = QDateTime::currentDateTimeUtc();
    emit stepTaken(QStringLiteral("shouldCheckFullDiskAccess"));
    shouldCheckFullDiskAccess();
}

// The second timer is started inside the first, so its 5 seconds count from the message and the
// window reset. The quit is only a signal; its receiver has to close the application.
void OVMainController::endThinClientSession()
{
    afterDelay(kThinClientStepMs, [this] {
        postNotification(QStringLiteral("LoginSuccessForThinClient"),
                         {{QStringLiteral("message"),
                           QStringLiteral("You have signed in successfully. Backup, restore and settings of this "
                                          "computer are managed on the %1 web site.")
                               .arg(HCLocalizedString(QStringLiteral("ApplicationName")))}});
        resetThinClientWindow();
        afterDelay(kThinClientStepMs, [this] { emit applicationShouldQuit(); });
    });
}

void OVMainController::setFullDiskAccessControlsShown(bool shown)
{
    if (mNetworkDriveBackupSetView)
        mNetworkDriveBackupSetView->setShowFDAControls(shown);
    if (mBackupsetView)
        mBackupsetView->setShowFDAControls(shown);
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setShowFDAControls(shown);
}

void OVMainController::watchVolumes()
{
    // This method runs at each full sign-in, but the watcher is created and connected once. A
    // second connection would handle every mount twice. The watcher has this controller as its
    // parent and is deleted with it.
    if (!mMountWatcher) {
        mMountWatcher = new platform::MountWatcher(this);
        connect(mMountWatcher, &platform::MountWatcher::volumeDidMount, this, [this](const QVariantMap &info) {
            VolumeDidMount(info.value(QStringLiteral("NSDevicePath")).toString());
        });
    }
    if (mLocalBackupView)
        mLocalBackupView->monitorVolumes();
    if (mBackupView && mBackupView->fileSystemController()) {
        emit stepTaken(QStringLiteral("onlineTree.monitorVolumes"));
        mBackupView->fileSystemController()->monitorVolumes();
    }
    if (mLocalBackupView && mLocalBackupView->fileSystemController()) {
        emit stepTaken(QStringLiteral("localTree.monitorVolumes"));
        mLocalBackupView->fileSystemController()->monitorVolumes();
    }
}

// A sub-account is recognised first, whatever its plan: SubAccount "true" with plan "Unlimited"
// gives "SubAccount". The comparisons are exact, so "True" or "1" does not count, and an unlisted
// plan gives an empty string.
QString OVMainController::userKind() const
{
    if (mAccountDetails.value(QStringLiteral("SubAccount")).toString() == QLatin1String("true"))
        return QStringLiteral("SubAccount");
    const QString plan = mAccountDetails.value(QStringLiteral("AccountPlanType")).toString();
    if (plan == QLatin1String("Unlimited") || plan == QLatin1String("MobileOnly"))
        return plan;
    return QString();
}

// The number sent to the daemon: 2 for an account that is not zarn, 1 for a zarn account on a
// deduplicating server, 0 for other zarn accounts. The account is tested first, so the server does
// not matter for the value 2.
int OVMainController::daemonUserType() const
{
    if (!User::sharedUser()->isZarnUser())
        return 2;
    return HCUtility::isDedupServer() ? 1 : 0;
}

void OVMainController::announceSignIn()
{
    const QString userName = User::sharedUser()->UserName();
    QVariantMap data{{QStringLiteral("profileName"), mLoggedInprofileName},
                     {QStringLiteral("orvaneUserName"), userName}};
    const bool dedup = HCUtility::isDedupServer();
    // An automatic login sends its own message and returns, so it neither resets the file count
    // nor reports changed backup sets.
    if (mLoginView && mLoginView->isAutoLogin()) {
        data.insert(QStringLiteral("userType"), daemonUserType());
        sendDataTag({{QStringLiteral("type"), QStringLiteral("AutoLogin")}, {QStringLiteral("data"), data}},
                    kLoginTag);
        if (dedup) {
            afterDelay(kSecondAutoLoginDelayMs, [this] { sendAutologin(); });
            // The flag is checked now, when the timers are set, while the backup view is checked
            // when the timer fires, in case it is gone by then.
            if (mState.isNetworkDriveDataSeprated) {
                afterDelay(kEnumerationStartDelayMs, [this] {
                    if (mBackupView)
                        mBackupView->startEnumerationForFiles(QVariant());
                });
            }
        }
        return;
    }
    // If the sign-in reply has deduplication on, the type is fixed at 1 and the user's own setting
    // is added. Otherwise the type comes from daemonUserType() and the message has no
    // dedup_enabled entry.
    if (SessionValues::isTrue(mUserDetails.value(QStringLiteral("dedup_enabled")))) {
        data.insert(QStringLiteral("userType"), 1);
        data.insert(QStringLiteral("dedup_enabled"), deduplicationEnabled(userName));
    } else {
        data.insert(QStringLiteral("userType"), daemonUserType());
    }
    sendDataTag({{QStringLiteral("type"), QStringLiteral("NormalLogin")}, {QStringLiteral("data"), data}}, kLoginTag);
    if (mBackupsetView)
        mBackupsetView->updateFileCount({{QStringLiteral("fileCount"), 0}, {QStringLiteral("fileSize"), QStringLiteral("0.0 bytes")}});
    // One BackupSetChanged message is sent per entry: a deduplicating server gets only "Local",
    // others get "Online" and then "Local".
    const QStringList changes = dedup ? QStringList{QStringLiteral("Local")}
                                      : QStringList{QStringLiteral("Online"), QStringLiteral("Local")};
    for (const QString &change : changes) {
        sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupSetChanged")},
                     {QStringLiteral("data"),
                      QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                  {QStringLiteral("UserName"), userName},
                                  {QStringLiteral("ChangeType"), change}}}},
                    0);
    }
}

// The saved setting wins whenever its file exists. Only without a file does the default apply, and
// it is the opposite of optimizeCpuDefaultValue(): true there gives false here.
bool OVMainController::deduplicationEnabled(const QString &userName) const
{
    bool exists = false;
    const QVariantMap settings = platform::PropertyList::readDictionary(
        SessionValues::keyPath(QStringLiteral("DeduplicationSettingFilePath"), userName), &exists);
    if (!exists)
        return !HCUtility::optimizeCpuDefaultValue();
    return SessionValues::isTrue(settings.value(QStringLiteral("deduplicationEnabled")));
}

void OVMainController::sendCalculateSize()
{
    sendSizeCalculationMessage(QStringLiteral("CalculateSize"));
}

// "CalculateSize" and "StopSizeCalculation" name this user's profile alike.
void OVMainController::sendSizeCalculationMessage(const QString &type)
{
    // The type here is only 1 or 0, decided by the server alone. Unlike daemonUserType(), it does
    // not mark an account that is not zarn with 2.
    sendDataTag({{QStringLiteral("type"), type},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()},
                              {QStringLiteral("userType"), HCUtility::isDedupServer() ? 1 : 0}}}},
                0);
}

// Repeats the AutoLogin message, marked with Time "Second" and without a userType. As it is called
// from a timer, the profile and user name are those in force when the delay ends.
void OVMainController::sendAutologin()
{
    sendDataTag({{QStringLiteral("type"), QStringLiteral("AutoLogin")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()},
                              {QStringLiteral("Time"), QStringLiteral("Second")}}}},
                kLoginTag);
}

// Writes the same mUserDetails to both files, so they stay alike. It is called in setUpAccount()
// and also after a failed encryption verification; both files need the secret access mode.
void OVMainController::writeSignInDetails()
{
    // Both hold scrambled passwords.
    writeDictionary(applicationFile(ApplicationFile::LastUserLoginDetailsFilePath), mUserDetails,
                    platform::FileAccess::Secret);
    writeDictionary(applicationFile(ApplicationFile::LoginDetailsFilePath), mUserDetails,
                    platform::FileAccess::Secret);
}
