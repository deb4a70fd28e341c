// The small display steps of the backup tab's panes: the progress rings
// with their "in progress" buttons and the path boxes.

#include "backup/BackupViewController.h"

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
