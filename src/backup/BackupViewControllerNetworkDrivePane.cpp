// The network and external drive pane of the backup tab: expand, its own
// Backup Now with its checks, and the scheduler link.

#include "backup/BackupViewController.h"

#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "session/AccountFiles.h"

namespace {

QString applicationFullName()
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

} // namespace

// Both the neighbour hook and the container it returns may be absent. Either case skips the
// layout, so callers need no check of their own.
void BackupViewController::reAdjustContainerViews()
{
    if (DedupBackupContainerViewController *container =
            mNeighbours.dedupBackupContainer ? mNeighbours.dedupBackupContainer() : nullptr)
        container->reAdjustViews();
}

void BackupViewController::setNetworkDriveTag()
{
    emit setNetworkDriveTagRequested();
}

void BackupViewController::showSchedulerBackButton()
{
    emit showBackupButtonRequested();
}

// Toggles the progress panel only for a network drive backup. For any other run the button only
// collapses the drive part, stores the flag and has the container lay itself out again.
void BackupViewController::expandCollapseBtn()
{
    if (mIsNetworkDriveBackup) {
        // The mini progress is unhidden even when there is no progress panel to toggle.
        setBackupMiniProgressHidden(false);
        if (mProgressViewController)
            mProgressViewController->toggle();
    }
    collapseMappedBackupContainerBox();
    AccountFiles::of(session()).updateExpandFlags({{QStringLiteral("IsExpanded"), QStringLiteral("YES")}});
    reAdjustContainerViews();
}

// The expanded drive part gives way to its collapsed box and the container
// lays itself out for it.
void BackupViewController::collapseMappedBackupContainerBox()
{
    DedupBackupContainerViewController *container = dedupContainerView();
    if (!container)
        return;
    container->mappedBackupContainerBox()->setHidden(true);
    container->mappedCollapseBackupContainerBox()->setHidden(false);
    container->customizeBackupSetInterface(true);
}

// The scheduler is shown first, then tagged for the network drive, then given its back button.
// scheduleOnlineBackupNow() takes the same path without the tag.
void BackupViewController::scheduleMappedDriveOnlineBackup()
{
    displaySchedulerView();
    setNetworkDriveTag();
    showSchedulerBackButton();
}

// Runs its checks in order: plan, running online backup, then local or scheduled backup. The first
// two always end the call whatever the user answers; only the last can be confirmed and lead on to
// the start.
void BackupViewController::backupMappedDriveNow()
{
    const QString title = applicationFullName();
    const QStringList yesNo{HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))};
    if (User::sharedUser()->mAccountPlanType() == QLatin1String("MobileOnly")) {
        if (ask(HCLocalizedString(QStringLiteral("Your current plan allows data backup only from mobiles. Upgrade your "
                                                 "account to backup unlimited computers and devices.")),
                title, {HCLocalizedString(QStringLiteral("Upgrade")), HCLocalizedString(QStringLiteral("Close"))})
            == AlertAnswer::kFirstButton)
            upgrade();
        return;
    }
    // An online backup already under way is not replaced from here. Yes opens the scheduler tagged
    // for the network drive, No does nothing, and both return without starting.
    if (mBackupRunningFlag) {
        if (ask(HCLocalizedString(
                    QStringLiteral("Backup is in progress. Would you like to schedule Network and External drive backup?")),
                title, yesNo)
            == AlertAnswer::kFirstButton) {
            displaySchedulerView();
            setNetworkDriveTag();
            mStartMappedDriveBackupNow.setChecked(false);
        }
        return;
    }
    // At most one question is asked. A local backup is tested first, so when a scheduled one runs
    // too, only the local wording appears. An empty question means nothing is in the way.
    QString question;
    if (isLocalBackupRunning())
        question = QStringLiteral("Local Backup is in progress. Would you like to stop it and start Backup?");
    else if (isScheduleBackupInProgressForUserIrrespectiveOfProfile(User::sharedUser()->UserName()))
        question = QStringLiteral("Online Scheduled Backup is in progress. Would you like to stop it and start Backup?");
    if (!question.isEmpty()) {
        mIsStopLocalBackup = ask(HCLocalizedString(question), title, yesNo) == AlertAnswer::kFirstButton;
        if (!mIsStopLocalBackup)
            return;
    }
    if (mProgressViewController)
        mProgressViewController->setHiddenPauseButton(false);
    setBackupMiniPercentage(QStringLiteral("0 %"));
    // Must be set before the start: operationStartedWithData() derives
    // mIsNetworkDriveBackupRunning from it, and resetViewPreBackup() picks the pane's button and
    // the panel's fields by it. resetViewPostBackup() clears it again.
    mIsNetworkDriveBackup = true;
    startBackupProcess();
}
