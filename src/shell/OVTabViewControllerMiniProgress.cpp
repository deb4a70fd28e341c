/*
 * Switches running backups and restores between their full progress views and the small progress
 * boxes of the tab area. showBackupProgress and showRestoreProgress bring the full view to the
 * front and then hide the box, while displayMiniProgressOnSelectionChange chooses between the two
 * when the selected row changes. Whether a job runs is asked of the child controllers at each
 * call; they are reached through the main controller, and any of them may be absent. The restore
 * side also relies on the search and trash flags, which have to be set before its progress is
 * opened.
 */
#include "shell/OVTabViewController.h"

#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "shell/OVMainController.h"
#include "shell/TabAreaRules.h"

void OVTabViewController::setBackupMiniProgressHidden(bool hidden)
{
    ensureView();
    mBackupMiniBox->setHidden(hidden);
}

void OVTabViewController::setRestoreMiniProgressHidden(bool hidden)
{
    ensureView();
    mRestoreMiniBox->setHidden(hidden);
}

// The text is stored even when the rule keeps the label hidden. The box around the progress has
// its own setter and is not touched here.
void OVTabViewController::setBackupMiniPercentage(const QString &text)
{
    ensureView();
    mBackupMiniText->setText(text);
    mBackupMiniText->setHidden(!TabAreaRules::miniPercentageShows(text));
}

void OVTabViewController::setRestoreMiniPercentage(const QString &text)
{
    ensureView();
    mRestoreMiniText->setText(text);
    mRestoreMiniText->setHidden(!TabAreaRules::miniPercentageShows(text));
}

// Online backup, restore and local backup all count, and a controller that does not exist counts
// as idle. displayVisualHelp relies on this to ignore its button during a job.
bool OVTabViewController::isBackuporRestoreIsInProgress() const
{
    OVMainController *main = mainController();
    if (!main)
        return false;
    const BackupViewController *backup = main->mBackupViewController();
    const RemoteViewController *remote = main->mRemoteViewController();
    const LocalBackupViewController *local = main->mLocalBackupViewController();
    return (backup && backup->mBackupRunning()) || (remote && remote->isRestoreRunning())
           || (local && local->mBackupRunning());
}

// The online backup is asked first, so with both backups running it is the online one that opens.
// With neither running, only the timer is hidden.
void OVTabViewController::showBackupProgress()
{
    ensureView();
    OVMainController *main = mainController();
    BackupViewController *backup = main ? main->mBackupViewController() : nullptr;
    LocalBackupViewController *local = main ? main->mLocalBackupViewController() : nullptr;
    DedupBackupContainerViewController *container = main ? main->mDedupBackupContainerViewController() : nullptr;
    if (backup && backup->mBackupRunning()) {
        // displayMiniProgressOnSelectionChange reads this flag on row 0 to prefer the full view to
        // the box. It is set before the view and the item change, so a selection change on the way
        // already finds it.
        backup->setIsCustomBtnTap(true);
        displayBackupView();
        backup->selectBackupStateCell(0);
        if (container)
            container->isOnlineTab(true);
        showItem(0);
        emit stepTaken(QStringLiteral("backup.showBackupProgress"));
        backup->showBackupProgress();
        if (container) {
            // Index 0 is the online side and 1 the local one; it has to agree with the value given
            // to isOnlineTab.
            container->updateRadioButtonSelection(0);
            container->setArchiveCleanupButtonHidden(false);
            container->refreshView();
        }
        setBackupMiniProgressHidden(true);
        if (container) {
            // A network drive backup runs in the same controller as the online one, so the online
            // side is set up first and its own set is then brought up over it. The views are
            // readjusted last, once the set is settled.
            if (backup->isNetworkDriveBackup()) {
                emit stepTaken(QStringLiteral("container.showNetworkDriveBackupSet"));
                container->showNetworkDriveBackupSet();
            }
            container->reAdjustViews();
        }
    } else if (local && local->mBackupRunning()) {
        local->setIsCustomBtnTap(true);
        displayBackupView();
        local->selectLocalBackupStateCell(1);
        if (container) {
            container->isOnlineTab(false);
            container->updateRadioButtonSelection(1);
        }
        // The CloudDrive layout switches no item and changes just the hint in the search field. In
        // the other layouts the item of the local backup depends on the kind, so its index is
        // asked for.
        if (mKind == TabLayout::Kind::CloudDrive)
            mSearch->setPlaceholderText(HCLocalizedString(QStringLiteral("Search your local disk")));
        else
            showItem(TabLayout::localBackupItem(mKind));
        mLocalizablePlaceHolderValue = HCLocalizedString(QStringLiteral("Search your local disk"));
        emit stepTaken(QStringLiteral("local.showBackupProgress"));
        local->showBackupProgress();
        setBackupMiniProgressHidden(true);
        if (container)
            container->setArchiveCleanupButtonHidden(true);
    }
    // Reached on every path, even without a main controller or a running backup.
    mBackupTimer->hide();
}

// The flags are tested in a fixed order and the first one set wins; with none set the restore tab
// opens. Whether a restore really runs is not checked, so that is up to the caller.
void OVTabViewController::showRestoreProgress()
{
    ensureView();
    OVMainController *main = mainController();
    if (!main)
        return;
    if (mIsSearchProgress) {
        displaySearchViewDuringRestore();
        if (SearchViewController *search = main->searchViewController()) {
            emit stepTaken(QStringLiteral("search.showProgressView"));
            search->showProgressView();
        }
    } else if (mIsTrashSearchProgress) {
        displayTrashViewDuringRestore();
        if (TrashViewController *trash = main->trashViewController()) {
            emit stepTaken(QStringLiteral("trash.showProgressView"));
            trash->showProgressView();
        }
    } else if (mIsTrashTreeViewRestoreProgressFlag) {
        // Both trash cases open the same view, but the progress belongs to a different controller
        // in each.
        displayTrashViewDuringRestore();
        if (TrashDeduplicationViewController *trash = main->DedupTrashViewController()) {
            emit stepTaken(QStringLiteral("dedupTrash.showProgressView"));
            trash->showProgressView();
        }
    } else {
        RemoteViewController *remote = main->mRemoteViewController();
        // Set before the restore view appears, with the value that hideVisualHelp uses when it
        // closes the guide.
        if (remote)
            remote->setRemoteGuideCalledOnce(true);
        displayRestoreView();
        if (remote) {
            emit stepTaken(QStringLiteral("remote.showProgressView"));
            remote->showProgressView();
        }
    }
    setRestoreMiniProgressHidden(true);
}

void OVTabViewController::displayMiniProgressOnSelectionChange(int row)
{
    OVMainController *main = mainController();
    if (!main)
        return;
    BackupViewController *backup = main->mBackupViewController();
    LocalBackupViewController *local = main->mLocalBackupViewController();
    RemoteViewController *remote = main->mRemoteViewController();
    DedupBackupContainerViewController *container = main->mDedupBackupContainerViewController();
    // Without a container this is false, so row 0 then counts as the online side.
    const bool localSide = container && container->isLocalRadioSelected();
    if (local && local->mBackupRunning()) {
        local->hideAndShowProgressBar(false);
        if (row == 0 && local->isCustomBtnTap()) {
            emit stepTaken(QStringLiteral("local.showBackupProgress"));
            local->showBackupProgress();
            if (localSide)
                setBackupMiniProgressHidden(true);
        }
    }
    if (backup && backup->mBackupRunning()) {
        // With both backups running, row 0 and the local side selected, the local block above
        // opens its full view and hides the box, and the online backup falls to the else branch,
        // which leaves the box alone.
        if (row == 0 && !localSide) {
            emit stepTaken(QStringLiteral("backup.showBackupProgress"));
            backup->showBackupProgress();
            if (backup->isCustomBtnTap()) {
                emit stepTaken(QStringLiteral("backup.toggleProgressView:0"));
                backup->toggleProgressView(nullptr, false);
            } else {
                // Nobody asked for the full view, so the box stands in for it; true in
                // toggleProgressView goes with the box and false with the full view.
                setBackupMiniProgressHidden(false);
                emit stepTaken(QStringLiteral("backup.toggleProgressView:1"));
                backup->toggleProgressView(nullptr, true);
            }
        } else {
            emit stepTaken(QStringLiteral("backup.toggleProgressView:1"));
            backup->toggleProgressView(nullptr, true);
        }
    }
    // A running restore gets true on every row change, row 1 included.
    if (remote && remote->isRestoreRunning())
        remote->toggleProgressView(true);
}
