/*
 * Fills the struct from the message's map and traces ill-typed values without rejecting the
 * message. The two bools tell that a key is present, not that its value is usable.
 */
#include "session/FileCountUpdate.h"

#include "daemonlink/DaemonMessage.h"
#include "session/DaemonMessageFields.h"

FileCountUpdate FileCountUpdate::read(const QString &type, const QVariantMap &details)
{
    using DaemonMessageFields::Need;
    FileCountUpdate update;
    update.details = details;
    update.backupType = DaemonMessageFields::text(details, QStringLiteral("backuptype"), type, Need::Optional);
    update.hasFileSize = details.contains(QStringLiteral("fileSize"));
    // A number under "fileSize" is traced, yet hasFileSize stays true, so isOnlineCount() can
    // still hold.
    if (update.hasFileSize && !DaemonMessageFields::isText(details.value(QStringLiteral("fileSize"))))
        DaemonMessageFields::trace(type, QStringLiteral("fileSize"), "is not a text");
    // The count is only tested here, not stored; readers take it from details. An absent count is
    // no error, hence the first test.
    if (details.contains(QStringLiteral("fileCount"))
        && !DaemonMessage::integerField(details, QStringLiteral("fileCount"), 0))
        DaemonMessageFields::trace(type, QStringLiteral("fileCount"), "is not a count");
    update.deleteAction = details.contains(QStringLiteral("deleteAction"));
    return update;
}
