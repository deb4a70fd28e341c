// The backup-set views' requests of the backup tab, the settings window and
// the tab list, and the backup tab's state they consult. The set views know
// none of these; the shell is the one place that knows both ends.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/ExcludeViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchViewController.h"
#include "settings/SchedulerController.h"
#include "foundation/config/User.h"
#include "session/OVWifi.h"
#include "session/SessionState.h"
#include "settings/SettingsViewController.h"
#include "shell/OVTabViewController.h"
#include "ui/OVSplitView.h"

#include <QLabel>
#include <QLineEdit>

// Connects the backup-set table, the exclusion view and the local backup view to the rest of the
// shell. Requests arrive as signals and are passed on to the backup tab, the settings window, the
// tab list, the restore view or the scheduler; questions are answered through closures stored in
// mSessionState or in the table itself. The target view is looked up at the moment of the request,
// so it may be created, replaced or removed after the wiring. When it is missing, a request does
// nothing and a question gets a fixed default.
void OVMainController::answerBackupTabQueries()
{
    // Turns a const bool member of BackupViewController into a query. The member pointer is copied
    // into the closure, but the view is fetched at each call: ask(&BackupViewController::enumNow)
    // gives a function that calls enumNow on the present backup tab, or answers false when there
    // is none.
    auto ask = [this](bool (BackupViewController::*query)() const) {
        return [this, query] {
            BackupViewController *backup = mBackupViewController();
            return backup && (backup->*query)();
        };
    };
    mSessionState.setBackupRunningQuery(ask(&BackupViewController::mBackupRunning));
    mSessionState.setNetworkDriveBackupRunningQuery(ask(&BackupViewController::isNetworkDriveBackupRunning));
    mSessionState.setAnyBackupRunningQuery(ask(&BackupViewController::isAnyBackupRinning));
    mSessionState.setCDPOfDedupQuery(ask(&BackupViewController::isCDPOfDedup));
    mSessionState.setCDPOfNonDedupQuery(ask(&BackupViewController::isCDPOfNonDedup));
    mSessionState.setChangeButtonLockedQuery(ask(&BackupViewController::isChangeButtonLocked));
    mSessionState.setEnumNowQuery(ask(&BackupViewController::enumNow));
}

// Call this once per table. The connections go to lambdas, which Qt cannot recognise as
// duplicates, so a second call would run each request twice.
void OVMainController::wireView(BackupsetViewController *table)
{
    // The exclusion view's wiring installs the same queries, so it does not matter which of the
    // two views is wired first.
    answerBackupTabQueries();
    // Copied by value into the lambdas below, because they outlive this call. It holds only the
    // controller, not a view, so a new backup tab needs no new wiring.
    auto backup = [this] { return mBackupViewController(); };
    table->setFileSystemControllerQuery([backup]() -> FileSystemController * {
        BackupViewController *view = backup();
        return view ? view->fileSystemController() : nullptr;
    });
    // Two objects may be missing, the tab and its split view; either way dragging is refused.
    table->setShouldDragQuery([backup] {
        BackupViewController *view = backup();
        OVSplitView *split = view ? view->splitView() : nullptr;
        return split && split->mShouldDrag();
    });
    connect(table, &BackupsetViewController::showFDAControlsRequested, this, [backup](bool show) {
        if (BackupViewController *view = backup())
            view->showFDAControls(show);
    });
    connect(table, &BackupsetViewController::totalBackupSizeVisibilityRequested, this, [backup](bool visible) {
        if (BackupViewController *view = backup())
            view->totalBackupSize()->setVisible(visible);
    });
    connect(table, &BackupsetViewController::totalBackupSizeTextRequested, this, [backup](const QString &text) {
        if (BackupViewController *view = backup())
            view->totalBackupSize()->setText(text);
    });
    connect(table, &BackupsetViewController::totalBackupSizeMappedDriveTextRequested, this, [backup](const QString &text) {
        if (BackupViewController *view = backup())
            view->totalBackupSizeMappedDrive()->setText(text);
    });
    // The tooltip is emptied along with hiding the button, so an old text cannot reappear when the
    // button is next shown.
    connect(table, &BackupsetViewController::timerInfoButtonHideRequested, this, [backup] {
        if (BackupViewController *view = backup()) {
            view->timerInfoButton()->hide();
            view->timerInfoButton()->setToolTip(QString());
        }
    });
    connect(table, &BackupsetViewController::fileNameDisplayForEnumHideRequested, this, [backup] {
        if (BackupViewController *view = backup())
            view->fileNameDisplayForEnum()->hide();
    });
    connect(table, &BackupsetViewController::backupsetEnumerationInProgressRequested, this, [backup](bool inProgress) {
        if (BackupViewController *view = backup())
            view->setIsBackupsetEnumerationInProgress(inProgress);
    });
    // Hiding the indicator alone would leave the last scanning text in the view, so both are reset
    // together.
    connect(table, &BackupsetViewController::stopScanningRequested, this, [backup] {
        if (BackupViewController *view = backup()) {
            view->scanIndicator()->hide();
            view->setScanningString(QString());
        }
    });
    connect(table, &BackupsetViewController::displayGuideRequested, this, [backup](QWidget *guide) {
        BackupViewController *view = backup();
        if (!view || !guide)
            return;
        // The parent is set first because move() works in the parent's coordinates. The offset is
        // taken from the start button's corner: a button at (100, 200) puts the guide at (120,
        // 250).
        guide->setParent(view->view());
        guide->move(view->startBackupImmdtly()->pos() + QPoint(20, 50));
    });
    connect(table, &BackupsetViewController::SelArchieveCleanupRequested, this, [backup](const QVariantMap &paths) {
        if (BackupViewController *view = backup())
            view->SelArchieveCleanup(paths);
    });
    connect(table, &BackupsetViewController::openExcludeSettingsRequested, this, [backup] {
        if (BackupViewController *view = backup())
            view->openExcludeSettings();
    });
    connect(table, &BackupsetViewController::enumNowRequested, this, [backup](bool enumerate) {
        if (BackupViewController *view = backup())
            view->setEnumNow(enumerate);
    });
    // The invalid QVariant means that no origin is named, unlike the exclusion view's request,
    // which passes "ExcludeSettings".
    connect(table, &BackupsetViewController::startEnumerationForFilesRequested, this, [backup] {
        if (BackupViewController *view = backup())
            view->startEnumerationForFiles(QVariant());
    });
    connect(table, &BackupsetViewController::mainUIRequested, this, [backup] {
        if (BackupViewController *view = backup())
            view->setMainUI();
    });
}

void OVMainController::wireView(ExcludeViewController *exclusions)
{
    answerBackupTabQueries();
    connect(exclusions, &ExcludeViewController::enumerationRequested, this, [this] {
        BackupViewController *backup = mBackupViewController();
        if (!backup)
            return;
        // Both flags are set before the enumeration starts, so that they already hold when
        // startEnumerationForFiles runs. The list argument carries the same origin as a string.
        backup->setEnumNow(true);
        backup->setIsCallFromSetting(true);
        backup->startEnumerationForFiles(QVariantList{QStringLiteral("ExcludeSettings")});
    });
    connect(exclusions, &ExcludeViewController::isDirtyWindowRequested, this, [this](bool dirty) {
        if (SettingsViewController *settings = settingsViewController())
            settings->setIsDirtyWindow(dirty);
    });
    connect(exclusions, &ExcludeViewController::excludeLockIconShownRequested, this, [this](bool shown) {
        if (SettingsViewController *settings = settingsViewController())
            settings->excludeLockIcon()->setVisible(shown);
    });
}

// Unlike the other two overloads this one does not call answerBackupTabQueries: it installs its
// own queries, about the tab list, the pane on screen, the restore source and the Wi-Fi
// controller. Like them it is meant to run once per view, since a repeated connection to a lambda
// is a second connection.
void OVMainController::wireView(LocalBackupViewController *local)
{
    connect(local, &LocalBackupViewController::saveChangesBoxHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = mTabViewController())
            tabs->setSaveChangesBoxHidden(hidden);
    });
    // --- The local backup view's progress, summary and start requests ---
    using Local = LocalBackupViewController;
    // Fetches the tab list anew on each use. The slots below call it twice, once to test and once
    // to act, and both calls run in the same slot with nothing in between.
    const auto tabs = [this] { return mTabViewController(); };
    connect(local, &Local::setBackupMiniProgressHiddenRequested, this, [tabs](bool hidden) {
        if (tabs())
            tabs()->setBackupMiniProgressHidden(hidden);
    });
    connect(local, &Local::setBackupMiniPercentageRequested, this, [tabs](const QString &text) {
        if (tabs())
            tabs()->setBackupMiniPercentage(text);
    });
    connect(local, &Local::selectRowRequested, this, [tabs](int row) {
        if (tabs())
            tabs()->selectRow(row);
    });
    connect(local, &Local::setDisplayRefreshGuideRequested, this, [tabs](bool display) {
        if (tabs())
            tabs()->setDisplayRefreshGuide(display);
    });
    connect(local, &Local::displaySchedulerViewRequested, this, [tabs] {
        if (tabs())
            tabs()->displaySchedulerView();
    });
    connect(local, &Local::resetFDAControlFramesRequested, this, [tabs](bool mappedBoxShown) {
        if (tabs())
            tabs()->resetFDAControlFrames(mappedBoxShown);
    });
    connect(local, &Local::mpcNameTextEnabledRequested, this, [this](bool enabled) {
        if (SettingsViewController *settings = settingsViewController())
            settings->mpcNameText()->setEnabled(enabled);
    });
    // The exclusion tables belong to another view, so the local view can only ask for their
    // reload; with no exclusion view the request is dropped.
    connect(local, &Local::loadTableViewsRequested, this, [this] {
        if (ExcludeViewController *exclusions = mExcludeViewController())
            exclusions->loadTableViews();
    });
    connect(local, &Local::backupLocationButtonEnabledRequested, this, [this](bool enabled) {
        if (BackupViewController *backup = mBackupViewController())
            backup->backupLocationButton()->setEnabled(enabled);
    });
    connect(local, &Local::changeBackupTypeRequested, this, [this](int tag) {
        if (DedupBackupContainerViewController *container = mDedupBackupContainerViewController())
            container->changeBackupType(tag);
    });
    connect(local, &Local::ShowAlertForEncryptionVerificationRequested, this,
            [this] { ShowAlertForEncryptionVerification(); });
    connect(local, &Local::refreshRemoteViewRequested, this, [this](const QVariant &argument) {
        if (RemoteViewController *remote = mRemoteViewController())
            remote->refresh(argument);
    });
    // -1 is no valid row, so the asker can tell a missing tab list from a selected first row,
    // which is 0.
    mSessionState.setTabListSelectedRowQuery([tabs] { return tabs() ? tabs()->selectedRow() : -1; });
    // The pane is worked out from the picture on the online radio button: any name other than
    // "radio_btn_slctd" means that the local pane is showing. Renaming that image would therefore
    // change this answer. Without a container the answer is false.
    mSessionState.setLocalPaneOnScreenQuery([this] {
        DedupBackupContainerViewController *container = mDedupBackupContainerViewController();
        return container && container->onlineBackupRadioButtonImageName() != QLatin1String("radio_btn_slctd");
    });
    // With no restore view the source counts as the online account. Otherwise the title on screen
    // is compared with the translated text, so the title must come from the same translation of
    // "Online Account" to match.
    mSessionState.setRestoreSourceIsOnlineAccountQuery([this] {
        RemoteViewController *remote = mRemoteViewController();
        return !remote || remote->mDestinationTitle() == HCLocalizedString(QStringLiteral("Online Account"));
    });
    // --- The local set table and destinations
    connect(local, &Local::showFDAControlsRequested, this, [this](bool show) { showFDAControls(show); });
    connect(local, &Local::destinationVolumeEjected, this, [this] {
        RemoteViewController *remote = mRemoteViewController();
        // The flag is raised only when a restore was running as the drive went away; an idle
        // restore view leaves it untouched.
        if (remote && remote->isRestoreRunning())
            mSessionState.flags.mIsDiskEjectedWhileBackupIsInprogress = true;
        // For storage accounts, re-indexing and search are stopped as well. The search is
        // cancelled even when there is no restore view, because the two are tested separately.
        if (User::sharedUser()->isZarnUser()) {
            if (remote)
                remote->stopReIndexing();
            if (SearchViewController *search = searchViewController())
                search->cancelSearch();
        }
    });
    connect(local, &Local::onlineBackupTypeChosen, this, [this, tabs] {
        // The backup tab is put on its cell 0 before the tab list moves to row 0, and the search
        // field's hint is then set to the one for the account. The tab list part still runs when
        // there is no backup tab.
        if (BackupViewController *backup = mBackupViewController())
            backup->selectBackupStateCell(0);
        if (tabs()) {
            tabs()->selectRow(0);
            tabs()->mSearchField()->setPlaceholderText(HCLocalizedString(QStringLiteral("Search your account")));
        }
    });
    connect(local, &Local::onlineProgressHiddenRequested, this, [this] {
        if (BackupViewController *backup = mBackupViewController())
            backup->toggleProgressView(backup->progressViewController(), true);
    });
    connect(local, &Local::expandOnlineBoxRequested, this, [this] {
        if (DedupBackupContainerViewController *container = mDedupBackupContainerViewController())
            container->expandOnlineBox();
    });
    connect(local, &Local::getNickNameRequested, this, [this] {
        if (RemoteViewController *remote = mRemoteViewController())
            remote->getNickName();
    });
    connect(local, &Local::selectLocalRestoreDestinationRequested, this, [this] {
        if (RemoteViewController *remote = mRemoteViewController())
            remote->selectLocalRestoreDestination();
    });
    connect(local, &Local::scheduleLocalBackupNowRequested, this, [this] {
        if (SchedulerController *scheduler = schedulerController()) {
            // The menu entry is chosen before the backup button is shown, so the scheduler already
            // stands on entry 1 when the button appears.
            scheduler->SelectOnlineMenuItem(1);
            scheduler->showBackupButton();
        }
    });
    connect(local, &Local::restoreNowRequested, this, [this, tabs] {
        // Switching the tab and telling the restore view are independent steps: a missing tab list
        // does not keep the restore view from being told.
        if (tabs())
            tabs()->displayRestoreView();
        // The pane restores from its drive: the restore view shows the drive.
        if (RemoteViewController *remote = mRemoteViewController())
            remote->showRestoreView();
    });
    connect(local, &Local::localBackupSettingRequested, this, [tabs] {
        if (tabs())
            tabs()->displaySettingView();
    });
    connect(local, &Local::ViewExcludeRequested, this, [this] {
        if (BackupViewController *backup = mBackupViewController())
            backup->showExcludeWindow();
    });
    connect(local, &Local::sendErrorReportRequested, this, [this] {
        if (LoginViewController *login = mLoginViewController())
            login->sendErrorReport();
    });
    // data() gives the bare pointer at the time of asking, which may be null, so the asker has to
    // test it.
    mSessionState.setWifiControllerQuery([this] { return mOVWifi.data(); });
    // --- end of the local backup view's wiring
}
