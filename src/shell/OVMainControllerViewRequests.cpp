// The requests of the sign-in and restore views to the views around them:
// each view asks through its own signals, and the main controller, which
// knows every view, answers here.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/FileSystemController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "account/OVDeviceController.h"
#include "settings/OrvaneScheduleItem.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVTabViewController.h"

#include <QLineEdit>

#include <algorithm>

// --- The sign-in controller ---

namespace {

// The tab area as the sign-in reaches it: the main controller's current tab
// view controller.
class TabsForSignIn : public SignInTabs {
public:
    // The adapter keeps a plain pointer to the main controller, which creates it in signInTabs()
    // and holds it in mSignInTabs.
    explicit TabsForSignIn(OVMainController *main) : mMain(main) {}

    // The overrides forward without a null test, so a call is valid only while a tab view
    // controller is set. signInTabs() keeps that rule by returning null when there is none, so
    // callers should ask it again rather than store the pointer.
    QWidget *mLoginContainerView() override { return tabs()->mLoginContainerView(); }
    void setLoginContainerContent(QWidget *content) override { tabs()->setLoginContainerContent(content); }
    QWidget *loginContainerContent() const override { return tabs()->loginContainerContent(); }
    QPushButton *mLoginButton() override { return tabs()->mLoginButton(); }
    QPushButton *mUpgradeButton() override { return tabs()->mUpgradeButton(); }
    QPushButton *mViewLogsButton() override { return tabs()->mViewLogsButton(); }
    QPushButton *onlineHelp() override { return tabs()->onlineHelp(); }
    QPushButton *mShowLoginPanelBtn() override { return tabs()->mShowLoginPanelBtn(); }
    QPushButton *mLoginToYourAccountBtn() override { return tabs()->mLoginToYourAccountBtn(); }
    void setIsLoggedIn(bool value) override { tabs()->setIsLoggedIn(value); }
    void setIsExitFromViewLog(bool value) override { tabs()->setIsExitFromViewLog(value); }
    void setNextScheduleString(const QString &text) override { tabs()->setNextScheduleString(text); }
    void onDisconnectDisableNextSch() override { tabs()->onDisconnectDisableNextSch(); }
    void setMIsViewLog(bool value) override { tabs()->setMIsViewLog(value); }
    void setIsViewLogFileInRozudaRxist(bool value) override { tabs()->setIsViewLogFileInRozudaRxist(value); }
    void updateSelectedItemFont() override { tabs()->updateSelectedItemFont(); }
    void enableCalQuota() override { tabs()->enableCalQuota(); }
    void disableCalQuota() override { tabs()->disableCalQuota(); }

private:
    // Looked up on each call instead of stored, so the one adapter follows setMTabViewController()
    // to a new tab view.
    OVTabViewController *tabs() const { return mMain->tabViewController(); }

    OVMainController *mMain;
};

} // namespace

// Null means there are no tabs to reach now, even if an adapter was built earlier. The adapter is
// built on the first call that finds tabs and reused from then on.
SignInTabs *OVMainController::signInTabs()
{
    if (!tabViewController())
        return nullptr;
    if (!mSignInTabs)
        mSignInTabs = std::make_unique<TabsForSignIn>(this);
    return mSignInTabs.get();
}

// Connects a sign-in view to the views around it. The lambdas look up their target when the signal
// arrives, so a view may be set later, and a request to a missing one is dropped.
// setMLoginViewController() calls this only for a view it does not hold yet; a second run for the
// same view would connect the lambdas twice.
void OVMainController::wireLoginView(LoginViewController *login)
{
    connect(login, &LoginViewController::resetViewsForSignedOutRequested, this,
            &OVMainController::resetViewsForSignedOut);
    connect(login, &LoginViewController::unloadBackupContainerRequested, this, [this] {
        if (DedupBackupContainerViewController *container = mDedupBackupContainerViewController())
            container->setIsViewLoaded(false);
    });
    connect(login, &LoginViewController::collapseSettingsHeadersRequested, this, [this] {
        if (SettingsViewController *settings = settingsViewController()) {
            settings->setShouldExpandTab(false);
            settings->updateExpandedHeaders();
        }
    });
    connect(login, &LoginViewController::setSplitViewShouldDragRequested, this, [this](bool drag) {
        if (BackupViewController *backup = mBackupViewController())
            backup->setSplitViewShouldDrag(drag);
    });
    connect(login, &LoginViewController::leaveNetworkDriveBackupRequested, this, [this] {
        if (BackupViewController *backup = mBackupViewController(); backup && backup->isNetworkDriveBackup())
            backup->setIsNetworkDriveBackup(false);
    });
    // The device check asks the sign-in through the session.
    mSessionState.setAutoLoginQuery([this] {
        // Answers from the sign-in view held when the question is asked, not from the one being
        // wired, so a replaced view needs no new query. Without a view the answer is false.
        LoginViewController *current = mLoginViewController();
        return current && current->isAutoLogin();
    });
    mSessionState.setEncryptionTypeQuery([this] {
        // An empty string stands both for no sign-in view and for details without an EncType
        // entry; callers can't tell the two apart.
        LoginViewController *current = mLoginViewController();
        return current ? current->loggedInUserDetails().value(QStringLiteral("EncType")).toString() : QString();
    });
}

// A sign-out, a profile block or a cancelled account: every view back to its
// signed-out state, in this order.
void OVMainController::resetViewsForSignedOut(bool leaveSnapshot, bool clearTabSelection)
{
    // clearTabSelection marks the fuller reset: the completed-login flag falls here and the tab
    // list is reset below. With false both keep their state, while the rest of the reset still
    // runs.
    if (clearTabSelection)
        setIsLoginCompleted(false);
    displayBackupView();
    // Has to follow displayBackupView(), which selects tab 0. In the other order that selection
    // would come after the reset with -1 and choose a tab again.
    if (clearTabSelection && tabViewController())
        tabViewController()->resetMDataArray(-1);
    setEnableViews(false);
    if (RemoteViewController *restore = mRemoteViewController()) {
        restore->removeVersionView();
        restore->cancelAllListings();
        restore->stopReIndexing();
        restore->setMIsLocalDiskRestore(false);
        restore->setSelectedMenuTitle(QString());
        restore->setRestoreSetLocalRemote(false);
        restore->shouldHideButtons(false);
        // Leaving the snapshot takes three things at once: the caller's wish, a dedup user and an
        // open snapshot. The empty string differs from the backToRestore that reloadRemoteView()
        // passes.
        if (leaveSnapshot && HCUtility::isDedupUser() && restore->isSnapShotForDedup())
            restore->backButtonAction(QString());
    }
    // Fetched once for two uses: dragging goes off here, and the view's file system controller is
    // told to cancel further down, after the trash and search views. Each use needs its own null
    // test.
    BackupViewController *backup = mBackupViewController();
    if (backup)
        backup->setSplitViewShouldDrag(false);
    if (TrashViewController *trash = trashViewController())
        trash->cancelDelete();
    if (TrashDeduplicationViewController *dedupTrash = DedupTrashViewController())
        dedupTrash->cancelDelete();
    if (SearchViewController *search = searchViewController())
        search->cancelSearch();
    if (backup && backup->fileSystemController())
        backup->fileSystemController()->setmCancelOperation(true);
    if (OVTabViewController *tabs = tabViewController()) {
        // Clearing the field can emit textChanged, so it comes after cancelSearch(): a listener
        // then reacts when the earlier search has already been told to stop.
        tabs->mSearchField()->clear();
        tabs->setMShowLocalBackupTab(false);
    }
    if (BackupsetViewController *set = mBackupsetViewController())
        set->stopTimer();
    if (LocalBackupViewController *local = mLocalBackupViewController()) {
        local->collapseProgressBox();
        if (local->fileSystemController())
            local->fileSystemController()->setmCancelOperation(true);
        local->stopTimer();
    }
}

// --- The restore view's device check and adopt window ---

void OVMainController::wireRemoteView(RemoteViewController *remote)
{
    // setMRemoteViewController() calls this method while mRemoteView still holds the previous view
    // or null. Code that runs right away therefore uses the remote argument, and only handlers
    // that run later may read mRemoteView.
    connect(remote, &RemoteViewController::setEnableViewsRequested, this, &OVMainController::setEnableViews);
    connect(remote, &RemoteViewController::onSuccessfulLoginRequested, this, [this] { onSuccessfulLogin(); });
    connect(remote, &RemoteViewController::stopOperationsAndChannelsRequested, this, [this](const QString &userName) {
        // The computer was replaced: the sign-out that follows must not
        // discard these stops while the daemon is away.
        mDaemon->beginSignOut();
        stopOngoingOperationsforUser(userName);
        stopAllChannels(userName);
    });
    connect(remote, &RemoteViewController::updateMPCNameInTextFieldRequested, this, [this](const QString &name) {
        if (SettingsViewController *settings = settingsViewController())
            settings->updateMPCNameInTextField(name);
    });
    connect(remote, &RemoteViewController::startEnumerationForFilesRequested, this, [this](const QStringList &reasons) {
        if (BackupViewController *backup = mBackupViewController())
            backup->startEnumerationForFiles(QVariant(reasons));
    });
    connect(remote, &RemoteViewController::updateAllPlistWithNewEncryptionKeyRequested, this, [this] {
        // The order matters: the main controller first replaces its copy of the user details with
        // the sign-in's, and only then writes them and sets the encryption, so neither step works
        // from the older copy. Without a sign-in view nothing is written.
        LoginViewController *login = mLoginViewController();
        if (!login)
            return;
        setLoggedInUserDetails(login->loggedInUserDetails());
        writeSignInDetails();
        setEncryptionDetails();
    });
    // What the device steps ask of the sign-in controller.
    const auto toLogin = [this](auto step) {
        // Turns a LoginViewController method into a handler for whatever the signal carries;
        // without a sign-in view the call is dropped. Default arguments do not apply through a
        // member pointer, so the signal must carry exactly as many arguments as the method has
        // parameters. An overloaded method would need a cast, as its type could not be deduced.
        return [this, step](auto &&...args) {
            if (LoginViewController *login = mLoginViewController())
                (login->*step)(args...);
        };
    };
    connect(remote, &RemoteViewController::showSignInFailureRequested, this,
            toLogin(&LoginViewController::showSignInFailure));
    connect(remote, &RemoteViewController::showEncryptionKeyEntryRequested, this,
            toLogin(&LoginViewController::showEncryptionKeyEntry));
    connect(remote, &RemoteViewController::disconnectAccountRequested, this,
            toLogin(&LoginViewController::DisconnectAccount));
    connect(remote, &RemoteViewController::displayFloatingWindowRequested, this,
            toLogin(&LoginViewController::displayFloatingWindow));
    connect(remote, &RemoteViewController::resetUserNameAndPasswordFieldRequested, this,
            toLogin(&LoginViewController::resetUserNameAndPasswordField));
    connect(remote, &RemoteViewController::resetLoginWindowIfComputerIsAdoptedRequested, this,
            toLogin(&LoginViewController::resetLoginWindowIfComputerIsAdopted));
    connect(remote, &RemoteViewController::performLoginOnAdoptSuccessfulRequested, this,
            toLogin(&LoginViewController::performLoginOnAdoptSuccessful));
    connect(remote, &RemoteViewController::keepLoginWindowRequested, this,
            toLogin(&LoginViewController::keepLoginWindow));
    // What the restore tree's listing asks.
    connect(remote, &RemoteViewController::performLogOutOnAccountCancelRequested, this, [this] {
        if (LoginViewController *login = mLoginViewController())
            login->performLogOutOnAccountCancel();
    });
    connect(remote, &RemoteViewController::performLogoutOnComputerDeleteRequested, this,
            [this] { performLogoutOnComputerDelete(); });
    connect(remote, &RemoteViewController::setDisplayGuideRequested, this, [this](bool display) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->displayGuide(display);
    });
    connect(remote, &RemoteViewController::hideLoginContainerViewRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController(); tabs && tabs->mLoginContainerView()->isVisible())
            tabs->mLoginContainerView()->hide();
    });
    // A restore's progress: the tab list's mini progress and the view that
    // shows it, the scheduler's next job, the key alert; and the views whose
    // restores end through the restore view.
    connect(remote, &RemoteViewController::setRestoreMiniProgressHiddenRequested, this, [this](bool hidden) {
        // Tab list requests like this one are wired again for the search and trash views in their
        // own setters, so a change to the answer has to be made in each place.
        if (OVTabViewController *tabs = tabViewController())
            tabs->setRestoreMiniProgressHidden(hidden);
    });
    connect(remote, &RemoteViewController::setRestoreMiniPercentageRequested, this, [this](const QString &text) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setRestoreMiniPercentage(text);
    });
    connect(remote, &RemoteViewController::showRestoreProgressRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->showRestoreProgress();
    });
    connect(remote, &RemoteViewController::setSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setSearchInProgress(value);
    });
    connect(remote, &RemoteViewController::setTrashSearchInProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setTrashSearchInProgress(value);
    });
    connect(remote, &RemoteViewController::setMIsTrashTreeViewRestoreProgressRequested, this, [this](bool value) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setMIsTrashTreeViewRestoreProgress(value);
    });
    connect(remote, &RemoteViewController::displayNextScheduleRequested, this, [this] {
        if (SchedulerController *scheduler = schedulerController())
            scheduler->displayNextSchedule();
    });
    connect(remote, &RemoteViewController::ShowAlertForEncryptionVerificationRequested, this,
            [this] { ShowAlertForEncryptionVerification(); });
    // A legacy restore restored files: the tab list's refresh hint is due.
    connect(remote, &RemoteViewController::setDisplayRefreshGuideRequested, this, [this](bool display) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setDisplayRefreshGuide(display);
    });
    // --- The restore tab's sources: the search field, the backup flag, the
    // drive list and the computer name it reads.
    connect(remote, &RemoteViewController::searchPlaceholderRequested, this,
            [this](const QString &placeholder, int lastRow) {
                OVTabViewController *tabs = tabViewController();
                if (!tabs)
                    return;
                // The text goes both on the field and into mLocalizablePlaceHolder, because
                // displaySearchViewWithRoot() compares that copy with the local disk wording to
                // choose a local search. Setting only the field would announce one kind of search
                // and run the other.
                tabs->mSearchField()->setPlaceholderText(placeholder);
                tabs->setMLocalizablePlaceHolder(placeholder);
                // A negative row keeps the last selection: -1 changes nothing, while 0 is stored.
                if (lastRow >= 0)
                    tabs->setMLastSelectedIndex(lastRow);
            });
    connect(remote, &RemoteViewController::setBackupOrDeleteInProgressRequested, this,
            [this](bool value) { setBackupOrDeleteInProgress(value); });
    mSessionState.setVolumesDetailsQuery([this] {
        LocalBackupViewController *local = mLocalBackupViewController();
        return local ? local->volumesDetails() : QList<QVariantMap>();
    });
    mSessionState.setMpcNameFieldTextQuery([this] {
        // Reads what the field shows when asked, not a stored setting; without a settings view the
        // name is empty.
        SettingsViewController *settings = settingsViewController();
        return settings ? settings->mpcNameText()->text() : QString();
    });
    // --- end of the restore tab's sources
    // --- The restore tab's commands on backed-up files.
    connect(remote, &RemoteViewController::logoutOnMachineAdoptRequested, this, [this](bool replaced) {
        // The device controller is reached through the restore view held when the signal arrives,
        // and either may be missing. The dedup trash view's request of the same name ends in the
        // same call.
        if (mRemoteView && mRemoteView->deviceController())
            mRemoteView->deviceController()->logoutOnMachineAdopt(replaced);
    });
    connect(remote, &RemoteViewController::updateLocalBackupUsedSapceRequested, this, [this] {
        if (LocalBackupViewController *local = mLocalBackupViewController())
            local->updateLocalBackupUsedSapce();
    });
    connect(remote, &RemoteViewController::searchFieldTextRequested, this, [this](const QString &text) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->mSearchField()->setText(text);
    });
    connect(remote, &RemoteViewController::displaySearchViewForMenuRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->displaySearchViewForMenu();
    });
    connect(remote, &RemoteViewController::displaySearchViewWithRootRequested, this,
            [this](const QString &pattern, const QString &root) { displaySearchViewWithRoot(pattern, root); });
    connect(remote, &RemoteViewController::displayTrashViewForMenuRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->displayTrashViewForMenu();
    });
    // The main controller chooses between the two trash views; when it takes the dedup one,
    // pattern and root are not used.
    connect(remote, &RemoteViewController::displayTrashViewWithRootRequested, this,
            [this](const QString &pattern, const QString &root) { displayTrashViewWithRoot(pattern, root); });
    connect(remote, &RemoteViewController::displayTrashViewRequested, this, [this] {
        if (OVTabViewController *tabs = tabViewController())
            tabs->displayTrashView();
    });
    connect(remote, &RemoteViewController::showSchedulerScreenRequested, this, [this] {
        SchedulerController *scheduler = schedulerController();
        if (scheduler)
            scheduler->setIsRestoreTab(true);
        if (OVTabViewController *tabs = tabViewController())
            tabs->showSchedulerScreen(nullptr);
        if (scheduler) {
            // Hidden only after the screen is opened, since an earlier hide would be lost if
            // opening the screen showed them again. Without a scheduler the screen is still
            // requested.
            scheduler->mBackupTypePopUpButton()->hide();
            scheduler->mBackupTypeLabel()->hide();
        }
    });
    // Asked afresh each time, so the caller gets null once didDBOperationStoped() has cleared the
    // manager. The returned pointer should not be kept.
    mSessionState.setLocalDbManagerQuery([this] { return localDBManager(); });
    mSessionState.setRestoreScheduleExistsQuery([this] {
        SchedulerController *scheduler = schedulerController();
        if (!scheduler)
            return false;
        // Null entries are skipped and an empty list gives false. With the types 0 and 1 in the
        // list the second entry makes the result true; with 0 and 2 it is false.
        const auto items = scheduler->orvaneSchedulerDetailsForCurrentUser();
        return std::any_of(items.begin(), items.end(),
                           [](const auto &item) { return item && item->scheduleType == 1; });
    });
    // --- end of the restore tab's commands on backed-up files
    remote->setSearchViewController(mSearchView);
    // The restore view gets the search and trash views held at this moment, which may still be
    // null. A search view that arrives later is handed over by setSearchViewController().
    remote->setTrashViewController(mTrashView);
    remote->setTrashDeduplicationViewController(mDedupTrashView);
}
