// Typed daemon messages: older job progress, enumeration and archive-cleanup
// states, sign-out orders, alerts and the web-management pushes.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/ExcludeViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoresetViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "session/ArchiveCleanupDBRecreation.h"
#include "session/ArchiveCleanupMessage.h"
#include "session/FileCountUpdate.h"
#include "session/LogoutOrder.h"
#include "session/OlderProgress.h"
#include "session/ScanningStatus.h"
#include "session/VersionRestoreProgress.h"
#include "shell/OVTabViewController.h"
#include "session/SessionValues.h"
#include "sync/SyncViewController.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <optional>

namespace {

// Turns typed daemon messages into calls on the views and on this controller. didReceiveIPCMessage
// picks a branch by the message type, and small reader types turn the payload into named fields
// before a handler acts on them. Sign-out orders and older job progress are first checked against
// the signed-in account, since a message may concern another one. Views are tested for existence
// before use, so a message for an absent view passes without effect. Notices raised by messages go
// through showAlertAfterDaemonMessage, with any follow-up work passed as a callback, and direct
// questions go through askUserWithTitle.
void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

const QString kOk = QStringLiteral("OK");

} // namespace

qint64 OVMainController::askUser(const QString &message, const QStringList &buttons)
{
    return askUserWithTitle(message, HCLocalizedString(QStringLiteral("ApplicationFullName")), buttons);
}

// Tries four ways to an answer in order: no answer at all once things are ending, a queued notice
// while alerts are held, the question hook if one is set, and last a modal alert. While alerts are
// held, a message with one button is queued and Default is returned at once, but one with two
// buttons goes on and does wait for the user.
qint64 OVMainController::askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons)
{
    // Nobody answers once the session or the application has ended.
    if (mSessionEnding || mApplicationEnding) {
        trace(QStringLiteral("Not asked as the application ends: %1").arg(message.simplified()));
        return AlertPanelRules::kNoAnswer;
    }
    // Neither a daemon message nor the post-login sequence waits for the
    // user: a notice with nothing to choose is shown once they are done, and
    // its one button is the answer.
    if (isHoldingAlerts() && buttons.size() <= 1) {
        // The code returned below does not mean that the user has seen the notice. The empty last
        // field means that nothing is to follow it.
        queueDaemonAlert({title, message, buttons, {}});
        return AlertPanelRules::codeFor(AlertButton::Default, false);
    }
    // A hook set here replaces the alert window entirely, and its result is returned unchanged.
    if (neighbours.question)
        return neighbours.question(message, title, buttons);
    // Up to three button titles are taken from the list by position, so the order of the list
    // decides which button is which.
    AlertPaneWindowController alert(AlertPanelRules::titleAt(buttons, 0), AlertPanelRules::titleAt(buttons, 1),
                                    AlertPanelRules::titleAt(buttons, 2), nullptr);
    // One trace line, whatever lines the question has.
    trace(QStringLiteral("Asking the user: %1").arg(message.simplified()));
    return alert.displayMessageWithTitleIsModal(message, title, true);
}

// The name must equal that of the current shared user. With andConnected set, the sign-in view
// must also not report itself as disconnected; if there is no sign-in view, the account counts as
// connected.
bool OVMainController::isForSignedInAccount(const QVariant &userName, bool andConnected) const
{
    if (userName.toString() != User::sharedUser()->UserName())
        return false;
    return !andConnected || !(mLoginView && mLoginView->isDisconnected());
}

// Types are compared exactly, letter case included, and a type without a branch is ignored.
// Handlers that need more than the data map get the whole message.
void OVMainController::didReceiveIPCMessage(const DaemonMessage &message)
{
    const QString type = message.type();
    // A payload that is not a map gives an empty one here, which is why the branches with other
    // payloads read message.data() themselves.
    const QVariantMap data = message.data().toMap();
    if (type == QLatin1String("ArchiveCleanupDBRecreationComplete")) {
        ArchiveCleanupDBRecreationComplete(ArchiveCleanupDBRecreation::read(data).successFull);
    } else if (type == QLatin1String("RemoteManage")) {
        updateClientUI(data);
    } else if (type == QLatin1String("UpdateFileCount")) {
        updateFileCountUI(FileCountUpdate::read(type, data));
    } else if (type == QLatin1String("ScanningLabel")) {
        if (mBackupsetView)
            mBackupsetView->startScanning(HCLocalizedString(QStringLiteral("Synchronizing files ...")));
    } else if (type == QLatin1String("enumDisplayFile")) {
        // The payload is a list: the file details first, the count details second. value() gives
        // an empty variant when an element is missing, so a short list does no harm.
        const QVariantList list = message.data().toList();
        if (mBackupView)
            mBackupView->showEnumerationProgressWithDetails(list.value(0), 1);
        updateFileCountUI(FileCountUpdate::read(type, list.value(1).toMap()));
    } else if (type == QLatin1String("updateTimerDetails")) {
        if (mBackupView)
            mBackupView->updateTimerDetails(message.data());
    } else if (type == QLatin1String("scanningStatus")) {
        scanningStatus(ScanningStatus::read(data));
    } else if (type == QLatin1String("refreshView")) {
        if (mBackupView)
            mBackupView->refreshFileSystemTree();
        if (mBackupsetView)
            mBackupsetView->readBackupSetFromFile();
        // The trees and the backup set are reloaded first; only then is the enumeration marked as
        // running and shown, with no file details yet.
        if (mBackupView) {
            mBackupView->setIsBackupsetEnumerationInProgress(true);
            mBackupView->showEnumerationProgressWithDetails(QVariant(), 1);
        }
    } else if (type == QLatin1String("IncorrectEncryptionKey")) {
        // Set at once, before the notice has been shown. The notice's own callback sets it again
        // together with the rest of the locked state.
        if (mLoginView)
            mLoginView->setEncryptionFailedFromCLU(true);
        ShowAlertForEncryptionVerification();
    } else if (type == QLatin1String("logoutOnAdopt")) {
        trace(QStringLiteral("Received logoutOnAdopt message"));
        // An order for another account, or one that comes after the disconnect, is ignored. The
        // window is reset with the notice after DisconnectAccount.
        if (isForSignedInAccount(LogoutOrder::read(type, data).userName, true) && mLoginView) {
            const QString notice = HCLocalizedString(
                QStringLiteral("You have been logged out as this computer has been replaced by another computer."));
            emit stepTaken(QStringLiteral("login.DisconnectAccount"));
            mLoginView->DisconnectAccount();
            emit stepTaken(QStringLiteral("login.resetLoginWindowIfComputerIsAdopted:") + notice);
            mLoginView->resetLoginWindowIfComputerIsAdopted(notice);
        }
    } else if (type == QLatin1String("logoutOnMachineDelete")) {
        trace(QStringLiteral("Received logoutOnMachineDelete message"));
        // False because the order came from the daemon: neither StopSync nor MachineDelete is sent
        // back to it.
        if (isForSignedInAccount(LogoutOrder::read(type, data).userName, true))
            performLogoutOnComputerDeleteWithIPCMessage(false);
    } else if (type == QLatin1String("StopSyncOnLogout")) {
        trace(QStringLiteral("Received StopSyncOnLogout message"));
        // Being connected is not asked for here, so sync can still be stopped when the sign-in
        // view already reports a disconnect.
        if (isForSignedInAccount(LogoutOrder::read(type, data).userName, false) && mSyncView) {
            emit stepTaken(QStringLiteral("sync.setSyncStatus"));
            mSyncView->setSyncStatus(QVariant());
        }
    } else if (type == QLatin1String("FullDiskAccessCheck")) {
        trace(QStringLiteral("Received FullDiskAccessCheck message in Drive"));
        checkDaemonFullDiskAccess(message.positional());
    } else if (type == QLatin1String("InvalidDeviceId")) {
        trace(QStringLiteral("InvalidDeviceId Message Received\n"));
        if (mRemoteView)
            mRemoteView->checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
    } else if (type == QLatin1String("BackupWillRestart")) {
        showAlertForBackupUnderway();
    } else if (type == QLatin1String("archiveCleanup")) {
        archiveCleanupState(ArchiveCleanupMessage::read(data).state);
    } else if (type == QLatin1String("SchedulerViewUpdate")) {
        if (mScheduler) {
            mScheduler->setSchedulerUIOnSelectionChange();
            mScheduler->lockSchedulerDetails();
        }
    } else if (type == QLatin1String("Progress")) {
        olderJobProgress(message);
    } else if (type == QLatin1String("versionRestore")) {
        olderVersionRestoreProgress(message);
    }
}

// Follows a scan of the online backup set; the status of any other kind is dropped. "start" and
// "stop" switch the progress displays on and off, and "dbCleaning" shows the database being
// initialised.
void OVMainController::scanningStatus(const ScanningStatus &status)
{
    if (!status.isOnline())
        return;
    const QString &state = status.state;
    if (state == QLatin1String("start")) {
        if (mBackupView) {
            mBackupView->setIsBackupsetEnumerationInProgress(true);
            mBackupView->showEnumerationProgressWithDetails(QVariant(), 1);
        }
        if (mBackupsetView) {
            mBackupsetView->startScanning(HCLocalizedString(QStringLiteral("Scanning...")));
            if (HCUtility::isDedupServer())
                mBackupsetView->checkForFileCountAndSize();
        }
    } else if (state == QLatin1String("stop")) {
        // The flag is cleared before the progress display is told to go, mirroring the start,
        // where it is set before the display appears.
        if (mBackupView)
            mBackupView->setIsBackupsetEnumerationInProgress(false);
        if (mBackupsetView)
            mBackupsetView->stopScanning();
        if (mBackupView)
            mBackupView->showEnumerationProgressWithDetails(QVariant(), 0);
    } else if (state == QLatin1String("dbCleaning")) {
        if (mBackupView)
            mBackupView->setInitializingDBStatus();
    }
    // Reached for every online status, even a state that matched none of the branches above.
    if (mExcludeView)
        mExcludeView->loadTableViews();
}

// "Error" ends the cleanup and closes its window. "FetchComplete" is acted on only while a cleanup
// is marked as running, so one that arrives after an error does not bring up the file list.
void OVMainController::archiveCleanupState(const QString &state)
{
    trace(QStringLiteral("Received archiveCleanup status %1").arg(state));
    if (!mBackupView)
        return;
    if (state == QLatin1String("Error")) {
        mBackupView->setIsArchiveCleanupRunning(false);
        // Queued, so the window is closed from the event loop after this message has been handled.
        // The view is tested again inside because it may have gone by then.
        QMetaObject::invokeMethod(mBackupView, [view = mBackupView] { if (view) view->orderOutFirstWindow(); },
                                  Qt::QueuedConnection);
    } else if (state == QLatin1String("FetchComplete") && mBackupView->isArchiveCleanupRunning()) {
        emit stepTaken(QStringLiteral("backup.fetchFilesAndDisplayForArchiveCleanup"));
        mBackupView->fetchFilesAndDisplayForArchiveCleanup();
    }
}

// Hands the progress of a job to the view that shows its kind. The first message of an operation
// also prepares that view, and this happens before the progress is delivered, so the view knows
// the job type by then.
void OVMainController::olderJobProgress(const DaemonMessage &message)
{
    const std::optional<OlderProgress> read = OlderProgress::read(message);
    if (!read || !isForSignedInAccount(read->userName, true))
        return;
    const QString &op = read->op;
    const QString &nd = read->marker;
    // Network drive backups are recognised by the marker and not by the operation name, so they
    // reach the backup view whatever the operation is called.
    const bool networkDrive = nd == QLatin1String("IntNetworkDriveBackup") || nd == QLatin1String("SchNetworkDriveBackup");
    // The list of current operations makes the preparation happen once. For example, a first
    // "IntBackup" message is added and prepares the view; a second finds the name there and only
    // delivers progress. The name must leave the list before a later job of that name is prepared
    // again.
    if (!mCurrentProcess.contains(op)) {
        mCurrentProcess.append(op);
        prepareViewForOlderJob(op, nd, read->data);
    }
    // The order matters to the receiving views: the data first, the state second.
    const QVariantList progress{read->data, read->state};
    if (op == QLatin1String("IntBackup") || op == QLatin1String("SchOnlineBackup") || networkDrive) {
        if (!mBackupView)
            return;
        // Set on each message, not just the first, and before the progress that depends on it is
        // delivered.
        if (networkDrive) {
            emit stepTaken(QStringLiteral("backup.setIsNetworkDriveBackup"));
            mBackupView->setIsNetworkDriveBackup(true);
        }
        emit stepTaken(QStringLiteral("backup.didreceiveProgressMessage:") + read->state.toString());
        mBackupView->didreceiveProgressMessage(progress);
    } else if (op == QLatin1String("IntLocalBackup") || op == QLatin1String("SchLocalBackup")) {
        if (mLocalBackupView) {
            emit stepTaken(QStringLiteral("local.didreceiveProgressMessage:") + read->state.toString());
            mLocalBackupView->didreceiveProgressMessage(progress);
        }
    } else if (op == QLatin1String("IntRestore") || op == QLatin1String("SchRestore")
               || op == QLatin1String("IntLocalRestore")) {
        if (mRemoteView) {
            emit stepTaken(QStringLiteral("remote.didreceiveProgressMessage:") + read->state.toString());
            mRemoteView->didreceiveProgressMessage(progress);
        }
    }
}

// Puts the view for a newly seen job into the right mode: its job type, whether it is interactive,
// and that another client runs it. The branches are tried in order, so an operation
// "SchOnlineBackup" with the marker "IntNetworkDriveBackup" is prepared as interactive, because
// the interactive test comes first.
void OVMainController::prepareViewForOlderJob(const QString &op, const QString &nd, const QVariant &data)
{
    // Generic over the view type because the backup and local backup views take the same calls.
    // The callers pass raw pointers, and a null one is simply skipped.
    auto prepareBackup = [this](auto *view, const QString &owner, const QString &job, bool interactive) {
        if (!view)
            return;
        emit stepTaken(owner + QStringLiteral(".setProgressValueWithJobType:") + job);
        view->setProgressValueWithJobType(job);
        emit stepTaken(owner + QStringLiteral(".setMInteractiveOperation:%1").arg(interactive));
        view->setMInteractiveOperation(interactive);
        view->setMOtherClient(true);
    };
    auto prepareRestore = [this](bool localDisk, bool interactive) {
        if (!mRemoteView)
            return;
        mRemoteView->setMOtherClient(true);
        mRemoteView->setMIsLocalDiskRestore(localDisk);
        mRemoteView->setIsInteractive(interactive);
    };
    if (op == QLatin1String("IntRestore")) {
        // The remote view and the tab view each keep their own mark for a restore from the trash,
        // so both are set, also to false, to clear what an earlier restore left.
        const bool trash = SessionValues::isTrue(data.toMap().value(QStringLiteral("isDedupTrashRestore")));
        if (mRemoteView)
            mRemoteView->setIsTrashTreeViewRestoreRunning(trash);
        if (mTabViewControllerPtr)
            mTabViewControllerPtr->setMIsTrashTreeViewRestoreProgress(trash);
        prepareRestore(false, true);
        if (mRemoteView && mRemoteView->RestoresetViewController())
            mRemoteView->RestoresetViewController()->updateRestoreSet();
    } else if (op == QLatin1String("IntBackup") || nd == QLatin1String("IntNetworkDriveBackup")) {
        prepareBackup(mBackupView.data(), QStringLiteral("backup"), op, true);
    } else if (op == QLatin1String("IntLocalBackup")) {
        prepareBackup(mLocalBackupView.data(), QStringLiteral("local"), op, true);
    } else if (op == QLatin1String("SchOnlineBackup") || nd == QLatin1String("SchNetworkDriveBackup")) {
        // Scheduled online and network drive backups also need the monitor, which is launched
        // before the view is prepared. Scheduled local backups do not launch it here.
        launchMonitor();
        prepareBackup(mBackupView.data(), QStringLiteral("backup"), op, false);
    } else if (op == QLatin1String("SchLocalBackup")) {
        prepareBackup(mLocalBackupView.data(), QStringLiteral("local"), op, false);
    } else if (op == QLatin1String("IntLocalRestore")) {
        prepareRestore(true, true);
        if (mRemoteView && mRemoteView->RestoresetViewController())
            mRemoteView->RestoresetViewController()->updateRestoreSet();
    } else if (op == QLatin1String("SchRestore")) {
        // A scheduled restore clears both search marks of the tab view, which the interactive
        // restores above leave alone.
        if (mTabViewControllerPtr) {
            mTabViewControllerPtr->setTrashSearchInProgress(false);
            mTabViewControllerPtr->setSearchInProgress(false);
        }
        prepareRestore(false, false);
    }
}

// Passes the stages of a single version's restore to the remote view. Messages that cannot be
// read, are for another account or come after a disconnect are dropped.
void OVMainController::olderVersionRestoreProgress(const DaemonMessage &message)
{
    const std::optional<VersionRestoreProgress> read = VersionRestoreProgress::read(message);
    if (!read || !isForSignedInAccount(read->userName, true) || !mRemoteView)
        return;
    // The names are matched letter for letter, and the cancel stage is spelled with a capital V,
    // unlike the other three.
    const QString &op = read->op;
    if (op == QLatin1String("versionWillStart")) {
        emit stepTaken(QStringLiteral("remote.willStartVersionRestore:") + read->destination.toString());
        mRemoteView->willStartVersionRestore(read->destination);
    } else if (op == QLatin1String("versionDidFinish")) {
        emit stepTaken(QStringLiteral("remote.didFinishVersionRestore:") + read->destination.toString()
                       + QLatin1Char(',') + read->details.toString());
        mRemoteView->didFinishVersionRestore(read->destination, read->details);
    } else if (op == QLatin1String("versionDidDownloadLatest")) {
        emit stepTaken(QStringLiteral("remote.didDownloadLatestVersionForFile"));
        mRemoteView->didDownloadLatestVersionForFile();
    } else if (op == QLatin1String("VersiondidCancel")) {
        emit stepTaken(QStringLiteral("remote.versionRestoreDidCancel"));
        mRemoteView->versionRestoreDidCancel();
    }
}

// The two conditions are independent: one update can both refresh the online count and close the
// backup set window.
void OVMainController::updateFileCountUI(const FileCountUpdate &update)
{
    if (update.isOnlineCount() && mBackupsetView)
        mBackupsetView->updateFileCount(update.details);
    if (update.deleteAction && mBackupView)
        mBackupView->closeBackupsetWindow();
}

void OVMainController::performLogoutOnComputerDelete()
{
    performLogoutOnComputerDeleteWithIPCMessage(true);
}

// Signs the account out because its computer was deleted. The file tree is detached and the
// deletion mark set before the sign-out, and both are undone after it, so DisconnectAccount runs
// entirely in that state. tellDaemon is true when the deletion was not learned from the daemon,
// which then has to be told.
void OVMainController::performLogoutOnComputerDeleteWithIPCMessage(bool tellDaemon)
{
    // Kept from before the sign-out, because MachineDelete is sent after it and must still name
    // the account that was signed in.
    const QString userName = User::sharedUser()->UserName();
    // "StopSync" below must outlive the sign-out's discard of what waits.
    mDaemon->beginSignOut();
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.detachFileSystemTree"));
        mBackupView->detachFileSystemTree();
    }
    if (mLoginView)
        mLoginView->setIsMachineDeletedFromWeb(true);
    // Sent before DisconnectAccount, with the profile name of the session that is about to end.
    if (tellDaemon) {
        sendDataTag({{QStringLiteral("type"), QStringLiteral("StopSync")},
                     {QStringLiteral("data"), QVariantMap{{QStringLiteral("orvaneUserName"), userName},
                                                          {QStringLiteral("profileName"), mLoggedInprofileName}}}},
                    0);
    }
    if (mLoginView) {
        const QString notice =
            HCLocalizedString(QStringLiteral("You have been logged out as this computer has been deleted"));
        emit stepTaken(QStringLiteral("login.DisconnectAccount"));
        mLoginView->DisconnectAccount();
        emit stepTaken(QStringLiteral("login.resetLoginWindowIfComputerIsAdopted:") + notice);
        mLoginView->resetLoginWindowIfComputerIsAdopted(notice);
    }
    // Builds the tree anew now that the sign-out is over, as the counterpart of
    // detachFileSystemTree above.
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.initializeFileSystemTree"));
        mBackupView->initializeFileSystemTree();
    }
    // The mark must not outlast this sign-out, or a later ordinary one would be taken for a
    // deletion.
    if (mLoginView)
        mLoginView->setIsMachineDeletedFromWeb(false);
    if (mSyncView) {
        emit stepTaken(QStringLiteral("sync.setSyncStatus"));
        mSyncView->setSyncStatus(QVariant());
    }
    // Without a sign-in view no sign-out ran to end it.
    mDaemon->endSignOut();
    // Sent once the sign-out has been ended at the daemon link, and sent even when there was no
    // sign-in view to disconnect.
    if (tellDaemon) {
        sendDataTag({{QStringLiteral("type"), QStringLiteral("MachineDelete")},
                     {QStringLiteral("data"), QVariantMap{{QStringLiteral("orvaneUserName"), userName}}}},
                    0);
    }
}

void OVMainController::ArchiveCleanupDBRecreationComplete(bool success)
{
    showAlertAfterDaemonMessage(
        HCLocalizedString(success ? QStringLiteral("Archive cleanup DB Recreation complete.")
                                  : QStringLiteral("Error occurred during Archive cleanup DB Recreation")),
        {kOk});
}

// Shows the notice and leaves the locking of the views to the callback, so that the message
// handler itself returns without waiting for the user.
void OVMainController::ShowAlertForEncryptionVerification()
{
    trace(QStringLiteral("Incorrect Encryption Message Received\n"));
    showAlertAfterDaemonMessage(
        HCLocalizedString(
            QStringLiteral("Unable to continue the operation as the private encryption key verification has failed.")),
        {kOk}, [this] {
            // The callback may run later than the message, so the sign-in view is tested afresh.
            // The views are disabled before the encryption acceptance view is asked for, and the
            // failed state is recorded even without a sign-in view.
            if (mLoginView)
                mLoginView->setEncryptionFailedFromCLU(true);
            setEnableViews(false);
            if (mLoginView)
                mLoginView->setEncryptionAcceptanceView();
            mState.isEncyptionVerificationFailed = true;
        });
}

// The small progress display in the tab view is hidden by the callback, not while the message is
// being handled.
void OVMainController::showAlertForBackupUnderway()
{
    trace(QStringLiteral("Interactive backup will restart due to Change backupSet/Verify Now/Exclude\n"));
    showAlertAfterDaemonMessage(HCLocalizedString(QStringLiteral("Backup is about to restart.Try later.")),
                                {HCLocalizedString(kOk)}, [this] {
                                    if (mTabViewControllerPtr)
                                        mTabViewControllerPtr->setBackupMiniProgressHidden(true);
                                });
}
