// The account's controllers at sign-in: the views initialised for the
// account, the delete and quota controllers, the network-drive split, the
// tab list, the first-sign-in guides and the small account settings the
// sequence reads and writes.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"
#include "backupset/NetworkSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/VerifySelectionSettings.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/net/CGIQuotaController.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVTabViewController.h"
#include "session/ReadForRewrite.h"
#include "session/SessionValues.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/operations/ZarnDeleteController.h"
#include "sync/SyncViewController.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Brings the views and controllers in line with the account that User::sharedUser() holds.
// initialiseAllObjects makes the quota controller and initialises the views; changeUserObject goes
// over the same objects again when the account changes, keeping the quota controller and replacing
// the delete controller. Both then start the quota, reload the backup-set trees under the new user
// name and post the notification that enables the preferences. Views may be absent, so they are
// tested before use, and stepTaken announces a number of the steps just before they run. The
// remaining methods handle the first sign-in, the network-drive split and small settings kept in
// files.
const int kBackupSetReloadDelayMs = 5000;

} // namespace

CGIQuotaController *OVMainController::quotaController() const
{
    return mCGIQuotaController;
}

bool OVMainController::isStorageAccount() const
{
    return User::sharedUser()->isZarnUser();
}

QString OVMainController::proxySettingsFile()
{
    return SessionValues::applicationFile(ApplicationFile::ProxySetting);
}

QString OVMainController::transferUtilityPath()
{
    return HCLocalizedString(QStringLiteral("ExecuterPathZarn"));
}

void OVMainController::postEnablePreferences()
{
    postDistributedNotification(QStringLiteral("EnablePreferencesNotification"));
}

// The backup view is visited twice: its preferences load before the other views are touched, its
// initializers run only after the quota has started. The delete controller is made before the
// search and trash views are initialised, so mDeleteController already belongs to the new account
// when they run.
void OVMainController::initialiseAllObjects()
{
    mCGIQuotaController = new CGIQuotaController(this);
    setUserAndProxyToObject(mCGIQuotaController.data());
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.loadPrefrences"));
        mBackupView->loadPrefrences();
    }
    if (mLocalBackupView) {
        emit stepTaken(QStringLiteral("local.initializers"));
        mLocalBackupView->initializers();
    }
    if (mRemoteView) {
        emit stepTaken(QStringLiteral("remote.initializers"));
        mRemoteView->initializers();
        mRemoteView->setMenuForRemoteView();
    }
    createDeleteController();
    if (mSearchView)
        mSearchView->initializers();
    if (mTrashView)
        mTrashView->initializers();
    if (mDedupTrashView)
        mDedupTrashView->initializers();
    emit stepTaken(QStringLiteral("startQuotaAtSignIn"));
    startQuotaAtSignIn();
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.initializers"));
        mBackupView->initializers();
    }
    initialiseFileSystemControllers(false);
    postEnablePreferences();
}

void OVMainController::changeUserObject()
{
    setUserAndProxyToObject(mCGIQuotaController.data());
    // deleteLater keeps the old controller alive until the event loop runs again, so a call still
    // on the stack can finish. The member is nulled at once, and stays null while the backup and
    // restore views are re-initialised, until createDeleteController fills it.
    if (mDeleteController)
        mDeleteController->deleteLater();
    mDeleteController = nullptr;
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.backupInitialise"));
        mBackupView->backupInitialise();
        emit stepTaken(QStringLiteral("backup.loadPrefrences"));
        mBackupView->loadPrefrences();
    }
    if (mRemoteView) {
        emit stepTaken(QStringLiteral("remote.restoreInitialise"));
        mRemoteView->restoreInitialise();
        mRemoteView->setMenuForRemoteView();
        // The empty string stands for "no reason": a dedup account passes "changeUser" to refresh,
        // any other account an invalid QVariant. The announced step is then
        // "remote.refresh:changeUser" or plain "remote.refresh:".
        const QString reason = HCUtility::isDedupUser() ? QStringLiteral("changeUser") : QString();
        emit stepTaken(QStringLiteral("remote.refresh:") + reason);
        mRemoteView->refresh(reason.isEmpty() ? QVariant() : QVariant(reason));
    }
    createDeleteController();
    if (mSearchView)
        mSearchView->initializersAfterDisconnect();
    if (mTrashView)
        mTrashView->initializersAfterDisconnect();
    if (mDedupTrashView)
        mDedupTrashView->initializersAfterDisconnect();
    emit stepTaken(QStringLiteral("startQuotaAtSignIn"));
    startQuotaAtSignIn();
    initialiseFileSystemControllers(true);
    // A default-constructed QDateTime is invalid, so no date from the previous account stays
    // behind in the tab list.
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setMQuotaCallDate(QDateTime());
    postEnablePreferences();
}

// The kind of account picks the class, and only the storage kind is handed the user and proxy
// here. The member is overwritten without releasing what it held, so a caller that replaces a
// controller must let go of the old one first, as changeUserObject does.
void OVMainController::createDeleteController()
{
    if (isStorageAccount()) {
        auto *controller = new ZarnDeleteController(this);
        setUserAndProxyToObject(controller);
        mDeleteController = controller;
    } else {
        mDeleteController = new RSyncDeleteController(this);
    }
}

void OVMainController::startQuotaAtSignIn()
{
    // Stopped before the account kind is looked at, so a reload left over from an rsync account
    // does not run on under a storage account. An rsync account starts it again below, after its
    // first load.
    stopRsyncQuotaReload();
    if (isStorageAccount()) {
        calQuota(QString());
        return;
    }
    loadQuotaDetails();
    startRsyncQuotaReload();
}

// The user name goes into a tree before anything is loaded, so that the load runs under the new
// account. After a sign-out the tree gets one more refresh, between the name and the load.
void OVMainController::initialiseFileSystemControllers(bool afterSignOut)
{
    const QString userName = User::sharedUser()->UserName();
    // Either entry may be null, when the view is absent or has no tree; the loop skips those.
    const QList<FileSystemController *> trees{mBackupView ? mBackupView->fileSystemController() : nullptr,
                                              mLocalBackupView ? mLocalBackupView->fileSystemController() : nullptr};
    for (FileSystemController *tree : trees) {
        if (!tree)
            continue;
        tree->setMUserName(userName);
        if (afterSignOut)
            tree->RefreshWithoutinitialize();
        tree->loadDataFromDisk();
        tree->RefreshWithinitialize();
    }
}

void OVMainController::seprateNetworkDriveData()
{
    if (mBackupView) {
        if (NetworkSystemController *network = mBackupView->networkSystemController())
            network->setMUserName(User::sharedUser()->UserName());
        FileSystemController *online = mBackupView->fileSystemController();
        // The scheduler is adjusted and the flag set only when the tree reports that it split the
        // sets. The flag does not depend on the scheduler being there, and the container's
        // setMainUI below runs in either case.
        if (online && online->seprateNetworkDriveBackupSet()) {
            if (mScheduler)
                mScheduler->setNetworkDriveScheduleDuringOverInstallation();
            mState.isNetworkDriveDataSeprated = true;
        }
    }
    if (mBackupContainer)
        mBackupContainer->setMainUI();
}

void OVMainController::refreshViewForPrivateCloud()
{
    if (mScheduler)
        mScheduler->loadBackupType();
    if (mBackupContainer)
        mBackupContainer->loadBackupType();
    if (mTabViewControllerPtr) {
        // A new Cloud Drive view for the account; installing the list drops
        // the one of an account without that layout.
        if (!HCUtility::isPrivateCloud() && isStorageAccount()) {
            // The old view is only marked for deletion, so it still exists while setSyncController
            // takes the new one. A private-cloud or rsync account skips this block but still gets
            // its tab list installed.
            if (mSyncView)
                mSyncView->deleteLater();
            setSyncController(new SyncViewController);
        }
        installTabList();
    }
    mState.mIsReIndexInProgress = false;
}

void OVMainController::willLoginForFirstTime(bool)
{
    displayGuide(true);
    if (mRemoteView) {
        emit stepTaken(QStringLiteral("remote.guideShown:0"));
        mRemoteView->setRemoteGuideCalledOnce(false);
    }
    if (mScheduler)
        mScheduler->setMSchedulerGuideCalledOnce(false);
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setMShouldShowLocalVisualHelp(true);
}

void OVMainController::didLoginForFirstTime(bool)
{
    User *user = User::sharedUser();
    // Both conditions must hold: a "MobileOnly" plan gets no default schedule even when
    // mUnlimtedAccess is true.
    if (mScheduler && user->mAccountPlanType() != QLatin1String("MobileOnly") && user->mUnlimtedAccess())
        mScheduler->createDefaultSchedule();
    // For a dedup account that is not flagged as signing in for the first time, this return skips
    // the default check state and both delayed reloads. The default schedule above is not
    // affected.
    if (HCUtility::isDedupUser() && !mIsDedupUserLoginFirstTime)
        return;
    if (mBackupView && mBackupView->fileSystemController()) {
        emit stepTaken(QStringLiteral("onlineTree.setDefaultBackupSetCheckStateToOne:1"));
        mBackupView->fileSystemController()->setDefaultBackupSetCheckStateToOne(true);
    }
    // The view is looked up when the 5000 ms are over, not now, so a view replaced in the meantime
    // is the one reloaded and a missing one is skipped.
    afterDelay(kBackupSetReloadDelayMs, [this] {
        if (mBackupsetView) {
            emit stepTaken(QStringLiteral("backupSet.reloadBackupsetView"));
            mBackupsetView->reloadBackupsetView();
        }
    });
    afterDelay(kBackupSetReloadDelayMs, [this] {
        if (mNetworkDriveBackupSetView)
            mNetworkDriveBackupSetView->reloadMappedDriveBackupsetView();
    });
}

void OVMainController::writeEnumerationVerifySelectionSettingsPlist()
{
    const QString userName = User::sharedUser()->UserName();
    // An account that already has an entry keeps it: writing the defaults again would undo its
    // choices. Without a user name there is no key to write under.
    if (userName.isEmpty() || VerifySelectionSettings::entry(userName))
        return;
    // The settings pane's writer: the defaults under the account, other
    // accounts kept, a file that cannot be read left as it is.
    QString error;
    if (!VerifySelectionSettings::writeDefault(userName, QDateTime::currentDateTime(), &error))
        SessionValues::trace(error);
}

void OVMainController::enableSSLForRsync()
{
    const QString path = SessionValues::applicationFile(ApplicationFile::DeamonPreferencePath);
    // The daemon's own preferences: an unreadable file is left to it.
    std::optional<QVariantMap> preferences = SessionValues::readForRewrite(path);
    if (!preferences)
        return;
    // Only this key changes; the rest of the map goes back to the file as it was read.
    preferences->insert(QStringLiteral("SKeyL"), true);
    SessionValues::writeDictionary(path, *preferences);
}

bool OVMainController::shouldEnableSSL() const
{
    const QVariantMap preferences =
        platform::PropertyList::readDictionary(SessionValues::applicationFile(ApplicationFile::DeamonPreferencePath));
    const QVariant flag = preferences.value(QStringLiteral("SKeyL"));
    // A missing key counts as on. With no "SKeyL" the variant is invalid and the answer is true;
    // with a stored false it is valid, isTrue gives false, and so does this method.
    return !flag.isValid() || SessionValues::isTrue(flag);
}

void OVMainController::CheckLocalizedLanguageForRSyncAccount()
{
    const QStringList languages = QSettings().value(QStringLiteral("AppleLanguages")).toStringList();
    // Only the first language decides: {"fr", "en"} goes on to the message although English is
    // listed, while {"en", "fr"} returns here. An empty list also returns, which keeps first()
    // from being called on it.
    if (languages.isEmpty() || languages.first() == QLatin1String("en"))
        return;
    // The answer is not used, since there is only one button; the change to English follows in any
    // case.
    askUser(QStringLiteral("Relaunching the application as localization is not supported for this account."),
            {QStringLiteral("OK")});
    if (mSettingsView) {
        emit stepTaken(QStringLiteral("settings.ChangeLocalizedLanguageTo:English"));
        mSettingsView->ChangeLocalizedLanguageTo(QStringLiteral("English"));
    }
}
