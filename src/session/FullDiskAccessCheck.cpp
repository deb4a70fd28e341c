/*
 * Reads one flag from the map in the message's second value. A list with fewer than two values
 * gives an empty map there, which also reads as no access.
 */
#include "session/FullDiskAccessCheck.h"

#include "session/DaemonMessageFields.h"

#include <QVariantMap>

FullDiskAccessCheck FullDiskAccessCheck::read(const QVariantList &message)
{
    return {DaemonMessageFields::flag(message.value(1).toMap(), QStringLiteral("IsDaemonFullDiskAccess"),
                                      QStringLiteral("FullDiskAccessCheck"))};
}
