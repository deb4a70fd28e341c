/*
 * Fills a one-field struct from the message, leaving the checks to DaemonMessageFields.
 */
#include "session/ArchiveCleanupMessage.h"

#include "session/DaemonMessageFields.h"

ArchiveCleanupMessage ArchiveCleanupMessage::read(const QVariantMap &data)
{
    return {DaemonMessageFields::text(data, QStringLiteral("state"), QStringLiteral("archiveCleanup"))};
}
