#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The one reader and writer of the archive of scheduled jobs, which the
// monitor reads and runs, and the one place that says who owns a job.
namespace ScheduleArchive {

// The archived elements; nothing when the archive cannot be read.
std::optional<QVariantList> read(const QString &path);
// Rewrites the archive whole and atomically. A new archive is the owner's
// alone (it holds scrambled passwords); an existing one keeps its mode less
// what it gave to others. An archive that cannot be opened is left as it
// is and the write fails; one that opens but does not decode is kept aside
// under another name first. Whether the write succeeded; why not, in error.
bool write(const QString &path, const QVariantList &elements, QString *error = nullptr);

// Removes every job of the account: the items it owns for this console
// user, the items of its bare name and those naming it as their account.
// Elements that are no schedule item stay. The number of jobs removed; -1
// when the archive cannot be read or written (it is then left as it was).
int removeJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser);

// --- Owners ---

// The account name of the signed-in account in owner keys: its storage
// user name, or the name typed at sign-in for a legacy account.
QString accountName();
// The owner key of a job: the account name, ": " and the console user.
QString ownerKey(const QString &account, const QString &consoleUser);
// The parts of a job's owner key: the account before the first ": " (the
// whole text without one), the console user after it (null without one).
QString accountPart(const QString &owner);
QString consolePart(const QString &owner);
// Whether a job with that owner key belongs to the account of the given
// owner key or bare account name, for this console user: its account part
// is that account and it names no console user or this one.
bool isOwnedBy(const QString &jobOwner, const QString &ownerOrAccount, const QString &consoleUser);
// Whether the archive element is a job; anything else is skipped by every
// query and written back as it was.
bool isJob(const QVariant &element);

} // namespace ScheduleArchive
