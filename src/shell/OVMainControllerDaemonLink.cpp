// The main controller's end of the daemon link: the session's DaemonClient
// keeps the link; what it reads and what it could not send are routed to the
// views here.

#include "shell/OVMainController.h"

#include "backup/BackupViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/HCUtilityAccount.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "session/DaemonClient.h"
#include "settings/SettingsViewController.h"

// Meant to run once: a second call would create another client with its own connections, and
// replace the pointer to the first.
void OVMainController::setUpDaemonLink()
{
    // The controller is the parent, so Qt deletes the client along with it.
    mDaemon = new DaemonClient(mSessionState, this);
    // Progress and other messages both go through handleDaemonFrame, which holds back their
    // alerts. Capturing the message by reference is sound because the handler runs before that
    // call returns.
    connect(mDaemon, &DaemonClient::progress, this, [this](const QVariantMap &message) {
        handleDaemonFrame([&] { didReceiveIPCMessageOperationForProgress(message); });
    });
    connect(mDaemon, &DaemonClient::message, this,
            [this](const DaemonMessage &message) { handleDaemonFrame([&] { didReceiveIPCMessage(message); }); });
    connect(mDaemon, &DaemonClient::coreOperationNotSent, this, &OVMainController::tellViewCoreOperationNotSent);
    connect(mDaemon, &DaemonClient::disconnected, this, &OVMainController::resetViewsOfRunningOperations);
}

void OVMainController::handleDaemonFrame(const std::function<void()> &handle)
{
    // Alerts that the message raises wait until it has been handled.
    mHandlingDaemonFrame = true;
    handle();
    mHandlingDaemonFrame = false;
    // Alerts queued during handling were not scheduled then, so this call makes up for it once the
    // flag is down.
    if (!mDaemonAlerts.isEmpty())
        scheduleDaemonAlerts();
}

void OVMainController::resetViewsOfRunningOperations()
{
    // All three states are read before any view is touched, so resetting one view cannot change
    // the decision about another. Views without a running operation are not reset.
    const bool backupRunning = mBackupView && mBackupView->mBackupRunning();
    const bool restoreRunning = mRemoteView && mRemoteView->isRestoreRunning();
    const bool localBackupRunning = mLocalBackupView && mLocalBackupView->mBackupRunning();
    if (mSettingsView)
        mSettingsView->mpcNameText()->setEnabled(true);
    if (backupRunning) {
        emit stepTaken(QStringLiteral("backup.resetView"));
        mBackupView->resetView();
    }
    if (restoreRunning) {
        emit stepTaken(QStringLiteral("remote.resetView"));
        mRemoteView->resetView();
    }
    if (localBackupRunning) {
        emit stepTaken(QStringLiteral("local.resetView"));
        mLocalBackupView->resetView();
    }
    // What follows runs even if no backup was running; it needs only the view.
    if (!mBackupView)
        return;
    // The total is put back to "Total: 0 Files / 0.00 bytes", with its trailing spaces, when both
    // dedup checks hold.
    if (HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist())
        mBackupView->totalBackupSize()->setText(
            QStringLiteral("Total: %1 Files / %2             ").arg(0).arg(QStringLiteral("0.00 bytes")));
    mBackupView->updateTimerDetails(QVariant());
    mBackupView->fileNameDisplayForEnum()->setHidden(true);
}
