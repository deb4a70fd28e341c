// What the sign-in surfaces ask of the main controller around a switch of
// account and at the end of a thin-client sign-in.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "shell/SessionValues.h"
#include "sync/SyncViewController.h"

void OVMainController::deleteScheduledJobsForUser(const QString &userName)
{
    Q_UNUSED(userName);
    SessionValues::trace(QStringLiteral("Scheduled jobs of the earlier account are to be deleted"));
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
