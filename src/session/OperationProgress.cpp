/*
 * Turns a daemon's operation message into an OperationProgress, or gives nothing and traces the
 * reason. Type and kind are checked first, then the start type and version restore type, and last
 * whether the kind has a name. The fields are filled after the integer checks, so a returned value
 * has passed all of them.
 */
#include "session/OperationProgress.h"

#include "daemonlink/CoreOperation.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/log/HCBackupProgressLogger.h"

#include <QStringList>


namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

const QString kOperationType = QStringLiteral("operationType");
const QString kOperationDetailedType = QStringLiteral("operationDetailedType");
const QString kOperationStartType = QStringLiteral("operationStartType");
const QString kOperationData = QStringLiteral("operationData");
const QString kVersionRestoreType = QStringLiteral("versionRestoreType");

bool isVersionRestoreKind(int kind)
{
    return kind == CoreOperation::ERestoreVersionOp || kind == CoreOperation::ERestoreVersionTrashOp;
}

} // namespace

// For trace lines. QVariantMap iterates in key order, and a nested map has no text form, so a
// message can read {operationData=, operationType=1}.
QString OperationProgress::serialised(const QVariantMap &message)
{
    QStringList parts;
    for (auto it = message.begin(); it != message.end(); ++it)
        parts.append(it.key() + QStringLiteral("=") + it.value().toString());
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

std::optional<OperationProgress> OperationProgress::read(const QVariantMap &message)
{
    const std::optional<int> kind = DaemonMessage::integerField(message, kOperationDetailedType);
    // The type must lie between OnlineBackup and LocalRestore. The kind is read without bounds
    // here; the name lookup further down rejects unknown ones.
    const std::optional<int> type =
        DaemonMessage::integerField(message, kOperationType, CoreOperation::OnlineBackup, CoreOperation::LocalRestore);
    if (!kind || !type) {
        trace(QStringLiteral("ProgressIssue operation message without a usable operationType or "
                             "operationDetailedType %1")
                  .arg(serialised(message)));
        return std::nullopt;
    }
    // A scheduled start launches the monitor: only a known start type counts.
    const std::optional<int> start =
        message.contains(kOperationStartType)
            ? DaemonMessage::integerField(message, kOperationStartType, CoreOperation::InteractiveStart, CoreOperation::kLastStartType)
            : std::optional<int>(CoreOperation::InteractiveStart);
    // A missing operationData becomes an empty map, which then counts as having no version restore
    // type.
    const QVariantMap operationData = message.value(kOperationData).toMap();
    // Checked just for the two version restore kinds, where a value that is present must be 0 or
    // 1. Leaving it out is allowed, and for other kinds it is ignored.
    const bool badVersionType = isVersionRestoreKind(*kind) && operationData.contains(kVersionRestoreType)
                                && !DaemonMessage::integerField(operationData, kVersionRestoreType, 0, 1);
    if (!start || badVersionType) {
        trace(QStringLiteral("ProgressIssue operation message with an unusable operationStartType or "
                             "versionRestoreType %1")
                  .arg(serialised(message)));
        return std::nullopt;
    }
    OperationProgress progress;
    progress.type = *type;
    progress.kind = *kind;
    progress.start = *start;
    progress.name = CoreOperation::operationKindName(*kind);
    // A null name is the sign of an unknown kind, so a new kind also needs its name in
    // operationKindName or its messages are refused.
    if (progress.name.isNull()) {
        trace(QStringLiteral("ProgressIssue Couldn't recognize operation Type %1 operationDetailedType %2")
                  .arg(*type)
                  .arg(*kind));
        return std::nullopt;
    }
    // An empty optional compares unequal to 1, so a 0 and an absent value both give false.
    progress.versionRestore =
        isVersionRestoreKind(*kind) && DaemonMessage::integerField(operationData, kVersionRestoreType, 0, 1) == 1;
    return progress;
}
