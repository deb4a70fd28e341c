/*
 * Finds the user's own processes by name and asks them to end; running a script file only leaves a
 * trace line and an explanation. Stopping uses the same lookup, so it reaches exactly the
 * processes the lookup would list.
 */
#include "foundation/system/WorkspaceExtensions.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/core/TextFormat.h"
#include "platform/ProcessTable.h"

#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace WorkspaceExtensions {

QString executeAppleScriptFromFile(const QString &path)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        TextFormat::fill(QStringLiteral("AppleScript %@ not run: there is nothing to run scripts on this system"), {path}),
        false);
    return QStringLiteral("AppleScript is not available on this system");
}

QList<qint64> getAllProcessIDsWithName(const QString &name)
{
    QList<qint64> ids;
    const auto table = platform::ProcessTable::read();
    // An empty name would equal the file name of any record with an empty executable path.
    if (!table || name.isEmpty())
        return ids;
    const QString shortName = name.left(platform::ProcessTable::kShortNameLength);
    for (const platform::ProcessTable::Record &record : *table) {
        // Only our own processes: the others are not ours to stop.
        if (record.effectiveUid != ::geteuid() || record.pid == ::getpid())
            continue;
        // The short name is compared with the shortened wanted name, so longer names sharing that
        // start match too; the executable's file name must match in full.
        if (record.shortName == shortName || QFileInfo(record.executablePath).fileName() == name)
            ids.append(record.pid);
    }
    return ids;
}

void killAllProcessesWithName(const QString &name)
{
    for (const qint64 pid : getAllProcessIDsWithName(name))
        ::kill(pid_t(pid), SIGTERM);
}

} // namespace WorkspaceExtensions
