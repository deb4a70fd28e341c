/*
 * Keeps scheduled jobs in a keyed archive that may hold jobs of several accounts and console
 * users. Changes go through read, an edit of the list, and write, which replaces the whole file;
 * write first checks that an existing file may be used and can be opened, and sets one that does
 * not decode aside. Jobs are matched to accounts by an owner text that ownerKey joins and
 * accountPart and consolePart split again.
 */
#include "session/ScheduleArchive.h"

#include "foundation/config/User.h"
#include "foundation/core/CollectionExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/ArchivedObject.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kSchedulesKey = QStringLiteral("Schedules");
const QString kScheduleItemClass = QStringLiteral("OrvaneScheduleItem");
const QString kSeparator = QStringLiteral(": ");

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// One match is enough: the user name as the full owner text, the user name as the bare account, or
// the separate account field. The last also catches the account's jobs under another console user.
bool belongsToAccount(const platform::ArchivedObject &item, const QString &account, const QString &owner)
{
    const QString userName = item.fields.value(QStringLiteral("username")).toString();
    return userName == owner || userName == account
           || item.fields.value(QStringLiteral("orvaneUserName")).toString() == account;
}

// The mode of an archive outside the shared folder after a write: the
// owner's alone when it is new; otherwise what it was, less everything for
// others and every execute bit. In the shared folder it is the shared
// group's.
mode_t modeFor(const QString &path, bool *exists)
{
    struct stat info {};
    *exists = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    if (!*exists)
        return 0600;
    // For example 0755 becomes 0640, and 0444 becomes 0640 as well, since the owner can always
    // read and write.
    return (info.st_mode & 0660) | 0600;
}

} // namespace

std::optional<QVariantList> ScheduleArchive::read(const QString &path)
{
    return CollectionExtensions::initWithContentsOfArchivedFileWithKey(path, kSchedulesKey, {kScheduleItemClass});
}

bool ScheduleArchive::write(const QString &path, const QVariantList &elements, QString *error)
{
    const auto fail = [&](const QString &why) {
        trace(QStringLiteral("Schedule archive %1 not written: %2").arg(path, why));
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no path"));
    bool exists = false;
    // Taken before the file may be renamed below, so the replacement still gets the mode of the
    // old one.
    const mode_t mode = modeFor(path, &exists);
    // One that others could have planted is neither read nor replaced.
    QString refusal;
    if (exists && !platform::SharedFiles::mayUse(path, &refusal))
        return fail(QStringLiteral("%1 cannot be trusted (%2)").arg(path, refusal));
    if (exists) {
        // Separates a file that cannot be opened from one that opens but does not decode; just the
        // latter may be moved aside.
        const platform::SharedFiles::Contents probe =
            platform::SharedFiles::read(path, platform::PropertyList::kMaxFileSize);
        // Another user's jobs may be in it: never replaced blind.
        if (probe.status == platform::SharedFiles::Contents::Failed
            || probe.status == platform::SharedFiles::Contents::Refused)
            return fail(QStringLiteral("%1 cannot be opened (%2)").arg(path, probe.reason));
        if (!read(path)) {
            // The time down to the millisecond keeps the names of successive copies apart.
            const QString aside = path + QStringLiteral(".unreadable-")
                                  + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
            if (!QFile::rename(path, aside))
                return fail(QStringLiteral("%1 does not decode and cannot be kept aside").arg(path));
            trace(QStringLiteral("Schedule archive %1 does not decode; kept as %2").arg(path, aside));
        }
    }
    QString why;
    const QByteArray data = platform::KeyedArchive::archive(elements, kSchedulesKey, platform::PlistFormat::Binary, &why);
    if (data.isEmpty())
        return fail(why);
    if (!platform::AtomicFile::writeWithMode(path, data, mode, platform::FileAccess::Shared, &why))
        return fail(QStringLiteral("%1 cannot be written (%2)").arg(path, why));
    return true;
}

// Returns the number of jobs removed, 0 when there was nothing to do, and -1 when the archive
// could not be read or written. Elements that are not jobs are kept.
int ScheduleArchive::removeJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser)
{
    if (account.isEmpty() || !QFileInfo::exists(path))
        return 0;
    const auto items = read(path);
    // Stopping here keeps an undecodable archive in place; going on to write would move it aside.
    if (!items)
        return -1;
    const QString owner = ownerKey(account, consoleUser);
    QVariantList kept;
    for (const QVariant &entry : *items) {
        if (isJob(entry) && belongsToAccount(entry.value<platform::ArchivedObject>(), account, owner))
            continue;
        kept.append(entry);
    }
    const int removed = int(items->size() - kept.size());
    // With no job removed, the file is not rewritten.
    if (removed == 0)
        return 0;
    return write(path, kept) ? removed : -1;
}

QString ScheduleArchive::accountName()
{
    User *user = User::sharedUser();
    return user->isZarnUser() ? user->UserName() : user->LoggedUserName();
}

// Account "acct" and console user "mac" give "acct: mac".
QString ScheduleArchive::ownerKey(const QString &account, const QString &consoleUser)
{
    return account + kSeparator + consoleUser;
}

// Splits at the first separator; a text without one is all account.
QString ScheduleArchive::accountPart(const QString &owner)
{
    const qsizetype at = owner.indexOf(kSeparator);
    return at < 0 ? owner : owner.left(at);
}

// Null, not just empty, when there is no separator; isOwnedBy relies on that difference.
QString ScheduleArchive::consolePart(const QString &owner)
{
    const qsizetype at = owner.indexOf(kSeparator);
    return at < 0 ? QString() : owner.mid(at + kSeparator.size());
}

// "acct: mac" belongs to "acct" for console user "mac" but not for "other", while a bare "acct"
// belongs to it for any console user. A console part in ownerOrAccount is ignored, and an empty
// account owns nothing.
bool ScheduleArchive::isOwnedBy(const QString &jobOwner, const QString &ownerOrAccount, const QString &consoleUser)
{
    const QString account = accountPart(ownerOrAccount);
    if (account.isEmpty() || accountPart(jobOwner) != account)
        return false;
    const QString console = consolePart(jobOwner);
    return console.isNull() || console == consoleUser;
}

bool ScheduleArchive::isJob(const QVariant &element)
{
    if (!element.canConvert<platform::ArchivedObject>())
        return false;
    const platform::ArchivedObject object = element.value<platform::ArchivedObject>();
    return object.className == kScheduleItemClass && !object.className.toLower().contains(QLatin1String("array"));
}
