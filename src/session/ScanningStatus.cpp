/*
 * Fills both fields through the shared field reader, handing it the message name along with each
 * key.
 */
#include "session/ScanningStatus.h"

#include "session/DaemonMessageFields.h"

ScanningStatus ScanningStatus::read(const QVariantMap &data)
{
    const QString message = QStringLiteral("scanningStatus");
    ScanningStatus status;
    status.backupType = DaemonMessageFields::text(data, QStringLiteral("backuptype"), message);
    status.state = DaemonMessageFields::text(data, QStringLiteral("state"), message);
    return status;
}
