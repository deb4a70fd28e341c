/*
 * Finds processes by reading a fresh snapshot of the process table for each lookup and filtering
 * its records. Some lookups compare the shortened name the kernel keeps, others the file name of
 * the executable, so the same process may answer to different names. A result describes the moment
 * of the reading; a process may have ended by the time its id is used.
 */
#include "foundation/system/ProcessLookup.h"

#include "platform/ConsoleUser.h"
#include "platform/ProcessTable.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {

QString shortNameOf(const QString &name)
{
    return name.left(platform::ProcessTable::kShortNameLength);
}

} // namespace

int GetAllPIDsForProcessName(const char *name, pid_t *ids, size_t size, size_t *count, int *error)
{
    if (!name || !ids || size == 0 || !count)
        return -2;
    *count = 0;
    std::fill(ids, ids + size, 0);
    if (error)
        *error = 0;
    const auto table = platform::ProcessTable::read();
    if (!table) {
        if (error)
            *error = errno ? errno : ENOENT;
        return -3;
    }
    const QString wanted = shortNameOf(QString::fromUtf8(name));
    for (const platform::ProcessTable::Record &record : *table) {
        if (record.pid <= 0 || record.shortName != wanted)
            continue;
        // Checked only when a further match turns up, so an exact fit still succeeds. With size 2
        // and three matches, the first two ids stay in the array and count is 2.
        if (*count == size)
            return -5;
        ids[(*count)++] = record.pid;
    }
    return *count > 0 ? 0 : -1;
}

pid_t GetPIDForProcessName(const char *name)
{
    // Two places are enough to tell one match from several: a second match makes count 2, a third
    // makes the call return -5.
    pid_t ids[2] = {};
    size_t count = 0;
    if (GetAllPIDsForProcessName(name, ids, 2, &count) != 0 || count != 1)
        return -1;
    return ids[0];
}

int32_t processIDsForUserName(const QString &processName, const QString &userName)
{
    const auto table = platform::ProcessTable::read();
    if (!table)
        return 0;
    int32_t found = 0;
    for (const platform::ProcessTable::Record &record : *table) {
        if (QFileInfo(record.executablePath).fileName() != processName)
            continue;
        const QString owner = platform::ConsoleUser::nameForUid(record.effectiveUid);
        // A null QString equals an empty one, so without the null check an unknown owner would
        // match an empty userName.
        if (!owner.isNull() && owner == userName)
            ++found;
    }
    return found;
}

QList<qint64> processIDsForName(const QString &name)
{
    const std::optional<uid_t> console = platform::ConsoleUser::uid();
    if (!console)
        return {-1};
    const QString wanted = shortNameOf(name);
    QList<qint64> ids;
    // A process that is just starting may not show yet: look up to three times.
    for (int reading = 0; reading < 3 && ids.isEmpty(); ++reading) {
        const auto table = platform::ProcessTable::read();
        if (!table)
            continue;
        for (const platform::ProcessTable::Record &record : *table) {
            if (record.effectiveUid == *console && record.shortName == wanted)
                ids.append(record.pid);
        }
    }
    return ids;
}

QString fullNameForPID(pid_t pid)
{
    const auto record = platform::ProcessTable::record(pid);
    if (!record)
        return QString();
    // A record without an executable path falls back to the short name, which may be cut off.
    const QString executable = QFileInfo(record->executablePath).fileName();
    return executable.isEmpty() ? record->shortName : executable;
}
