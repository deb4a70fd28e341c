#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Core operations: the backups and restores the daemon runs for the views.
// A view asks for one with "clientCoreOperation" and hears of it through
// "operationProgress"; both carry the kinds below by number.
namespace CoreOperation {

// operationType.
enum OperationType { OnlineBackup = 0, LocalBackup = 1, OnlineRestore = 2, LocalRestore = 3 };
// operationDetailedType: the operation kind.
enum OperationKind {
    OnlineBackupOp = 0,
    OnlineBackupNetworkDriveOp = 1,
    OnlineRestoreOp = 2,
    OnlineRestoreTrashOp = 3,
    OnlineRestoreSearchOp = 4,
    OnlineRestoreSnapShotOp = 5,
    ERestoreVersionOp = 6,
    ERestoreVersionTrashOp = 7,
    LocalBackupOp = 8,
    LocalBackupWifiOp = 9,
    LocalRestoreOp = 10,
    LocalRestoreSearchOp = 11,
};
// actionType.
enum ActionType { StartAction = 0, PauseAction = 1, ResumeAction = 2, StopAction = 3 };
// operationStartType: 0 interactive, 1 scheduled, 2 a continuous-backup job,
// 3 a start that shows no quota alert when it fails.
enum StartType { InteractiveStart = 0, ScheduledStart = 1 };
constexpr int kLastStartType = 3;
// progressType of "operationProgress".
enum ProgressType { Started = 0, ProgressData = 1, EnumerationCompleted = 2, Retrying = 3,
                    Paused = 4, Resumed = 5, Completed = 6 };
// "completionStatus" of a completed operation.
enum class Completion { Success, Failure, Cancelled, Unknown };
// The status as the daemon writes it: 0, 1 or 2, as a number or a text;
// Unknown for anything else.
Completion completionOf(const QVariant &status);

// The message type of a core operation.
QString messageType();

// The "clientCoreOperation" message: the view's details (operationType,
// operationDetailedType, actionType, operationData) completed with the
// console profile, the account, the server type and an interactive start,
// whatever start type the details held.
QVariantMap envelope(const QVariantMap &details, const QString &profileName, const QString &userName);

// "serverType": 1 deduplicated, 0 other storage, 3 legacy.
int coreOperationServerType();

// The kind name of an operationDetailedType ("OnlineBackupOp"); null
// outside 0 to 11.
QString operationKindName(int kind);

} // namespace CoreOperation
