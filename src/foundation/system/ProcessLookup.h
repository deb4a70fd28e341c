#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Process lookup by name and by user, over the /proc process table: no
// shell, no privileges. Short names are compared on the characters the
// kernel keeps (15 on Linux).

// Fills ids with the processes whose short name equals the start of name.
// 0 found, -1 none, -2 a missing argument, -3 the table could not be read
// (error receives errno), -5 more processes than the array holds.
int GetAllPIDsForProcessName(const char *name, pid_t *ids, size_t size, size_t *count, int *error = nullptr);
// The only process of that name; -1 for none or several.
pid_t GetPIDForProcessName(const char *name);
// Processes whose executable file name is processName and whose effective
// user is userName.
int32_t processIDsForUserName(const QString &processName, const QString &userName);
// The console user's processes with that short name; {-1} when nobody is
// logged in at the console.
QList<qint64> processIDsForName(const QString &name);
// The application name of a process; null when the process is unknown.
QString fullNameForPID(pid_t pid);
