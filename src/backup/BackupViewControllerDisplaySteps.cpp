// The small display steps of the backup tab's panes: the progress rings
// with their "in progress" buttons and the path boxes.

#include "backup/BackupViewController.h"

// Switches each pane between its start bar and the ring with its "in progress" button. hideRing
// and showPaneProgress work on either pane's pair, and enumerationOwnsStatusLine decides whether
// the status line returns when a ring goes.
void BackupViewController::hideCircularProgress()
{
    // While the daemon enumerates and no online backup owns the line, the
    // status line comes back in place of the ring.
    if (enumerationOwnsStatusLine()) {
        if (QLabel *line = tabTimerDisplay())
            line->setHidden(false);
        hideTimerInfoButton();
    }
    hideRing(&mCustomProgressBtn, &mBackupIsinProgressBtn);
}

// Only clears the enumeration line to make room; showPaneProgress is what unhides the ring. A
// network drive backup leaves the online pane's line alone.
void BackupViewController::showCircularProgress()
{
    if (mIsNetworkDriveBackup)
        return;
    mFileNameDisplayForEnum.setToolTip(QString());
    mFileNameDisplayForEnum.setHidden(true);
    hideTimerInfoButton();
}

void BackupViewController::hideBackupProgress()
{
    mBackupPathViewBox.setHidden(true);
    mStartBackUpView.setHidden(false);
    resetFrameForBackupTypeWithStatus(QStringLiteral("Online"), 0);
}

void BackupViewController::hideNetworkDriveBackupProgress()
{
    mBackupPathViewBoxMappedDrive.setHidden(true);
    mStartBackupViewMappedDrive.setHidden(false);
}

void BackupViewController::hideCircularProgressForMappedDrive()
{
    if (enumerationOwnsStatusLine()) {
        if (QLabel *line = tabTimerDisplay())
            line->setHidden(false);
    }
    hideRing(&mCircularProgressMappedDrive, &mBackupIsinProgressMappedDriveBtn);
    hideTimerInfoButton();
}

void BackupViewController::showPaneProgress(bool networkDrive, int percentage)
{
    ProgressBarView *ring = networkDrive ? &mCircularProgressMappedDrive : &mCustomProgressBtn;
    QPushButton *inProgress = networkDrive ? &mBackupIsinProgressMappedDriveBtn : &mBackupIsinProgressBtn;
    inProgress->setHidden(false);
    ring->setHidden(false);
    ring->setProgress(percentage);
    ring->update();
}

// With an enumeration under way and a backup running, the answer depends on its kind: a network
// drive backup leaves the line to the enumeration, an online backup does not.
bool BackupViewController::enumerationOwnsStatusLine() const
{
    return mIsBackupsetEnumerationInProgress && (!mBackupRunningFlag || mIsNetworkDriveBackup)
           && shouldShowScanningUI();
}

void BackupViewController::hideRing(ProgressBarView *ring, QPushButton *inProgress)
{
    ring->setHidden(true);
    inProgress->setHidden(true);
    // Back to 0, so that the ring does not come up next time with the last run's percentage.
    ring->setProgress(0);
    ring->update();
}

void BackupViewController::customProgressBtnAction()
{
    setIsCustomBtnTap(true);
    showBackupProgress();
}

void BackupViewController::circularProgressBtnMappedDriveAction()
{
    setIsCustomBtnTap(true);
    showBackupProgress();
}
