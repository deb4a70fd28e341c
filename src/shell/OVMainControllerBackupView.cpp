// The backup view's requests and questions, wired to the tab list, the
// window and the views beside it, which only the main controller knows.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "account/OVDeviceController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/ExcludeViewController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "shell/TabLayout.h"

#include <QLabel>
#include <QLineEdit>

// Connects the backup view and its container to the views around them. State questions go through
// mSessionState, access to neighbouring widgets through a Neighbours structure of closures, and
// requests through signals that are passed to the tab list, the scheduler, the login view or this
// controller's own methods. wireBackupContainer, handLocalBackupView and handScheduler do the same
// for the container, giving it guarded access to views that may be destroyed before it. A null
// view or container is ignored. Signals are connected to lambdas, so wiring the same view twice
// would handle its requests twice.
void OVMainController::wireBackupView(BackupViewController *view)
{
    if (!view)
        return;
    // The answers are looked up when asked: the views beside this one may
    // be set after it, or replaced.
    SessionState &session = mSessionState;
    session.setLocalBackupRunningQuery([this] { return mLocalBackupView && mLocalBackupView->mBackupRunning(); });
    session.setDisconnectedQuery([this] { return mLoginView && mLoginView->isDisconnected(); });
    // Several things must hold: a scheduler exists, it reports a backup in progress, its operation
    // type is 0, and the current user has a running schedule whose backup type is also 0. A
    // running schedule of type 1 gives false, and so does a scheduler that finds no running
    // schedule for this user.
    session.setScheduledOnlineBackupRunningQuery([this] {
        if (!mScheduler || !mScheduler->isScheduleBackupInProgress() || mScheduler->scheduleOperationType() != 0)
            return false;
        const auto running = mScheduler->getRunningScheduleOfCurrentUser();
        return running && running->backupType == 0;
    });
    // Takes the user name from the asker, so it can be put for an account other than the current
    // one, while the query above is bound to the current user.
    session.setScheduleBackupInProgressForUserQuery([this](const QString &userName) {
        return mScheduler && mScheduler->isScheduleBackupInProgressForUserIrrespectiveOfProfile(userName);
    });
    session.setDbManagerQuery([this] { return dbManager(); });
    session.setDeleteControllerQuery([this] { return deleteController(); });

    BackupViewController::Neighbours neighbours;
    neighbours.tabTimerDisplay = [this]() -> QLabel * {
        return mTabViewControllerPtr ? mTabViewControllerPtr->mBackupTimerDisplay() : nullptr;
    };
    // -1 stands for "no tab list" here and in the next closure, as 0 is a real row. The two report
    // different things, the selected row and the selected item's index, and should not be swapped.
    neighbours.tabListSelectedRow = [this] { return mTabViewControllerPtr ? mTabViewControllerPtr->selectedRow() : -1; };
    neighbours.tabListSelectedItem = [this] {
        return mTabViewControllerPtr ? mTabViewControllerPtr->selectedItemIndex() : -1;
    };
    neighbours.tabListBackupRowSelected = [this] {
        return mTabViewControllerPtr && mTabViewControllerPtr->mSelectedRowIndex();
    };
    neighbours.dedupBackupContainer = [this] { return mDedupBackupContainerViewController(); };
    neighbours.excludeViewController = [this] { return mExcludeViewController(); };
    // More than a getter: the preferences are loaded each time before the view is handed out, so
    // the caller gets it with current values. Without a network view the caller receives null.
    neighbours.bandwidthViewWithPreferences = [this]() -> OVViewController * {
        if (!mNetworkView)
            return nullptr;
        mNetworkView->loadPrefrences();
        return mNetworkView;
    };
    neighbours.restoreDeviceId = [this] { return mRemoteView ? mRemoteView->mRestoreDeviceId() : QString(); };
    neighbours.mainWindow = [this]() -> QWidget * { return mainWindow(); };
    // The structure is moved into the view, so neighbours must not be used after this line. Its
    // closures capture this controller and stay valid only as long as it lives.
    view->setNeighbours(std::move(neighbours));

    using View = BackupViewController;
    // Reads the guarded pointer at each call, so the slots below follow a replaced tab list and do
    // nothing once it is gone.
    const auto tabs = [this] { return mTabViewControllerPtr.data(); };
    connect(view, &View::setBackupMiniProgressHiddenRequested, this, [tabs](bool hidden) {
        if (tabs())
            tabs()->setBackupMiniProgressHidden(hidden);
    });
    connect(view, &View::setBackupMiniPercentageRequested, this, [tabs](const QString &text) {
        if (tabs())
            tabs()->setBackupMiniPercentage(text);
    });
    connect(view, &View::selectRowRequested, this, [tabs](int row) {
        if (tabs())
            tabs()->selectRow(row);
    });
    connect(view, &View::setDisplayRefreshGuideRequested, this, [tabs](bool display) {
        if (tabs())
            tabs()->setDisplayRefreshGuide(display);
    });
    // The signal carries no value: it can only switch the flag on, and clearing it is left to
    // others.
    connect(view, &View::setMFirstLoginRefreshRequested, this, [tabs] {
        if (tabs())
            tabs()->setMFirstLoginRefresh(true);
    });
    connect(view, &View::setSaveChangesBoxHiddenRequested, this, [tabs](bool hidden) {
        if (tabs())
            tabs()->setSaveChangesBoxHidden(hidden);
    });
    connect(view, &View::displaySchedulerViewRequested, this, [tabs] {
        if (tabs())
            tabs()->displaySchedulerView();
    });
    connect(view, &View::displaySettingViewRequested, this, [tabs] {
        if (tabs())
            tabs()->displaySettingView();
    });
    // The position of the local backup item depends on the tab layout, and the layout on the kind
    // of account. Both are worked out when the request comes, so the same connection stays right
    // after another account signs in.
    connect(view, &View::showItemLocalBackupRequested, this, [tabs] {
        if (tabs())
            tabs()->showItem(TabLayout::localBackupItem(
                TabLayout::kindFor(User::sharedUser()->isZarnUser(), HCUtility::isPrivateCloud())));
    });
    connect(view, &View::setMLocalizablePlaceHolderRequested, this, [tabs](const QString &placeholder) {
        if (tabs()) {
            // Stored and shown text are set together; changing only the field would leave the tab
            // list with the old placeholder to fall back on.
            tabs()->setMLocalizablePlaceHolder(placeholder);
            tabs()->mSearchField()->setPlaceholderText(placeholder);
        }
    });
    connect(view, &View::showFDAControlsOnTabViewRequested, this, [tabs](bool show) {
        if (tabs())
            tabs()->showFDAControlsOnTabView(show);
    });
    connect(view, &View::resetFDAControlFramesRequested, this, [tabs](bool mappedBoxShown) {
        if (tabs())
            tabs()->resetFDAControlFrames(mappedBoxShown);
    });

    // From here to the network-drive request the target is this controller itself, so no null test
    // is needed: Qt drops the connections when the receiver is destroyed.
    connect(view, &View::ShowAlertForEncryptionVerificationRequested, this, [this] { ShowAlertForEncryptionVerification(); });
    connect(view, &View::upgradeRequested, this, [this] { upgrade(); });
    connect(view, &View::checkForDevicesAndSHowAdoptWindowIsLoginTimeRequested, this,
            [this](bool isLoginTime) { checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime); });
    connect(view, &View::updateDetailsServerRequested, this, [this](const QString &channel) { updateDetailsServer(channel); });
    connect(view, &View::checkFoBackupsetLockRequested, this, [this] { checkFoBackupsetLock(); });
    connect(view, &View::onDisconnectRequested, this, [this] { onDisconnect(); });
    connect(view, &View::performLogoutOnComputerDeleteRequested, this, [this] { performLogoutOnComputerDelete(); });
    connect(view, &View::startFullDiskTimerRequested, this, [this](double seconds) { startFullDiskTimer(seconds); });
    connect(view, &View::stopFullDiskTimerRequested, this, [this] { stopFullDiskTimer(); });
    connect(view, &View::shouldCheckFullDiskAccessRequested, this, [this] { shouldCheckFullDiskAccess(); });
    connect(view, &View::seprateNetworkDriveDataRequested, this, [this] { seprateNetworkDriveData(); });

    connect(view, &View::updateUserInfoWthAccountStatusRequested, this, [this](const QString &status) {
        if (mLoginView)
            mLoginView->updateUserInfoWthAccountStatus(status);
    });
    connect(view, &View::sendErrorReportRequested, this, [this] {
        if (mLoginView)
            mLoginView->sendErrorReport();
    });
    // Both the restore view and its device controller are tested, since the view can exist without
    // one.
    connect(view, &View::logoutOnMachineAdoptRequested, this, [this] {
        if (mRemoteView && mRemoteView->deviceController())
            mRemoteView->deviceController()->logoutOnMachineAdopt(true);
    });
    connect(view, &View::displayNextScheduleRequested, this, [this] {
        if (mScheduler)
            mScheduler->displayNextSchedule(QVariant());
    });
    connect(view, &View::SelectOnlineMenuItemRequested, this, [this](int tag) {
        if (mScheduler)
            mScheduler->SelectOnlineMenuItem(tag);
    });
    connect(view, &View::hideBackButtonRequested, this, [this] {
        if (mScheduler)
            mScheduler->hideBackButton();
    });
    connect(view, &View::showBackupButtonRequested, this, [this] {
        if (mScheduler)
            mScheduler->showBackupButton();
    });
    connect(view, &View::setNetworkDriveTagRequested, this, [this] {
        if (mScheduler)
            mScheduler->setNetworkDriveTag();
    });
    connect(view, &View::mpcNameTextEnabledRequested, this, [this](bool enabled) {
        if (mSettingsView)
            mSettingsView->mpcNameText()->setEnabled(enabled);
    });
    connect(view, &View::stopCleanupProgressIndRequested, this, [this] {
        if (mSettingsView)
            mSettingsView->stopCleanupProgressInd();
    });
    connect(view, &View::lockbandWidthRequested, this, [this] {
        if (mNetworkView)
            mNetworkView->lockbandWidth();
    });
    connect(view, &View::selectLocalBackupStateCellRequested, this, [this](int tag) {
        if (mLocalBackupView)
            mLocalBackupView->selectLocalBackupStateCell(tag);
    });
    connect(view, &View::localBackupDestinationPathRequested, this, [this](const QString &destination) {
        if (!mLocalBackupView)
            return;
        // The destination widget may be a label or a line edit, and the two share no setText in a
        // common base class. qobject_cast gives null for a wrong type and for a null pointer, so
        // any other widget, or none, leaves the request without effect.
        if (auto *label = qobject_cast<QLabel *>(mLocalBackupView->localBackupDestinationPath()))
            label->setText(destination);
        else if (auto *field = qobject_cast<QLineEdit *>(mLocalBackupView->localBackupDestinationPath()))
            field->setText(destination);
    });
}

void OVMainController::wireBackupContainer(DedupBackupContainerViewController *container)
{
    if (!container)
        return;
    // The container reaches the tab list of the controller that is its
    // delegate, and no other.
    const QPointer<DedupBackupContainerViewController> guarded(container);
    const auto tabs = [this, guarded]() -> OVTabViewController * {
        // The delegate is compared at each call, not once at wiring: a container that is later
        // given another delegate stops reaching this tab list without being disconnected.
        return guarded && guarded->delegate() == this ? mTabViewControllerPtr.data() : nullptr;
    };
    container->setTabTimerDisplaySource([tabs]() -> QLabel * { return tabs() ? tabs()->mBackupTimerDisplay() : nullptr; });
    connect(container, &DedupBackupContainerViewController::setBackupMiniProgressHiddenRequested, this,
            [tabs](bool hidden) {
                if (tabs())
                    tabs()->setBackupMiniProgressHidden(hidden);
            });
}

// A null local view is accepted: the container then receives a pane with a null pointer whose
// closures answer null and false.
void OVMainController::handLocalBackupView(DedupBackupContainerViewController *container,
                                           LocalBackupViewController *local)
{
    if (!container)
        return;
    const QPointer<LocalBackupViewController> guarded(local);
    // The first entry is a plain pointer read once, while the three closures test the guard at
    // each call. After the local view is destroyed they give no type box, "not running" and "path
    // not hidden".
    container->setLocalBackupPane({guarded.data(),
                                   [guarded]() -> QWidget * { return guarded ? guarded->localFileTypeBox() : nullptr; },
                                   [guarded] { return guarded && guarded->mBackupRunning(); },
                                   [guarded] { return guarded && guarded->LocalbackupViewPath()->isHidden(); }});
}

// Calling it again with another scheduler hands the container a new source. The combo box is
// fetched on request, so a destroyed or null scheduler gives null, not a stale pointer.
void OVMainController::handScheduler(DedupBackupContainerViewController *container, SchedulerController *scheduler)
{
    if (!container)
        return;
    const QPointer<SchedulerController> guarded(scheduler);
    container->setBackupTypeMenuSource(
        [guarded]() -> QComboBox * { return guarded ? guarded->mBackupTypePopUpButton() : nullptr; });
}
