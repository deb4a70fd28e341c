// Core operations: "operationProgress" routed to the views, the views told
// of an operation that was not sent, and the stop messages of a profile's
// jobs. The session's DaemonClient sends them and keeps the running list.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoresetViewController.h"
#include "session/OperationProgress.h"
#include "shell/OVTabViewController.h"

#include <QFileInfo>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// Field names shared by the daemon's messages and the entries of the job list, so that routing and
// stopping read the same keys.
const QString kUserName = QStringLiteral("userName");
const QString kOperationType = QStringLiteral("operationType");
const QString kOperationDetailedType = QStringLiteral("operationDetailedType");
const QString kOperationStartType = QStringLiteral("operationStartType");
const QString kProfileName = QStringLiteral("profileName");

} // namespace

// Online backups are recognised by their detailed type, local backups and restores by their type.
// A missing field gives an empty optional that matches nothing, so an operation with neither field
// is told to no view. If the view in question does not exist, the failure is dropped without a
// trace.
void OVMainController::tellViewCoreOperationNotSent(const QVariantMap &operation, const QString &message)
{
    const std::optional<int> type = DaemonMessage::integerField(operation, kOperationType);
    const std::optional<int> kind = DaemonMessage::integerField(operation, kOperationDetailedType);
    if (kind == OnlineBackupOp || kind == OnlineBackupNetworkDriveOp) {
        if (mBackupView) {
            emit stepTaken(QStringLiteral("backup.didFailToSendCoreOperation"));
            mBackupView->didFailToSendCoreOperation(operation, message);
        }
    } else if (type == LocalBackup) {
        if (mLocalBackupView) {
            emit stepTaken(QStringLiteral("local.didFailToSendCoreOperation"));
            mLocalBackupView->didFailToSendCoreOperation(operation, message);
        }
    } else if (type == OnlineRestore || type == LocalRestore) {
        if (mRemoteView) {
            emit stepTaken(QStringLiteral("remote.didFailToSendCoreOperation"));
            mRemoteView->didFailToSendCoreOperation(operation, message);
        }
    }
}

// Filters, then prepares, then routes: messages for another account are dropped, the first message
// of an operation sets up its view, and every accepted message goes on to routeProgress.
void OVMainController::didReceiveIPCMessageOperationForProgress(const QVariantMap &message)
{
    const QString accountName = User::sharedUser()->UserName();
    const bool disconnected = mLoginView && mLoginView->isDisconnected();
    // The test for an empty account name is needed on its own: with nobody signed in, a message
    // without a user name would otherwise compare equal and be accepted.
    if (message.value(kUserName).toString() != accountName || accountName.isEmpty() || disconnected) {
        trace(QStringLiteral("ProgressIssue Didn't consider operation tcp message  for data %1 for current user %2 "
                             "is disconnected %3")
                  .arg(OperationProgress::serialised(message), accountName)
                  .arg(int(disconnected)));
        return;
    }
    const std::optional<OperationProgress> read = OperationProgress::read(message);
    // A message that cannot be read as progress is dropped before its operation is added to the
    // list or any view is changed.
    if (!read)
        return;
    const QString &name = read->name;
    // The name is the key: the views are prepared once, and later messages with the same name go
    // straight to routing for as long as it stays listed. Preparation has to come first, so the
    // view knows what kind of operation it shows when the first progress arrives.
    if (!mCurrentProcess.contains(name)) {
        mCurrentProcess.append(name);
        trace(QStringLiteral("Adding Job at Client at first message received for operation %1, Current core "
                             "operation at client end %2")
                  .arg(name, mCurrentProcess.join(QStringLiteral(", "))));
        prepareViewsForFirstProgress(read->type, read->kind, read->start);
    }
    routeProgress(message, *read);
}

// Puts the view for this type into its running state before any progress is shown. A type other
// than restore, local backup or online backup changes nothing.
void OVMainController::prepareViewsForFirstProgress(int type, int kind, int start)
{
    if (type == OnlineRestore || type == LocalRestore) {
        // The kind alone is not enough: a trash restore for an account that is neither a dedup
        // user nor a new-database user gives false. The value is assigned either way, so an
        // earlier trash restore does not leave its mark on the next one.
        const bool trash = kind == OnlineRestoreTrashOp
                           && (HCUtility::isDedupUser() || User::sharedUser()->isNewDBZarnUser());
        if (mRemoteView) {
            emit stepTaken(QStringLiteral("remote.setIsTrashTreeViewRestoreRunning:%1").arg(trash));
            mRemoteView->setIsTrashTreeViewRestoreRunning(trash);
        }
        // Done ahead of the check for the remote view, so the tabs learn of the restore even when
        // that view does not exist.
        if (mTabViewControllerPtr)
            mTabViewControllerPtr->setMIsTrashTreeViewRestoreProgress(trash);
        if (!mRemoteView)
            return;
        emit stepTaken(QStringLiteral("remote.setMOtherClient:1"));
        mRemoteView->setMOtherClient(true);
        emit stepTaken(QStringLiteral("remote.setMIsLocalDiskRestore:%1").arg(type != OnlineRestore));
        if (type == OnlineRestore) {
            mRemoteView->setMIsLocalDiskRestore(false);
            emit stepTaken(QStringLiteral("remote.setIsOnlineRestoreRunning:1"));
            mRemoteView->setIsOnlineRestoreRunning(true);
        } else {
            mRemoteView->setMIsLocalDiskRestore(true);
        }
        // Unlike the backup branches below, this one only clears the interactive flag for a
        // scheduled start; for other starts it leaves the flag as it was.
        if (start == ScheduledStart) {
            emit stepTaken(QStringLiteral("remote.setIsInteractive:0"));
            mRemoteView->setIsInteractive(false);
        }
        if (mRemoteView->RestoresetViewController())
            mRemoteView->RestoresetViewController()->updateRestoreSet();
    } else if (type == LocalBackup) {
        if (!mLocalBackupView)
            return;
        mLocalBackupView->setProgressValueWithJobType(QStringLiteral("Local"));
        // Interactive is the default, and the scheduled case below overrides it. Keep that order,
        // or a scheduled backup would end up marked interactive.
        mLocalBackupView->setMInteractiveOperation(true);
        mLocalBackupView->setMOtherClient(true);
        if (start == ScheduledStart)
            mLocalBackupView->setMInteractiveOperation(false);
    } else if (type == OnlineBackup) {
        if (!mBackupView)
            return;
        mBackupView->setProgressValueWithJobType(QStringLiteral("Online"));
        mBackupView->setMInteractiveOperation(true);
        mBackupView->setMOtherClient(true);
        if (kind == OnlineBackupNetworkDriveOp) {
            mBackupView->setIsNetworkDriveBackup(true);
            mBackupView->setIsNetworkDriveBackupRunning(true);
        }
        // The monitor is launched only for scheduled online backups; local backups and restores
        // with a scheduled start do not launch it.
        if (start == ScheduledStart) {
            launchMonitor();
            mBackupView->setMInteractiveOperation(false);
        }
    }
}

// Sends each message to at most one view. Every recognised case returns even when its view is
// missing, so the trace at the end speaks only of operations that match no case, not of absent
// views.
void OVMainController::routeProgress(const QVariantMap &message, const OperationProgress &progress)
{
    const int type = progress.type;
    const int kind = progress.kind;
    // Used only in the text of the emitted steps; the views get the whole message. If the field is
    // missing, the step text just ends after the colon.
    const QString progressType = message.value(QStringLiteral("progressType")).toString();
    if (kind == OnlineBackupOp || kind == OnlineBackupNetworkDriveOp) {
        if (mBackupView) {
            emit stepTaken(QStringLiteral("backup.didReceiveOperationProgress:") + progressType);
            mBackupView->didReceiveOperationProgress(message);
        }
        return;
    }
    // A Wi-Fi drive is mounted first and backed up as any local drive: the
    // kind of its own is never sent, and its progress reaches no view.
    if (kind == LocalBackupOp) {
        if (mLocalBackupView) {
            emit stepTaken(QStringLiteral("local.didReceiveOperationProgress:") + progressType);
            mLocalBackupView->didReceiveOperationProgress(message);
        }
        return;
    }
    // Tested before the general restore case, which would otherwise take a version restore with a
    // restore type and hand it to the ordinary progress method.
    if (progress.versionRestore) {
        if (mRemoteView) {
            emit stepTaken(QStringLiteral("remote.didReceiveOperationProgressForVersion:") + progressType);
            mRemoteView->didReceiveOperationProgressForVersion(message);
        }
        return;
    }
    if (type == OnlineRestore || type == LocalRestore) {
        if (mRemoteView) {
            emit stepTaken(QStringLiteral("remote.didReceiveOperationProgress:") + progressType);
            mRemoteView->didReceiveOperationProgress(message);
        }
        return;
    }
    // Reached, for example, by an online backup type whose detailed type is neither of the two
    // online backup kinds above and which is no version restore.
    trace(QStringLiteral("ProgressIssue Couldn't recognize operation Type %1 operationDetailedType %2")
              .arg(type)
              .arg(kind));
}

// The map is keyed by user name, with a list of job entries as each value. A user without an entry
// yields an empty list through value().toList(), so callers can loop without a check.
QVariantMap OVMainController::readCurrentJobs()
{
    return SessionState::readCurrentJobs();
}

// Sends one stop message for each matching job of the current profile, so two running restores
// produce two messages. Scheduled jobs are left to run.
void OVMainController::stopOngoingOperationsforUser(const QString &userName)
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("CurrentJobs")));
    // Without a job file there is nothing to stop, and no message is sent.
    if (!QFileInfo::exists(path))
        return;
    const QVariantList jobs = readCurrentJobs().value(User::sharedUser()->UserName()).toList();
    const QString profile = consoleUserName();
    QVariantMap data{{QStringLiteral("Profile"), profile},
                     {QStringLiteral("mpcName"), mpcName()},
                     {QStringLiteral("UserName"), userName},
                     {QStringLiteral("State"), QStringLiteral("Stop")}};
    // The lambda works on the one shared map: insert replaces the job type of the previous call,
    // while the other fields stay the same for all messages.
    const auto send = [this, &data](const QString &jobType) {
        data.insert(QStringLiteral("JobType"), jobType);
        sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupRestore")}, {QStringLiteral("data"), data}}, 0);
    };
    for (const QVariant &entry : jobs) {
        const QVariantMap job = entry.toMap();
        if (job.value(kProfileName).toString() != profile)
            continue;
        // A job without a start type is taken as interactive and is therefore stopped, not spared.
        if (DaemonMessage::integerField(job, kOperationStartType).value_or(InteractiveStart) == ScheduledStart)
            continue;
        const std::optional<int> type = DaemonMessage::integerField(job, kOperationType);
        const std::optional<int> kind = DaemonMessage::integerField(job, kOperationDetailedType);
        if (!type)
            continue;
        // Both values must match: an online backup with a different or missing detailed type gets
        // no message from this branch.
        if (*type == OnlineBackup && kind == OnlineBackupOp) {
            send(QStringLiteral("IntBackup"));
            // The running state is cleared as soon as the message is handed over, without waiting
            // for the daemon to confirm. The restore and local backup branches do the same with
            // their views.
            if (mBackupView)
                mBackupView->setMBackupRunning(false);
        } else if (*type == OnlineRestore || *type == LocalRestore) {
            send(QStringLiteral("IntRestore"));
            if (mRemoteView)
                mRemoteView->setIsRestoreRunning(false);
        } else if (*type == LocalBackup) {
            send(QStringLiteral("IntLocalBackup"));
            if (mLocalBackupView)
                mLocalBackupView->setMBackupRunning(false);
        }
    }
}
