// The backup view's state, the embedding of the progress panel and the
// looks the Backup Now, progress and legacy flows share.

#include "backup/BackupViewController.h"

#include "backup/BackupSetWindow.h"
#include "ui/BackupSummaryPanel.h"
#include "backup/BackupViewTreeOwner.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/ExcludeViewController.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/AccountFiles.h"
#include "session/OnlineLogController.h"
#include "session/Quota.h"
#include "session/Session.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QDesktopServices>
#include <QFile>

BackupViewController::BackupViewController(QObject *parent)
    : OVViewController(QStringLiteral("DedupBackupView"), parent)
{
}

BackupViewController::~BackupViewController()
{
    // The panel is created without a parent, so nothing else deletes it. The Know More window is
    // held by a guarded pointer, which is null if that window has already gone.
    delete mSummaryPanel;
    delete mKnowMorePanelWindow.data();
    // Views of other controllers go back to them; the tab's own outlets
    // leave the view before they are destroyed.
    for (OVViewController *guest : {static_cast<OVViewController *>(mBackupsetViewController.data()),
                                    static_cast<OVViewController *>(mNetworkDriveBackupSetViewController.data()),
                                    static_cast<OVViewController *>(mProgressViewController.data())}) {
        // A guest view still parented here would be deleted by Qt along with its host, although
        // another controller owns it.
        if (guest && guest->isViewLoaded() && guest->view()->parent())
            guest->view()->setParent(nullptr);
    }
    // The outlets are members of this object, not heap objects. A parent widget that still had
    // them as children would call delete on them.
    OutletHostView::releaseEverywhere(memberOutlets());
    // The set windows' outlines hold the trees, which go with this view.
    delete mBackupsetWindow;
    // This runs in the destructor's body, while the tree controllers, which are members, still
    // exist.
    delete mNetworksetWindow;
}

QString BackupViewController::consoleUserName()
{
    return HCUtility::currentConsoleUserName();
}

qint64 BackupViewController::ask(const QString &message, const QString &title, const QStringList &buttons)
{
    // Without a session no alert appears and the caller gets the second button's code, as if the
    // user had pressed it.
    if (Session *session = this->session())
        return session->askUserWithTitle(message, title, buttons);
    return AlertAnswer::kSecondButton;
}

void BackupViewController::openPage(const QUrl &page)
{
    if (mPageOpener)
        mPageOpener(page);
    else
        QDesktopServices::openUrl(page);
}

bool BackupViewController::isLocalBackupRunning() const
{
    return session() && session()->state().isLocalBackupRunning();
}

// --- Neighbours reached through what exists ---

void BackupViewController::setBackupMiniProgressHidden(bool hidden)
{
    // Like the other requests below, this is a plain signal: if nothing is connected to it, the
    // request has no effect and the caller is not told.
    emit setBackupMiniProgressHiddenRequested(hidden);
}

void BackupViewController::setBackupMiniPercentage(const QString &text)
{
    emit setBackupMiniPercentageRequested(text);
}

int BackupViewController::selectedItemIndex() const
{
    return tabListSelectedItem();
}

void BackupViewController::selectTabListRow(int row)
{
    emit selectRowRequested(row);
}

void BackupViewController::setDisplayRefreshGuide(bool display)
{
    emit setDisplayRefreshGuideRequested(display);
}

void BackupViewController::refreshRestoreOnlineView()
{
    emit setMFirstLoginRefreshRequested();
}

bool BackupViewController::isLocalBackupRadioSelected() const
{
    // Both the callback and the container it returns may be missing. The answer is then false,
    // which showProgressView reads as the online side being selected.
    DedupBackupContainerViewController *container =
        mNeighbours.dedupBackupContainer ? mNeighbours.dedupBackupContainer() : nullptr;
    return container && container->isLocalRadioSelected();
}

void BackupViewController::setBackupOrDeleteInProgress(bool inProgress)
{
    if (session())
        session()->state().setBackupOrDeleteInProgress(inProgress);
}

void BackupViewController::disableExcludeSaveButton(bool disable)
{
    if (ExcludeViewController *exclusions = mNeighbours.excludeViewController ? mNeighbours.excludeViewController() : nullptr)
        exclusions->disableSaveButton(disable);
}

QString BackupViewController::operationStartTime() const
{
    return OnlineLogController::SharedOnlineLogController()->operationStartTime();
}

void BackupViewController::ShowAlertForEncryptionVerification()
{
    emit ShowAlertForEncryptionVerificationRequested();
}

QVariantMap BackupViewController::getQuotaDetails() const
{
    return session() ? session()->quota().getQuotaDetails() : QVariantMap();
}

void BackupViewController::upgrade()
{
    emit upgradeRequested();
}

void BackupViewController::updateUserInfoWthAccountStatus(const QString &status)
{
    emit updateUserInfoWthAccountStatusRequested(status);
}

void BackupViewController::checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime)
{
    emit checkForDevicesAndSHowAdoptWindowIsLoginTimeRequested(isLoginTime);
}

bool BackupViewController::isScheduleBackupInProgressForUserIrrespectiveOfProfile(const QString &userName) const
{
    return session() && session()->state().isScheduleBackupInProgressForUserIrrespectiveOfProfile(userName);
}

void BackupViewController::displayNextSchedule()
{
    emit displayNextScheduleRequested();
}

void BackupViewController::SelectOnlineMenuItem(int tag)
{
    emit SelectOnlineMenuItemRequested(tag);
}

// --- Shared looks ---

void BackupViewController::setComputerNameFieldEnabled(bool enabled)
{
    emit mpcNameTextEnabledRequested(enabled);
}

void BackupViewController::reloadExclusionView(bool saveEnabled)
{
    // The neighbour's switch is inverted: it takes true to disable, so saveEnabled is negated.
    disableExcludeSaveButton(!saveEnabled);
    if (ExcludeViewController *exclusions = mNeighbours.excludeViewController ? mNeighbours.excludeViewController() : nullptr)
        exclusions->loadTableViews();
}

void BackupViewController::setSideButtonsEnabled(bool enabled)
{
    mBandwidthThrottleButton.setEnabled(enabled);
    mViewExcludeButton.setEnabled(enabled);
    mBackupSettingsButton.setEnabled(enabled);
    mSendReportButton.setEnabled(enabled);
}

void BackupViewController::setBackupNowButtonsEnabled(bool enabled)
{
    mStartBackupImmdtly.setEnabled(enabled);
    mStartMappedDriveBackupNow.setEnabled(enabled);
}

void BackupViewController::disablePaneBackupNowButton(bool networkDrive)
{
    (networkDrive ? mStartMappedDriveBackupNow : mStartBackupImmdtly).setEnabled(false);
}

void BackupViewController::disconnectCheck()
{
    // Only a file holding exactly "1" counts as disconnected; a missing or unreadable file, or "1"
    // followed by a line break, leaves the button enabled. The result overwrites the button's
    // state, so this must come after setBackupNowButtonsEnabled, which would otherwise enable it
    // again. The network-drive button is not touched.
    QFile file(SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), User::sharedUser()->UserName()));
    const bool disconnected =
        file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()) == QLatin1String("1");
    mStartBackupImmdtly.setEnabled(!disconnected);
}

void BackupViewController::enableLocationButtonUnlessUnlimited()
{
    // This only ever enables. On an "Unlimited" plan the button keeps the state it had.
    if (User::sharedUser()->mAccountPlanType() != QLatin1String("Unlimited"))
        mBackupLocationButton.setEnabled(true);
}

void BackupViewController::catchUp(bool showPercentage)
{
    // The flag makes this a one-time step: it is cleared near the end, so later calls return here
    // until it is set again.
    if (!mOtherClientFlag)
        return;
    if (mProgressViewController) {
        mProgressViewController->setHiddenPauseButton(false);
        mProgressViewController->onOperationStart();
    }
    setBackupMiniProgressHidden(false);
    setBackupMiniPercentage(QStringLiteral("0 %"));
    mLegacyBackupButton.setEnabled(false);
    mBackupLocationButton.setEnabled(false);
    if (mProgressViewController)
        mProgressViewController->setMessage(QString());
    mShouldDisplayBackupPercentage = showPercentage;
    // Without a percentage to show, the panel runs its indeterminate indicator, and the flag
    // records that it is animating.
    if (!showPercentage && mProgressViewController) {
        mProgressViewController->startIndeterminateProgressIndicator();
        mIsProgressAnimating = true;
    }
    mOtherClientFlag = false;
    showCircularProgress();
}

void BackupViewController::setNetworkDriveFieldsOfPanel(bool networkDrive)
{
    if (!mProgressViewController)
        return;
    // A network-drive backup shows its own elapsed time and hides the file counts and the other
    // elapsed time; an ordinary one does the reverse.
    mProgressViewController->mElapsedTime_NetworkDrive()->setHidden(!networkDrive);
    mProgressViewController->mCompletedFiles()->setHidden(networkDrive);
    mProgressViewController->mRemaingFiles()->setHidden(networkDrive);
    mProgressViewController->mElapsedTime_Dedup()->setHidden(networkDrive);
}

// --- Showing and hiding the progress panel ---

void BackupViewController::setProgressView(ProgressViewController *panel)
{
    // Null means "embed the panel already held", and passing that same panel again does not count
    // as a replacement.
    const bool replaced = panel && panel != mProgressViewController;
    if (replaced) {
        // The panel given takes the place of the one before: that one leaves
        // the tab, or two panels would show, one of them never fed.
        if (mProgressViewController) {
            // The old panel may have been given another delegate meanwhile, which must not be
            // cleared.
            if (mProgressViewController->delegate() == this)
                mProgressViewController->setDelegate(nullptr);
            if (mProgressViewController->isViewLoaded())
                mProgressViewController->view()->setParent(nullptr);
        }
        mProgressViewController = panel;
    }
    if (!mProgressViewController)
        return;
    mProgressViewController->setDelegate(this);
    // The rows of the account's type, as the one before had them.
    if (replaced)
        mProgressViewController->progressStatuViewHideShow();
    // Until the tab's page exists there is no place to embed the panel, so the flag notes that
    // this is still to be done. While the page is being built, waitsForView() is already false and
    // the embedding goes ahead.
    mProgressViewWaiting = waitsForView();
    if (mProgressViewWaiting)
        return;
    mProgressViewController->displayBandWidthThrottle(true);
    // Skipped during a running backup, so that embedding the panel again does not announce a new
    // start to it.
    if (!mBackupRunningFlag)
        mProgressViewController->onOperationStart();
    // Either flag is enough to choose the network-drive box. showBackupProgress and
    // showProgressView make the same test, and the three must agree or the panel lands in a box
    // that stays hidden.
    const bool networkDrive = mIsNetworkDriveBackup || mIsNetworkDriveBackupRunning;
    QWidget *box = networkDrive ? &mBackupPathViewBoxMappedDrive : &mBackupPathViewBox;
    // Set tables accept drops only while the divider may be dragged, so this also stops drops onto
    // them.
    setSplitViewShouldDrag(false);
    embed(mProgressViewController->view(), box);
    mLegacyBackupButton.setHidden(true);
}

void BackupViewController::showBackupProgress()
{
    const bool networkDrive = mIsNetworkDriveBackup || mIsNetworkDriveBackupRunning;
    QWidget *box = networkDrive ? &mBackupPathViewBoxMappedDrive : &mBackupPathViewBox;
    box->setHidden(false);
    // Only the vertical position is fixed; the box keeps its x.
    box->move(box->x(), -10);
    (networkDrive ? mStartBackupViewMappedDrive : mStartBackUpView).setHidden(true);
    resetFrameForBackupTypeWithStatus(QStringLiteral("Online"), 1);
    showProgressView();
}

void BackupViewController::showProgressView()
{
    // Embeds the panel already held. Without one the call returns early, but the rest of this
    // method still hides the location row and disables the side buttons.
    setProgressView(nullptr);
    mOpLabelField.setHidden(true);
    mLocationLabel1.setHidden(true);
    mLocationLabel2.setHidden(true);
    mBackupLocationButton.setHidden(true);
    mBackupLocationButton.setEnabled(false);
    const bool networkDrive = mIsNetworkDriveBackup || mIsNetworkDriveBackupRunning;
    // The flags are stored as text and only "NO" counts as collapsed; a missing key gives an empty
    // string and so counts as expanded.
    const QVariantMap expansion = AccountFiles::of(session()).expandFlags();
    const bool bothCollapsed = expansion.value(QStringLiteral("IsExpanded")).toString() == QLatin1String("NO")
                               && expansion.value(QStringLiteral("IsMappedDriveSelectedForBackup")).toString()
                                      == QLatin1String("NO");
    bool hideMini;
    // With everything collapsed the network-drive pane cannot show its progress, so the mini
    // progress has to, whichever row is selected.
    if (networkDrive && bothCollapsed && isMappedBackupContainerBoxHidden()) {
        hideMini = false;
    } else {
        // The backup row is 1 for plan type 1 and 0 otherwise. With plan type 1, row 1 selected
        // and the local radio off, the mini progress is hidden because the full panel is in view;
        // row 0, or -1 without a tab list, shows it.
        const int backupRow = HCUtility::getTabViewPlanType() == 1 ? 1 : 0;
        hideMini = selectedItemIndex() == backupRow && !isLocalBackupRadioSelected();
    }
    setBackupMiniProgressHidden(hideMini);
    if (mProgressViewController)
        mProgressViewController->refreshView();
    setSideButtonsEnabled(false);
}

// The panel argument is not used; the one held by this view is shown or hidden.
void BackupViewController::toggleProgressView(ProgressViewController *, bool hidden)
{
    if (!hidden) {
        showBackupProgress();
        return;
    }
    showBackupsetView();
    Session *session = this->session();
    // No session counts as not disconnected: the location row is shown, but its label keeps the
    // text it had.
    const bool disconnected = session && session->state().isDisconnected();
    if (!disconnected) {
        // The first character of the name is dropped, so "/Office" would be shown as "Office".
        if (session)
            setOpLabel(session->mpcName().mid(1));
        mOpLabelField.setHidden(false);
        mLocationLabel1.setHidden(false);
        mLocationLabel2.setHidden(false);
        mBackupLocationButton.setHidden(false);
    }
    // While a backup runs its location may not be changed, though the side buttons come back.
    if (mBackupRunningFlag) {
        mBackupLocationButton.setEnabled(false);
        setSideButtonsEnabled(true);
    } else {
        enableLocationButtonUnlessUnlimited();
    }
    // The mini progress is shown here because the full panel goes away. removeProgressUI and
    // resetView hide it again, so they must do that after calling this method.
    setBackupMiniProgressHidden(false);
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
}

void BackupViewController::showBackupsetView()
{
    setBackupsetView();
}

void BackupViewController::removeProgressUI()
{
    setComputerNameFieldEnabled(true);
    // Must come before the buttons are enabled below, since catching up disables the location
    // button and shows the ring that hideCircularProgress removes.
    catchUp(true);
    setBackupNowButtonsEnabled(true);
    setSideButtonsEnabled(true);
    if (mIsNetworkDriveBackup)
        setMainUI();
    reloadExclusionView(true);
    hideCircularProgress();
    hideCircularProgressForMappedDrive();
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Backup completed successfully")));
    toggleProgressView(mProgressViewController, true);
    setBackupMiniProgressHidden(true);
    setBackupOrDeleteInProgress(false);
    // Takes back the enabling of Backup Now done above if the computer is disconnected.
    disconnectCheck();
    // Needed although toggleProgressView has run: this method does not clear mBackupRunningFlag,
    // and while that is set the toggle leaves the location button disabled.
    enableLocationButtonUnlessUnlimited();
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
}

void BackupViewController::resetView()
{
    // The flag falls at once, while the status line is cleared by a queued call. That call has
    // this object as its context, so Qt drops it if the controller is destroyed first.
    setIsBackupsetEnumerationInProgress(false);
    // After the current event, so that a scan line shown meanwhile goes too.
    QMetaObject::invokeMethod(
        this, [this] { showEnumerationProgressWithDetails(QVariant(), 0); }, Qt::QueuedConnection);
    setComputerNameFieldEnabled(true);
    setBackupNowButtonsEnabled(true);
    setSideButtonsEnabled(true);
    mInteractiveOperationFlag = true;
    // The flags are cleared before toggleProgressView reads them, so that it takes its idle branch
    // and may enable the location button. Clearing mOtherClientFlag also turns a later catchUp
    // into a no-op.
    mBackupRunningFlag = false;
    mOtherClientFlag = false;
    mIsNetworkDriveBackupRunning = false;
    toggleProgressView(mProgressViewController, true);
    updateTimerDetails(QVariant());
    mFileNameDisplayForEnum.setHidden(true);
    hideBackupTimerDisplays();
    setBackupMiniProgressHidden(true);
    setBackupOrDeleteInProgress(false);
    hideBackupProgress();
    hideNetworkDriveBackupProgress();
    // Comes after setBackupNowButtonsEnabled(true) above, so a disconnected computer ends with
    // Backup Now disabled.
    disconnectCheck();
    hideCircularProgress();
    hideCircularProgressForMappedDrive();
    if (ExcludeViewController *exclusions = mNeighbours.excludeViewController ? mNeighbours.excludeViewController() : nullptr)
        exclusions->loadTableViews();
}

BackupSummaryPanel *BackupViewController::mBackupCancelPanel()
{
    // Built on first use and then kept until the destructor, so the two signals are connected just
    // once.
    if (!mSummaryPanel) {
        mSummaryPanel = new BackupSummaryPanel;
        connect(mSummaryPanel, &BackupSummaryPanel::viewLogClicked, this, &BackupViewController::ViewLogClicked);
        connect(mSummaryPanel, &BackupSummaryPanel::closeClicked, this, &BackupViewController::CloseClicked);
        // Called once mSummaryPanel is set, because it styles the windows that exist so far and
        // would otherwise miss this one.
        styleTabWindows();
    }
    return mSummaryPanel;
}
