#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The scheduler's archive of scheduled jobs, as the main controller edits
// it: the jobs' passwords after a sign-in, and the jobs of an account when
// the computer moves to another account.
namespace ScheduleArchive {

// The archived elements; nothing when the archive cannot be read.
std::optional<QVariantList> read(const QString &path);
// Rewrites the archive whole and atomically; it keeps its mode. Whether the
// write succeeded (the archive is otherwise left as it was).
bool write(const QString &path, const QVariantList &elements);

// Removes every job of the account: the items it owns for this console
// user, the items of its bare name and those naming it as their account.
// Elements that are no schedule item stay. The number of jobs removed; -1
// when the archive cannot be read or written (it is then left as it was).
int removeJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser);

} // namespace ScheduleArchive
