// Core operations: "clientCoreOperation" out, "operationProgress" in, the
// list of running operations, and the stop and report messages.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoresetViewController.h"
#include "shell/OVTabViewController.h"

#include <QFileInfo>

#include <limits>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

const QString kUserName = QStringLiteral("userName");
const QString kOperationType = QStringLiteral("operationType");
const QString kOperationDetailedType = QStringLiteral("operationDetailedType");
const QString kOperationStartType = QStringLiteral("operationStartType");
const QString kOperationData = QStringLiteral("operationData");
const QString kProfileName = QStringLiteral("profileName");

const QString kVersionRestoreType = QStringLiteral("versionRestoreType");

// operationStartType: 0 interactive, 1 scheduled, 2 a continuous-backup job,
// 3 a start that shows no quota alert when it fails.
constexpr int kLastStartType = 3;

// An integer field of a received message, from lowest to highest; nothing
// when it is absent, not a whole number, or out of the range.
std::optional<int> integerField(const QVariantMap &message, const QString &key,
                                int lowest = std::numeric_limits<int>::min(),
                                int highest = std::numeric_limits<int>::max())
{
    const auto found = message.constFind(key);
    if (found == message.constEnd())
        return std::nullopt;
    return DaemonMessage::integerIn(*found, lowest, highest);
}

bool isVersionRestoreKind(int kind)
{
    return kind == OVMainController::ERestoreVersionOp || kind == OVMainController::ERestoreVersionTrashOp;
}

QString serialised(const QVariantMap &message)
{
    QStringList parts;
    for (auto it = message.begin(); it != message.end(); ++it)
        parts.append(it.key() + QStringLiteral("=") + it.value().toString());
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

} // namespace

QString OVMainController::operationKindName(int kind)
{
    static const QStringList names{
        QStringLiteral("OnlineBackupOp"),         QStringLiteral("OnlineBackupNetworkDriveOp"),
        QStringLiteral("OnlineRestoreOp"),        QStringLiteral("OnlineRestoreTrashOp"),
        QStringLiteral("OnlineRestoreSearchOp"),  QStringLiteral("OnlineRestoreSnapShotOp"),
        QStringLiteral("ERestoreVersionOp"),      QStringLiteral("ERestoreVersionTrashOp"),
        QStringLiteral("LocalBackupOp"),          QStringLiteral("LocalBackupWifiOp"),
        QStringLiteral("LocalRestoreOp"),         QStringLiteral("LocalRestoreSearchOp")};
    if (kind < 0 || kind >= names.size())
        return QString();
    return names.at(kind);
}

int OVMainController::coreOperationServerType()
{
    if (!User::sharedUser()->isZarnUser())
        return 3;
    return HCUtility::isDedupUser() ? 1 : 0;
}

bool OVMainController::sendDataToDaemonForCoreOperationWithDetails(const QVariantMap &details)
{
    if (mState.isThinClient) {
        createDaemonSocket();
        connectToDaemon();
    }
    User *user = User::sharedUser();
    QVariantMap data = details;
    data.insert(kProfileName, consoleUserName());
    data.insert(kUserName, user->UserName());
    // Operations started here are interactive whatever the view put in.
    data.insert(kOperationStartType, int(InteractiveStart));
    data.insert(QStringLiteral("serverType"), coreOperationServerType());

    const QString loginDetails = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
    if (!loginDetails.isEmpty() && QFileInfo::exists(loginDetails)) {
        // Queued until the link is up; not delivered in time, it is
        // reported to its view instead.
        sendDataTag({{QStringLiteral("type"), QStringLiteral("clientCoreOperation")},
                     {QStringLiteral("data"), data}},
                    kCoreOperationTag);
        return true;
    }
    trace(QStringLiteral("Sending message to daemon failed For User :%1 failed as log in plist is missing")
              .arg(user->UserName()));
    // The view that asked is waiting for progress that will never come.
    tellViewCoreOperationNotSent(details, QStringLiteral("The operation could not be started: the sign-in "
                                                         "details of this account are missing. Please sign "
                                                         "in again."));
    return false;
}

void OVMainController::tellViewCoreOperationNotSent(const QVariantMap &operation, const QString &message)
{
    const std::optional<int> type = integerField(operation, kOperationType);
    const std::optional<int> kind = integerField(operation, kOperationDetailedType);
    trace(QStringLiteral("Core operation not sent, type %1 kind %2: %3")
              .arg(type.value_or(-1))
              .arg(kind.value_or(-1))
              .arg(message));
    if (kind == OnlineBackupOp || kind == OnlineBackupNetworkDriveOp) {
        if (mBackupView)
            mBackupView->didFailToSendCoreOperation(operation, message);
    } else if (type == LocalBackup) {
        if (mLocalBackupView)
            mLocalBackupView->didFailToSendCoreOperation(operation, message);
    } else if (type == OnlineRestore || type == LocalRestore) {
        if (mRemoteView)
            mRemoteView->didFailToSendCoreOperation(operation, message);
    }
}

void OVMainController::didReceiveIPCMessageOperationForProgress(const QVariantMap &message)
{
    const QString accountName = User::sharedUser()->UserName();
    const bool disconnected = mLoginView && mLoginView->isDisconnected();
    if (message.value(kUserName).toString() != accountName || accountName.isEmpty() || disconnected) {
        trace(QStringLiteral("ProgressIssue Didn't consider operation tcp message  for data %1 for current user %2 "
                             "is disconnected %3")
                  .arg(serialised(message), accountName)
                  .arg(int(disconnected)));
        return;
    }
    const std::optional<int> kind = integerField(message, kOperationDetailedType);
    const std::optional<int> type = integerField(message, kOperationType, OnlineBackup, LocalRestore);
    // A message without a usable kind or type cannot be routed; reading a
    // bad number as 0 would hand it to the online backup view.
    if (!kind || !type) {
        trace(QStringLiteral("ProgressIssue operation message without a usable operationType or "
                             "operationDetailedType %1")
                  .arg(serialised(message)));
        return;
    }
    // A scheduled start launches the monitor: only a known start type counts.
    const std::optional<int> start = message.contains(kOperationStartType)
                                         ? integerField(message, kOperationStartType, InteractiveStart, kLastStartType)
                                         : std::optional<int>(InteractiveStart);
    const QVariantMap operationData = message.value(kOperationData).toMap();
    const bool badVersionType = isVersionRestoreKind(*kind) && operationData.contains(kVersionRestoreType)
                                && !integerField(operationData, kVersionRestoreType, 0, 1);
    if (!start || badVersionType) {
        trace(QStringLiteral("ProgressIssue operation message with an unusable operationStartType or "
                             "versionRestoreType %1")
                  .arg(serialised(message)));
        return;
    }
    const QString name = operationKindName(*kind);
    if (name.isNull()) {
        trace(QStringLiteral("ProgressIssue Couldn't recognize operation Type %1 operationDetailedType %2")
                  .arg(*type)
                  .arg(*kind));
        return;
    }
    if (!mCurrentProcess.contains(name)) {
        mCurrentProcess.append(name);
        trace(QStringLiteral("Adding Job at Client at first message received for operation %1, Current core "
                             "operation at client end %2")
                  .arg(name, mCurrentProcess.join(QStringLiteral(", "))));
        prepareViewsForFirstProgress(*type, *kind, *start);
    }
    routeProgress(message, *type, *kind);
}

void OVMainController::prepareViewsForFirstProgress(int type, int kind, int start)
{
    if (type == OnlineRestore || type == LocalRestore) {
        const bool trash = kind == OnlineRestoreTrashOp
                           && (HCUtility::isDedupUser() || User::sharedUser()->isNewDBZarnUser());
        if (mRemoteView)
            mRemoteView->setIsTrashTreeViewRestoreRunning(trash);
        if (mTabViewControllerPtr)
            mTabViewControllerPtr->setMIsTrashTreeViewRestoreProgress(trash);
        if (!mRemoteView)
            return;
        mRemoteView->setMOtherClient(true);
        if (type == OnlineRestore) {
            mRemoteView->setMIsLocalDiskRestore(false);
            mRemoteView->setIsOnlineRestoreRunning(true);
        } else {
            mRemoteView->setMIsLocalDiskRestore(true);
        }
        if (start == ScheduledStart)
            mRemoteView->setIsInteractive(false);
        if (mRemoteView->RestoresetViewController())
            mRemoteView->RestoresetViewController()->updateRestoreSet();
    } else if (type == LocalBackup) {
        if (!mLocalBackupView)
            return;
        mLocalBackupView->setProgressValueWithJobType(QStringLiteral("Local"));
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
        if (start == ScheduledStart) {
            launchMonitor();
            mBackupView->setMInteractiveOperation(false);
        }
    }
}

void OVMainController::routeProgress(const QVariantMap &message, int type, int kind)
{
    if (kind == OnlineBackupOp || kind == OnlineBackupNetworkDriveOp) {
        if (mBackupView)
            mBackupView->didReceiveOperationProgress(message);
        return;
    }
    // Wi-Fi drive backups are local backups too; their view completes them.
    if (kind == LocalBackupOp || kind == LocalBackupWifiOp) {
        if (mLocalBackupView)
            mLocalBackupView->didReceiveOperationProgress(message);
        return;
    }
    const bool versionRestore = isVersionRestoreKind(kind)
                                && integerField(message.value(kOperationData).toMap(), kVersionRestoreType, 0, 1) == 1;
    if (versionRestore) {
        if (mRemoteView)
            mRemoteView->didReceiveOperationProgressForVersion(message);
        return;
    }
    if (type == OnlineRestore || type == LocalRestore) {
        if (mRemoteView)
            mRemoteView->didReceiveOperationProgress(message);
        return;
    }
    trace(QStringLiteral("ProgressIssue Couldn't recognize operation Type %1 operationDetailedType %2")
              .arg(type)
              .arg(kind));
}

void OVMainController::removeJob(const QString &name)
{
    mCurrentProcess.removeAll(name);
    trace(QStringLiteral("Removing Job From Client After completion %1, Current core operation at cleint end %2")
              .arg(name, mCurrentProcess.join(QStringLiteral(", "))));
}

void OVMainController::stopAllChannels(const QString &userName)
{
    sendDataTag({{QStringLiteral("type"), QStringLiteral("StopAllChannel")},
                 {QStringLiteral("data"), QVariantMap{{QStringLiteral("Profile"), consoleUserName()},
                                                      {QStringLiteral("UserName"), userName}}}},
                0);
}

QVariantMap OVMainController::readCurrentJobs()
{
    return SessionState::readCurrentJobs();
}

void OVMainController::stopOngoingOperationsforUser(const QString &userName)
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("CurrentJobs")));
    if (!QFileInfo::exists(path))
        return;
    const QVariantList jobs = readCurrentJobs().value(User::sharedUser()->UserName()).toList();
    const QString profile = consoleUserName();
    QVariantMap data{{QStringLiteral("Profile"), profile},
                     {QStringLiteral("mpcName"), mpcName()},
                     {QStringLiteral("UserName"), userName},
                     {QStringLiteral("State"), QStringLiteral("Stop")}};
    const auto send = [this, &data](const QString &jobType) {
        data.insert(QStringLiteral("JobType"), jobType);
        sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupRestore")}, {QStringLiteral("data"), data}}, 0);
    };
    for (const QVariant &entry : jobs) {
        const QVariantMap job = entry.toMap();
        if (job.value(kProfileName).toString() != profile)
            continue;
        if (integerField(job, kOperationStartType).value_or(InteractiveStart) == ScheduledStart)
            continue;
        const std::optional<int> type = integerField(job, kOperationType);
        const std::optional<int> kind = integerField(job, kOperationDetailedType);
        if (!type)
            continue;
        if (*type == OnlineBackup && kind == OnlineBackupOp) {
            send(QStringLiteral("IntBackup"));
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

void OVMainController::sendLogReportDetailsToDaemonWithDetails(const QVariantMap &details)
{
    if (!User::sharedUser()->mIsSubAccount() && !mState.isSuperAccount)
        return;
    QVariantMap data = details;
    data.insert(kProfileName, mLoggedInprofileName);
    data.insert(kUserName, User::sharedUser()->UserName());
    sendDataTag({{QStringLiteral("type"), QStringLiteral("LogReports")}, {QStringLiteral("data"), data}}, kLoginTag);
}
