// What the sign-in surfaces ask of the main controller around a switch of
// account and at the end of a thin-client sign-in.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "session/AccountFiles.h"
#include "session/SessionValues.h"
#include "sync/SyncViewController.h"

void OVMainController::deleteScheduledJobsForUser(const QString &userName)
{
    const int removed = mAccountFiles.removeScheduledJobsOfAccount(
        SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile), userName,
        HCUtility::currentConsoleUserName());
    if (removed < 0)
        SessionValues::trace(QStringLiteral("Could not remove the scheduled jobs of the earlier account"));
    else
        SessionValues::trace(QStringLiteral("Removed %1 scheduled jobs of the earlier account").arg(removed));
}

void OVMainController::stopSyncOnMachineAdopt()
{
    if (mSyncView)
        mSyncView->setSyncStatus(false);
}

void OVMainController::resetThinClientWindow()
{
    if (mLoginView)
        mLoginView->resetThinClientWindows();
}
