// The owned view controllers: accessors, view switching and enabling.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "account/OVDeviceController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/ExcludeViewController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "localbackup/LocalBackupViewController.h"
#include "session/OVWifi.h"
#include "platform/MountRoot.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoreSourceVolume.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "settings/AdvanceViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OrvaneDBManager.h"
#include "sync/SyncViewController.h"

// The accessors return plain pointers that can be null, before the matching setter has run or, for
// the database managers, once didDBOperationStoped() has cleared them. Test the result before use.
OrvaneDBManager *OVMainController::dbManager() const { return mDBManager; }
LocalOrvaneDBManager *OVMainController::localDBManager() const { return mLocalDBManager; }
OVTabViewController *OVMainController::tabViewController() const { return mTabViewControllerPtr; }
OVTabViewController *OVMainController::mTabViewController() const { return mTabViewControllerPtr; }
BackupViewController *OVMainController::mBackupViewController() const { return mBackupView; }
RemoteViewController *OVMainController::mRemoteViewController() const { return mRemoteView; }
SearchViewController *OVMainController::searchViewController() const { return mSearchView; }
TrashViewController *OVMainController::trashViewController() const { return mTrashView; }
TrashDeduplicationViewController *OVMainController::DedupTrashViewController() const { return mDedupTrashView; }
LocalBackupViewController *OVMainController::mLocalBackupViewController() const { return mLocalBackupView; }
SchedulerController *OVMainController::schedulerController() const { return mScheduler; }
SettingsViewController *OVMainController::settingsViewController() const { return mSettingsView; }
SyncViewController *OVMainController::syncController() const { return mSyncView; }
OVWifi *OVMainController::wifiController() const { return mOVWifi; }
LoginViewController *OVMainController::mLoginViewController() const { return mLoginView; }
ExcludeViewController *OVMainController::mExcludeViewController() const { return mExcludeView; }
NetworkViewController *OVMainController::mNetworkViewController() const { return mNetworkView; }
AdvanceViewController *OVMainController::advanceViewController() const { return mAdvanceView; }
BackupsetViewController *OVMainController::mBackupsetViewController() const { return mBackupsetView; }
NetworkDriveBackupSetViewController *OVMainController::mNetworkDriveBackupSetViewController() const { return mNetworkDriveBackupSetView; }
DedupBackupContainerViewController *OVMainController::mDedupBackupContainerViewController() const { return mBackupContainer; }
OVMainWindow *OVMainController::mainWindow() const { return mMainWindow; }
// The database managers are stored without adopt(), unlike the views. Replacing one here neither
// stops nor deletes the previous manager; deletion is left to didDBOperationStoped().
void OVMainController::setDBManager(OrvaneDBManager *manager) { mDBManager = manager; }
void OVMainController::setLocalDBManager(LocalOrvaneDBManager *manager) { mLocalDBManager = manager; }

void OVMainController::setMTabViewController(OVTabViewController *controller)
{
    // Stored before setMainController() runs, so a tab view that asks the main controller for its
    // tabs during that call finds itself.
    mTabViewControllerPtr = adopt(controller);
    if (controller)
        controller->setMainController(this);
}
void OVMainController::setMBackupViewController(BackupViewController *controller)
{
    mBackupView = adopt(controller);
    // Called for null and for a repeated view too; unlike the restore and sign-in setters, this
    // one leaves such tests to the wiring.
    wireBackupView(controller);
}
void OVMainController::setMRemoteViewController(RemoteViewController *controller)
{
    // Tested before adopt() changes mRemoteView; afterwards the new view would be compared with
    // itself and not be wired. The test also keeps a view handed in twice from being connected
    // twice, which would run its lambda handlers twice per signal.
    if (controller && controller != mRemoteView)
        wireRemoteView(controller);
    mRemoteView = adopt(controller);
}
void OVMainController::setSearchViewController(SearchViewController *controller)
{
    // The connections below are made on each call with a view, with no test for one already held,
    // so a given search view should be handed in only once.
    mSearchView = adopt(controller);
    if (!controller)
        return;
    // --- What the search view asks of the main window and the other views.
    using Search = SearchViewController;
    connect(controller, &Search::displaySearchViewWithRootRequested, this,
            [this](const QString &path, const QString &root) { displaySearchViewWithRoot(path, root); });
    connect(controller, &Search::clearSearchFieldRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->mSearchField()->clear();
    });
    connect(controller, &Search::setSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setSearchInProgress(value);
    });
    connect(controller, &Search::setTrashSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setTrashSearchInProgress(value);
    });
    connect(controller, &Search::setMIsTrashTreeViewRestoreProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setMIsTrashTreeViewRestoreProgress(value);
    });
    connect(controller, &Search::setRestoreMiniProgressHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setRestoreMiniProgressHidden(hidden);
    });
    connect(controller, &Search::setHelpButtonHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->visualHelpButton()->setHidden(hidden);
    });
    connect(controller, &Search::performLogOutOnAccountCancelRequested, this, [this] {
        if (LoginViewController *login = mLoginViewController())
            login->performLogOutOnAccountCancel();
    });
    connect(controller, &Search::performLogoutOnComputerDeleteRequested, this,
            [this] { performLogoutOnComputerDelete(); });
    connect(controller, &Search::ShowAlertForEncryptionVerificationRequested, this,
            [this] { ShowAlertForEncryptionVerification(); });
    connect(controller, &Search::checkForDevicesRequested, this, [this](bool isLoginTime) {
        // The device check is a method of the restore view, so the search view's request is passed
        // on there with isLoginTime unchanged. Without a restore view no check is made.
        if (RemoteViewController *remote = mRemoteViewController())
            remote->checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime);
    });
    // The other half of the hand-over at the end of wireRemoteView(): a search view set after the
    // restore view is passed on here, one set before it is passed on there. The two may be set in
    // either order.
    if (mRemoteView)
        mRemoteView->setSearchViewController(controller);
}
// --- The two trash views: the restore view they restore through, and what
// they ask of the main window and the other views.
void OVMainController::setTrashViewController(TrashViewController *controller)
{
    mTrashView = adopt(controller);
    if (!controller)
        return;
    using Trash = TrashViewController;
    // The trash view receives the restore view held at this moment, so that view has to be set
    // first for the trash view to get one here.
    controller->setRemoteView(mRemoteView);
    connect(controller, &Trash::displaySearchViewWithRootRequested, this,
            [this](const QString &path, const QString &root) { displaySearchViewWithRoot(path, root); });
    connect(controller, &Trash::clearSearchFieldRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->mSearchField()->clear();
    });
    connect(controller, &Trash::setSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setSearchInProgress(value);
    });
    connect(controller, &Trash::setTrashSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setTrashSearchInProgress(value);
    });
    connect(controller, &Trash::setMIsTrashTreeViewRestoreProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setMIsTrashTreeViewRestoreProgress(value);
    });
    connect(controller, &Trash::setRestoreMiniProgressHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setRestoreMiniProgressHidden(hidden);
    });
    connect(controller, &Trash::setHelpButtonHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->visualHelpButton()->setHidden(hidden);
    });
    connect(controller, &Trash::performLogOutOnAccountCancelRequested, this, [this] {
        if (LoginViewController *login = mLoginViewController())
            login->performLogOutOnAccountCancel();
    });
    connect(controller, &Trash::ShowAlertForEncryptionVerificationRequested, this,
            [this] { ShowAlertForEncryptionVerification(); });
    connect(controller, &Trash::checkForDevicesRequested, this, [this](bool isLoginTime) {
        if (RemoteViewController *remote = mRemoteViewController())
            remote->checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime);
    });
    connect(controller, &Trash::performLogoutOnComputerDeleteRequested, this,
            [this] { performLogoutOnComputerDelete(); });
}
void OVMainController::setDedupTrashViewController(TrashDeduplicationViewController *controller)
{
    // The dedup trash view makes other requests than the plain one: no path search, help button,
    // account cancel or device check, but also the guide and the logout after an adopted computer.
    mDedupTrashView = adopt(controller);
    if (!controller)
        return;
    using DedupTrash = TrashDeduplicationViewController;
    controller->setRemoteView(mRemoteView);
    connect(controller, &DedupTrash::clearSearchFieldRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->mSearchField()->clear();
    });
    connect(controller, &DedupTrash::setSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setSearchInProgress(value);
    });
    connect(controller, &DedupTrash::setTrashSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setTrashSearchInProgress(value);
    });
    connect(controller, &DedupTrash::setMIsTrashTreeViewRestoreProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setMIsTrashTreeViewRestoreProgress(value);
    });
    connect(controller, &DedupTrash::setRestoreMiniProgressHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setRestoreMiniProgressHidden(hidden);
    });
    connect(controller, &DedupTrash::setDisplayGuideRequested, this, [this](bool display) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->displayGuide(display);
    });
    connect(controller, &DedupTrash::ShowAlertForEncryptionVerificationRequested, this,
            [this] { ShowAlertForEncryptionVerification(); });
    connect(controller, &DedupTrash::performLogoutOnComputerDeleteRequested, this,
            [this] { performLogoutOnComputerDelete(); });
    connect(controller, &DedupTrash::logoutOnMachineAdoptRequested, this, [this](bool replaced) {
        // Read when the signal arrives, so this reaches the restore view of that time, which may
        // differ from the one given to setRemoteView() above.
        if (mRemoteView && mRemoteView->deviceController())
            mRemoteView->deviceController()->logoutOnMachineAdopt(replaced);
    });
}
// --- end of the two trash views
void OVMainController::setMLocalBackupViewController(LocalBackupViewController *controller) { mLocalBackupView = adopt(controller); }
// The scheduler's requests and answers (OVMainControllerScheduler.cpp).
void wireScheduler(OVMainController *main, SchedulerController *scheduler);
void OVMainController::setSchedulerController(SchedulerController *controller)
{
    mScheduler = adopt(controller);
    if (controller)
        wireScheduler(this, controller);
}
void OVMainController::setSettingsViewController(SettingsViewController *controller) { mSettingsView = adopt(controller); }
void OVMainController::setSyncController(SyncViewController *controller) { mSyncView = adopt(controller); }
void OVMainController::setMLoginViewController(LoginViewController *controller)
{
    // As with the restore view, the test has to come before adopt(), so that a new sign-in view is
    // wired and a repeated one is not wired again.
    if (controller && controller != mLoginView)
        wireLoginView(controller);
    mLoginView = adopt(controller);
}
void OVMainController::setMExcludeViewController(ExcludeViewController *controller) { mExcludeView = adopt(controller); }
void OVMainController::setMNetworkViewController(NetworkViewController *controller) { mNetworkView = adopt(controller); }
void OVMainController::setMBackupsetViewController(BackupsetViewController *controller) { mBackupsetView = adopt(controller); }
void OVMainController::setMNetworkDriveBackupSetViewController(NetworkDriveBackupSetViewController *controller) { mNetworkDriveBackupSetView = adopt(controller); }
void OVMainController::setMDedupBackupContainerViewController(DedupBackupContainerViewController *controller)
{
    mBackupContainer = adopt(controller);
    wireBackupContainer(controller);
}

// Returns the volume chosen in the local backup view. With no such view or an empty choice, it
// falls back to the file manager's destination drive and returns the volume name taken from that
// path.
QString OVMainController::currentDestinationDrive() const
{
    // The volume chosen in the local backup view; the file manager keeps
    // the drive's path.
    if (mLocalBackupView && !mLocalBackupView->mLocalVolume().isEmpty())
        return mLocalBackupView->mLocalVolume();
    return platform::MountRoot::volumeName(OVSupportFileManager::ovFileManager()->destinationDrive());
}

// Prepares the search view and starts a search in it. The mode, device and menu flags are stored
// first and searchforPathWithRoot() runs last, so the search starts with the settings of this
// request and not of the one before.
void OVMainController::displaySearchViewWithRoot(const QString &path, const QString &root)
{
    if (!mSearchView)
        return;
    // The search mode is read from the placeholder text: a search is local when the stored
    // placeholder equals the localized local disk wording. Both sides must come from the same
    // string in the same language, or a disk search is treated as a remote one. Without a tab view
    // the search is not local.
    const bool localSearch = mTabViewControllerPtr
                             && mTabViewControllerPtr->mLocalizablePlaceHolder()
                                    == HCLocalizedString(QStringLiteral("Search your local disk"));
    // A drive search reads the drive restored from, not the backup destination.
    if (localSearch
        && isRestoreSourceVolumeEjected(mRemoteView ? mRemoteView->getLocalRestoreSourceVolume() : QString())) {
        // Reached before anything is set on the search view, so a refused search leaves its
        // earlier mode and device as they were. Without a restore view the volume is tested as an
        // empty string.
        AlertPaneWindowController alert(QStringLiteral("OK"), QString(), QString(), nullptr);
        alert.displayMessageWithTitleIsModal(QStringLiteral("Unable to proceed as destination volume ejected."),
                                             HCLocalizedString(QStringLiteral("ApplicationFullName")), true);
        return;
    }
    mSearchView->setIsLocalSearch(localSearch);
    // The device, its nickname and the snapshot state are copied from the restore view for each
    // search, as they can change there between two searches. Without a restore view the earlier
    // values stay.
    if (HCUtility::isDedupServer() && mRemoteView) {
        mSearchView->setMRestoreDeviceId(mRemoteView->mRestoreDeviceId());
        mSearchView->setMRestoreNickName(mRemoteView->mRestoreNickName());
        mSearchView->setIsSnapShot(mRemoteView->isSnapShotForDedup());
    }
    mSearchView->setMIsGlobalSearch(true);
    // True only for a local search whose path is exactly one slash: local with / sets it, local
    // with /Users does not, and a remote search with / does not either.
    mSearchView->setContextualMenuLocalSearchFlag(localSearch && path == QLatin1String("/"));
    mSearchView->hideVersionColumnForLocalSearch();
    mSearchView->searchforPathWithRoot(path, root);
}

// A dedup server or a new-database user gets the dedup trash view, which is opened without path
// and root; otherwise the plain trash view searches with both. If the chosen view is missing
// nothing is shown, and the other one is not tried.
void OVMainController::displayTrashViewWithRoot(const QString &path, const QString &root)
{
    const bool newDatabase = User::sharedUser()->isNewDBZarnUser();
    if (HCUtility::isDedupServer() || newDatabase) {
        if (!mDedupTrashView)
            return;
        // When newDatabase is true the device id already in the trash view is left alone, even if
        // the server is a dedup one as well.
        if (!newDatabase && mRemoteView)
            mDedupTrashView->setMRestoreDeviceId(mRemoteView->mRestoreDeviceId());
        mDedupTrashView->displayTrashDedupView();
        return;
    }
    if (mTrashView)
        mTrashView->searchforPathWithRoot(path, root);
}

void OVMainController::displaySearchView(const QString &) {}
void OVMainController::stopAnimation() {}

void OVMainController::displayRemoteView()
{
    // The restore tab is 1 here and the backup tab is 0 in displayBackupView(). Reordering the
    // tabs means changing both methods, and the signed-out reset relies on the second.
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->selectTabItem(1);
}

void OVMainController::displayBackupView()
{
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->selectTabItem(0);
}

void OVMainController::reloadRemoteView()
{
    if (!mRemoteView)
        return;
    // Leaves an open dedup snapshot before the reload below. While a snapshot restore is running
    // the snapshot stays open and only the data is reloaded.
    if (HCUtility::isDedupServer() && !mRemoteView->isSnapShotRestoreRunning() && mRemoteView->isSnapShotForDedup())
        mRemoteView->backButtonAction(QStringLiteral("backToRestore"));
    mRemoteView->reloadData();
}

void OVMainController::displaySyncView()
{
    if (mSyncView)
        mSyncView->syncClicked(this);
}

// Passes one value to the views named here and skips those not set. Nothing is remembered, so a
// view set later does not get the earlier value from this method. The restore, search, trash,
// settings and scheduler views are not touched directly.
void OVMainController::setEnableViews(bool enable)
{
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setControlsStatus(enable);
    if (mBackupView)
        mBackupView->setControlsStatus(enable);
    if (mLocalBackupView)
        mLocalBackupView->setControlsStatus(enable);
    if (mBackupContainer)
        mBackupContainer->setControlsStatus(enable);
    if (mNetworkDriveBackupSetView)
        mNetworkDriveBackupSetView->setControlsStatus(enable);
}

// Releases a database manager that has stopped. Its pointer is cleared, or its entry taken off the
// retired list, before deletion is scheduled, so the accessors no longer return it while it waits.
// A manager found in none of these places is left alone, which makes a second call for the same
// one harmless.
void OVMainController::didDBOperationStoped(QObject *manager)
{
    if (!manager)
        return;
    // The tests compare pointers only. In the last one removeIf() returns the number of entries
    // removed: 1 makes the negated test false and leads on to the deletion, 0 returns early.
    if (manager == mDBManager.data())
        mDBManager = nullptr;
    else if (manager == mLocalDBManager.data())
        mLocalDBManager = nullptr;
    else if (!mRetiredDBManagers.removeIf([manager](const auto &retired) { return retired.data() == manager; }))
        return;
    // Not a plain delete, because the manager may be the very object whose signal led here; it is
    // destroyed once control is back in the event loop.
    manager->deleteLater();
}

void OVMainController::resetBackupFrame()
{
    if (mBackupContainer)
        mBackupContainer->resetBackupViewFrame();
}

void OVMainController::displayGuide(bool show)
{
    // Both views get the same value here, whereas the guide requests of the restore and dedup
    // trash views go to the tab view alone.
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->displayGuide(show);
    if (mBackupView)
        mBackupView->displayGuide(show);
}
