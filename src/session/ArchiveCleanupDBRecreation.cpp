/*
 * Reads the daemon's reply into a one-field struct, leaving the key lookup and type check to
 * DaemonMessageFields.
 */
#include "session/ArchiveCleanupDBRecreation.h"

#include "session/DaemonMessageFields.h"

ArchiveCleanupDBRecreation ArchiveCleanupDBRecreation::read(const QVariantMap &data)
{
    return {DaemonMessageFields::flag(data, QStringLiteral("isSuccessFull"),
                                      QStringLiteral("ArchiveCleanupDBRecreationComplete"))};
}
