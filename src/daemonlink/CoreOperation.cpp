/*
 * Maps the daemon's core-operation numbers to and from this program's terms and builds the map of
 * an outgoing request. envelope() draws on messageType() and coreOperationServerType(), so the
 * account state is read anew for each request. The remaining functions are plain lookups that keep
 * no changing state.
 */
#include "daemonlink/CoreOperation.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"

#include <QStringList>

namespace CoreOperation {

Completion completionOf(const QVariant &status)
{
    bool ok = false;
    const int value = status.toInt(&ok);
    // A failed conversion leaves 0 in value, which the switch would take for Success. So "abc"
    // gives Unknown here, while the text "2" converts and gives Cancelled.
    if (!status.isValid() || !ok)
        return Completion::Unknown;
    switch (value) {
    case 0:
        return Completion::Success;
    case 1:
        return Completion::Failure;
    case 2:
        return Completion::Cancelled;
    default:
        return Completion::Unknown;
    }
}

QString messageType()
{
    return QStringLiteral("clientCoreOperation");
}

QVariantMap envelope(const QVariantMap &details, const QString &profileName, const QString &userName)
{
    // insert() replaces a key that is already there, so details holding operationStartType 1 still
    // go out with 0.
    QVariantMap data = details;
    data.insert(QStringLiteral("profileName"), profileName);
    data.insert(QStringLiteral("userName"), userName);
    data.insert(QStringLiteral("operationStartType"), int(InteractiveStart));
    data.insert(QStringLiteral("serverType"), coreOperationServerType());
    return {{QStringLiteral("type"), messageType()}, {QStringLiteral("data"), data}};
}

int coreOperationServerType()
{
    if (!User::sharedUser()->isZarnUser())
        return 3;
    return HCUtility::isDedupUser() ? 1 : 0;
}

QString operationKindName(int kind)
{
    // Indexed by OperationKind, so the order must follow that enum: 8 gives "LocalBackupOp".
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

} // namespace CoreOperation
