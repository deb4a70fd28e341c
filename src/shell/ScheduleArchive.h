#pragma once

#include <QString>

// The scheduler's archive of scheduled jobs, as the main controller edits
// it when the computer moves to another account.
namespace ScheduleArchive {

// Removes every job of the account: the items it owns for this console
// user, the items of its bare name and those naming it as their account.
// Elements that are no schedule item stay. The archive is rewritten whole
// and atomically and keeps its mode. The number of jobs removed; -1 when
// the archive cannot be read or written (it is then left as it was).
int removeJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser);

} // namespace ScheduleArchive
