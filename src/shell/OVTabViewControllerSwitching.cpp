/*
 * Switches the main window's pages to follow the selected row of the tab list. A row change goes
 * through tableViewSelectionChanged, which first settles unsaved work of the row being left, then
 * raises the stack page with the same index and runs that row's own switch step. The display
 * methods start such a change through selectRow or raise a page directly through showItem. The
 * last selected row, the search flag and the remembered placeholder are read during or after a
 * switch, so a caller that relies on them sets them before selecting the row.
 */
#include "shell/OVTabViewController.h"

#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/ExcludeViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"
#include "sync/SyncViewController.h"

#include <QPointer>
#include <QScopedValueRollback>

namespace {

const char *const kSearchAccount = "Search your account";
const char *const kSearchLocalDisk = "Search your local disk";
const char *const kSearchTrash = "Search in Trash";
constexpr int kSaveChangesNoticeMs = 1000;

} // namespace

int OVTabViewController::selectedRow() const
{
    return mList ? mList->currentRow() : -1;
}

// Clears the selection first because setting the row that is already current raises no change, and
// its page would not be refreshed. When row 2 is left for row 0 with unsaved edits, the pass for
// -1 asks about saving and records -1 as the previous row, so the pass for 0 does not ask again.
// Called while a switch is running, it moves the row but the switch code returns at once.
void OVTabViewController::selectRow(int row)
{
    ensureView();
    mList->setCurrentRow(-1);
    mList->setCurrentRow(row);
}

// Raises a page without touching the list row, so row and page can differ afterwards.
// TabLayout::show turns the item into a stack index for this mKind; an index outside the stack
// leaves the present page up.
void OVTabViewController::showItem(int item)
{
    ensureView();
    const TabLayout::Shown shown = TabLayout::show(mKind, item);
    if (shown.containerTurnedLocal && mainController())
        if (DedupBackupContainerViewController *container = mainController()->mDedupBackupContainerViewController())
            container->isOnlineTab(false);
    if (shown.item >= 0 && shown.item < mStack->count())
        mStack->setCurrentIndex(shown.item);
}

// Reports the stack page, not the list row: with the search page raised over row 1 this gives the
// search page's index while selectedRow still gives 1. The result is -1 until the stack exists.
int OVTabViewController::selectedTabItem() const
{
    return mStack ? mStack->currentIndex() : -1;
}

// An index that matches a list row takes the full switch, with its save questions; any other goes
// to showItem and only changes the page. With five rows, 4 selects a row and 5 raises a page.
void OVTabViewController::selectTabItem(int index)
{
    ensureView();
    if (index >= 0 && index < mList->count())
        selectRow(index);
    else
        showItem(index);
}

// The remembered text steers later searches: search and displaySearchView compare it with the
// translated prompts to choose between trash, local disk and account. With remember false only the
// visible text changes and the earlier choice stays in force.
void OVTabViewController::setPlaceholder(const QString &englishText, bool remember)
{
    const QString text = HCLocalizedString(englishText);
    mSearch->setPlaceholderText(text);
    if (remember)
        mLocalizablePlaceHolderValue = text;
}

void OVTabViewController::tableViewSelectionChanged(QObject *sender)
{
    ensureView();
    // The questions and row steps below can move the list row again. The flag makes such a nested
    // change return here, and the rollback restores it on every way out, early returns included.
    if (mSwitching)
        return;
    QScopedValueRollback<bool> switching(mSwitching, true);
    OVMainController *main = mainController();
    const bool signedIn = main && main->isLoginCompleted();
    const int row = selectedRow();

    // Read afresh on each change because viewLog deletes the marker once the logs are shown. While
    // it exists the list is treated as signed out, even for a signed-in user.
    mIsViewLogFileExisting = checkForViewLogInFileExist();
    mList->setIsLoggedIn(!mIsViewLogFileExisting && signedIn);
    mSelectedItemIndex = row;
    // Undoes what viewLog did when it showed this container and hid the main background; the
    // background comes back here only for a signed-in user.
    mViewLogContainer->hide();
    if (signedIn)
        mMainBGView->show();
    mBackupRowSelected = false;
    mBackupTimer->hide();
    mBackupTimer->setToolTip(QString());
    resetMDataArray(row);

    // These questions concern the row being left, so they must run before mPreviousSelection takes
    // the new row. The settings row number depends on mKind, while the Scheduler is row 2
    // throughout.
    if (mPreviousSelection == TabLayout::settingsRow(mKind))
        askToSaveSettings();
    if (mPreviousSelection == 2)
        askToSaveScheduler();
    mPreviousSelection = row;
    if (row != 0)
        showFDAControlsOnTabView(false);

    // A change from elsewhere, or to no row, switches nothing.
    if (sender != mList || row < 0 || row >= mTitles.size()) {
        mMainBGView->update();
        return;
    }
    if (main && main->syncController()) {
        emit stepTaken(QStringLiteral("sync.updateSyncViewWithState:hideDisablebutton"));
        main->syncController()->updateSyncViewWithState(QStringLiteral("hideDisablebutton"));
    }
    if (row != 2 && mIsEnableScheduledJobsButtonVisible) {
        hideEnableAllScheduleJobsWindow();
        if (mWindow)
            mWindow->activateWindow();
    }
    // The page is raised before the row's own step because that step may replace it, as the backup
    // step does when it shows the local backup page.
    mStack->setCurrentIndex(row);
    mStack->currentWidget()->update();

    mMainBGView->update();
    // Rows 1 and 4 keep the typed text. search selects row 1 first, and displaySearchView or
    // displayTrashView then reads the text from the field; clearing it here would lose the query.
    if (row != 1 && row != 4) {
        setPlaceholder(QString::fromLatin1(kSearchAccount), false);
        mSearch->clear();
    }
    if (row == 0)
        switchToBackupRow();
    else
        hideBackupTimer();
    if (row == TabLayout::syncRow(mKind) || (mKind == TabLayout::Kind::FourRow && row == 3))
        switchToSyncRow();
    displayMiniProgressOnSelectionChange(row);
    if (row == 1)
        switchToRestoreRow();
    // The order of the test keeps the upgrade question to row 2. After a refusal the Scheduler
    // page is already raised but its switch step is skipped.
    if (row == 2 && !mobileOnlyRefused())
        switchToSchedulerRow();
    if (row == TabLayout::settingsRow(mKind))
        switchToSettingsRow();
}

// Asks when settings have changed or an archive cleanup is still marked as not done. The QPointer
// is tested again after the question and before each later use, since the controller may be gone
// by the time the user answers.
void OVTabViewController::askToSaveSettings()
{
    OVMainController *main = mainController();
    QPointer<SettingsViewController> settings = main ? main->settingsViewController() : nullptr;
    if (!settings)
        return;
    if (settings->isDirtyWindow() || !settings->isArchiveCleanupNowDone()) {
        const bool save = main->askUser(HCLocalizedString(QStringLiteral("Do you want to save the changes?")),
                                        {HCLocalizedString(QStringLiteral("Yes")),
                                         HCLocalizedString(QStringLiteral("No"))})
                          == AlertAnswer::kFirstButton;
        if (save && settings) {
            settings->savePreferences();
            if (mKind == TabLayout::Kind::CloudDrive) {
                setSaveChangesBoxHidden(false);
                // The notice stays up for 1000 ms; the lambda holds the QPointer, so nothing is
                // dismissed if the settings controller has been destroyed meanwhile.
                main->afterDelay(kSaveChangesNoticeMs, [settings] {
                    if (settings)
                        settings->dismissSaveChanges();
                });
                // Called on the main thread, as every caller does: the view
                // moves its own request to the service off it.
                emit stepTaken(QStringLiteral("settings.updateMPCName"));
                settings->updateMPCName();
            }
        }
        // Runs for Yes and No alike: the exclude and network views load their values again, which
        // after No takes the place of the unsaved ones.
        if (ExcludeViewController *exclude = main->mExcludeViewController()) {
            exclude->setIsExcludeSettingChanged(false);
            emit stepTaken(QStringLiteral("exclude.loadExcludeSet"));
            exclude->loadExcludeSet();
        }
        if (NetworkViewController *network = main->mNetworkViewController()) {
            emit stepTaken(QStringLiteral("network.loadPrefrences"));
            network->loadPrefrences();
        }
        if (settings) {
            // Both conditions of the question are reset, so leaving the row again without a new
            // change does not ask a second time.
            settings->setIsDirtyWindow(false);
            settings->setIsArchiveCleanupNowDone(true);
        }
    }
    // Outside the question on purpose of order: the panel must go when the row is left, whether or
    // not there was anything to save.
    if (settings && settings->isCdpPanelVisible())
        settings->removeCdpHelpPanel();
}

void OVTabViewController::askToSaveScheduler()
{
    OVMainController *main = mainController();
    SchedulerController *scheduler = main ? main->schedulerController() : nullptr;
    if (!scheduler || !scheduler->isDirtyWindow())
        return;
    const bool save = main->askUser(HCLocalizedString(QStringLiteral("Do you want to save the changes?")),
                                    {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))})
                      == AlertAnswer::kFirstButton;
    // No also clears the start-immediate-job change, which would otherwise stay marked; the dirty
    // flag is cleared after either answer.
    if (save)
        scheduler->saveChanges();
    else
        scheduler->setStartImmediateJobButtonchanged(false);
    scheduler->setIsDirtyWindow(false);
}

// The Scheduler of a mobile-only plan offers the upgrade instead and goes
// back to the remembered row (queued: the list's signal is not re-entered).
bool OVTabViewController::mobileOnlyRefused()
{
    // Done before the plan is checked, because switchToSchedulerRow does not reset the settings
    // shape itself and relies on this call.
    restoreBackgroundShape();
    if (!mobileOnlyOffered())
        return false;
    // Going back to a remembered row 2 would raise the same offer again, so nothing is queued
    // then. The row is copied because mLastSelectedIndexValue may change before the queued call
    // runs.
    if (mLastSelectedIndexValue != 2) {
        const int back = mLastSelectedIndexValue;
        QMetaObject::invokeMethod(this, [this, back] { selectRow(back); }, Qt::QueuedConnection);
    }
    return true;
}

// A mobile-only plan on the online backup type gets the upgrade offer.
bool OVTabViewController::mobileOnlyOffered()
{
    // A missing scheduler counts as the online type, so the offer is still made. The result is
    // true after Upgrade as well as after Close: it says that the offer was shown, not what was
    // chosen.
    OVMainController *main = mainController();
    SchedulerController *scheduler = main ? main->schedulerController() : nullptr;
    if (!main || User::sharedUser()->mAccountPlanType() != QLatin1String("MobileOnly")
        || (scheduler && scheduler->backupTypeTag() != 0))
        return false;
    const qint64 answer = main->askUser(
        HCLocalizedString(QStringLiteral("Your current plan allows data backup only from mobiles. Upgrade your "
                                         "account to backup unlimited computers and devices.")),
        {HCLocalizedString(QStringLiteral("Upgrade")), HCLocalizedString(QStringLiteral("Close"))});
    if (answer == AlertAnswer::kFirstButton)
        main->upgrade();
    return true;
}

void OVTabViewController::restoreBackgroundShape()
{
    mIsSettingsFrameChanged = false;
}

void OVTabViewController::applySettingsShape()
{
    mIsSettingsFrameChanged = true;
}

// Hides this window's timer and the container's own timer button together, so the two do not
// disagree.
void OVTabViewController::hideBackupTimer()
{
    mBackupTimer->hide();
    mBackupTimer->setToolTip(QString());
    if (mainController())
        if (DedupBackupContainerViewController *container = mainController()->mDedupBackupContainerViewController())
            container->setMBackupTimerDisplayButtonHidden(true);
}

void OVTabViewController::switchToBackupRow()
{
    OVMainController *main = mainController();
    DedupBackupContainerViewController *container = main ? main->mDedupBackupContainerViewController() : nullptr;
    BackupViewController *backup = main ? main->mBackupViewController() : nullptr;
    mBackupRowSelected = true;
    restoreBackgroundShape();
    if (shouldShowScanningUI() && backup && !backup->isCustomBtnTap()) {
        mBackupTimer->show();
        container->setMBackupTimerDisplayButtonHidden(false);
    } else {
        hideBackupTimer();
    }
    if (main && main->schedulerController())
        main->schedulerController()->setIsRestoreTab(false);
    hideVisualHelp();
    // Column 1 means local backup and raises its page in place of item 0. Neither placeholder is
    // remembered, so visiting this row does not change where a later search looks.
    if (backup && backup->backupStateColumn() == 1) {
        showItem(TabLayout::localBackupItem(mKind));
        setPlaceholder(QString::fromLatin1(kSearchLocalDisk), false);
    } else {
        showItem(0);
        setPlaceholder(QString::fromLatin1(kSearchAccount), false);
    }
    mSearch->clear();
}

void OVTabViewController::switchToSyncRow()
{
    restoreBackgroundShape();
    if (OVMainController *main = mainController()) {
        if (main->schedulerController())
            main->schedulerController()->setIsRestoreTab(false);
        hideVisualHelp();
        main->displaySyncView();
    }
}

void OVTabViewController::switchToRestoreRow()
{
    OVMainController *main = mainController();
    RemoteViewController *remote = main ? main->mRemoteViewController() : nullptr;
    BackupViewController *backup = main ? main->mBackupViewController() : nullptr;
    restoreBackgroundShape();
    if (main && main->schedulerController())
        main->schedulerController()->setIsRestoreTab(false);
    hideVisualHelp();
    // Each guide flag works once and is cleared even when there is no remote controller to show
    // the guide.
    if (mDisplayRefreshGuideFlag) {
        if (remote)
            remote->displayRefreshGuide(true);
        mDisplayRefreshGuideFlag = false;
    }
    if (mRegularGuide) {
        if (remote)
            remote->displayGuide(true);
        mRegularGuide = false;
    }
    // Needs mLastSelectedIndexValue and mIsSearch as the caller left them, which is why mIsSearch
    // is cleared only at the end of this method.
    const TabLayout::RestorePlaceholder decision = TabLayout::restorePlaceholder(
        remote && remote->mIsLocalDiskRestore(), mLastSelectedIndexValue, mIsSearch,
        backup && backup->backupStateColumn() == 1, mFirstLoginRefreshFlag, HCUtility::isDedupServer());
    // Remembered, unlike on the backup row, because displaySearchView reads it to pick the search
    // root.
    setPlaceholder(QString::fromLatin1(decision.placeholder == TabLayout::Placeholder::LocalDisk ? kSearchLocalDisk
                                                                                                 : kSearchAccount),
                   true);
    if (decision.refreshesTree) {
        if (remote) {
            emit stepTaken(QStringLiteral("remote.refresh:"));
            remote->refresh(QVariant());
        }
        mFirstLoginRefreshFlag = false;
    }
    if (main)
        main->reloadRemoteView();
    mIsSearch = false;
}

void OVTabViewController::switchToSchedulerRow()
{
    SchedulerController *scheduler = mainController() ? mainController()->schedulerController() : nullptr;
    hideVisualHelp();
    if (scheduler) {
        scheduler->setSchedulerUIOnSelectionChange();
        scheduler->hideBackButton();
    }
    if (mFirstLoginSchedulerGuide) {
        if (scheduler)
            scheduler->displaySchedulerGuide(true);
        mFirstLoginSchedulerGuide = false;
    }
    setPlaceholder(QString::fromLatin1(kSearchAccount), true);
    if (scheduler)
        scheduler->lockSchedulerDetails();
}

void OVTabViewController::switchToSettingsRow()
{
    // Returning to this row loads the stored preferences again, so edits the user declined to save
    // are not carried over.
    applySettingsShape();
    if (mainController() && mainController()->settingsViewController())
        mainController()->settingsViewController()->loadPrefrences(false);
    setPlaceholder(QString::fromLatin1(kSearchAccount), true);
}

// --- Display operations ---

void OVTabViewController::displayBackupView()
{
    hideVisualHelp();
    selectRow(0);
}

void OVTabViewController::displayRestoreView()
{
    hideVisualHelp();
    selectRow(1);
}

void OVTabViewController::displaySchedulerView()
{
    selectRow(2);
}

void OVTabViewController::displaySettingView()
{
    selectRow(TabLayout::settingsRow(mKind));
}

void OVTabViewController::displayLocalBackupView()
{
    // The row switch comes first because it may raise item 0; the local page is raised last so
    // that it stays on top.
    displayBackupView();
    if (mainController())
        if (LocalBackupViewController *local = mainController()->mLocalBackupViewController())
            local->selectLocalBackupStateCell(1);
    showItem(TabLayout::localBackupItem(mKind));
}

void OVTabViewController::displayRemoteView()
{
    hideVisualHelp();
    RemoteViewController *remote = mainController() ? mainController()->mRemoteViewController() : nullptr;
    const bool online = !remote || remote->mDestinationTitle() == QLatin1String("Online Account");
    setPlaceholder(QString::fromLatin1(online ? kSearchAccount : kSearchLocalDisk), true);
    mSearch->clear();
    // This is selectRow split in two: the restore destination is set while no row is selected, so
    // the switch to the remembered row already sees it. Without a remote controller the online
    // account is assumed.
    mList->setCurrentRow(-1);
    if (remote)
        remote->setRestoreDestinationUI();
    mList->setCurrentRow(mLastSelectedIndexValue);
}

void OVTabViewController::displaySearchViewForMenu()
{
    hideVisualHelp();
    // Remembers the row to return to. Only the page changes, and no search is started.
    mLastSelectedIndexValue = selectedRow();
    showItem(TabLayout::searchItem(mKind));
}

void OVTabViewController::displayTrashViewForMenu()
{
    hideVisualHelp();
    // Remembering this prompt is what makes the next search look in the trash.
    setPlaceholder(QString::fromLatin1(kSearchTrash), true);
    mLastSelectedIndexValue = selectedRow();
    showItem(TabLayout::trashItem(mKind));
}

void OVTabViewController::displaySearchView()
{
    hideVisualHelp();
    mLastSelectedIndexValue = selectedRow();
    showItem(TabLayout::searchItem(mKind));
    OVMainController *main = mainController();
    if (!main)
        return;
    const QString text = mSearch->text();
    // Other users get a wildcard match from the root, so "tax" becomes "*tax*" under "/". A Zarn
    // user's text goes unchanged, with an empty root when the remembered prompt is the local disk
    // one.
    if (!User::sharedUser()->isZarnUser()) {
        main->displaySearchViewWithRoot(QStringLiteral("*%1*").arg(text), QStringLiteral("/"));
        return;
    }
    const bool local = mLocalizablePlaceHolderValue == HCLocalizedString(QString::fromLatin1(kSearchLocalDisk));
    main->displaySearchViewWithRoot(text, local ? QString() : QStringLiteral("/"));
}

void OVTabViewController::displayTrashView()
{
    setPlaceholder(QString::fromLatin1(kSearchTrash), true);
    // The row is noted before selectRow moves it to 1, and the trash page is raised after, since
    // the switch puts up page 1. An empty field searches for "*".
    mLastSelectedIndexValue = selectedRow();
    selectRow(1);
    showItem(TabLayout::trashItem(mKind));
    if (OVMainController *main = mainController()) {
        const QString text = mSearch->text();
        main->displayTrashViewWithRoot(text.isEmpty() ? QStringLiteral("*") : text, QStringLiteral("/"));
    }
    hideVisualHelp();
}

// Unlike displaySearchView, this starts no search and leaves the remembered row alone.
void OVTabViewController::displaySearchViewDuringRestore()
{
    hideVisualHelp();
    selectRow(1);
    showItem(TabLayout::searchItem(mKind));
}

void OVTabViewController::displayTrashViewDuringRestore()
{
    hideVisualHelp();
    selectRow(1);
    showItem(TabLayout::trashItem(mKind));
}
