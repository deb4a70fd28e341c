#include "session/ScheduleArchive.h"

#include "foundation/core/CollectionExtensions.h"
#include "platform/ArchivedObject.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kSchedulesKey = QStringLiteral("Schedules");
const QString kScheduleItemClass = QStringLiteral("OrvaneScheduleItem");

bool belongsToAccount(const platform::ArchivedObject &item, const QString &account, const QString &owner)
{
    const QString userName = item.fields.value(QStringLiteral("username")).toString();
    return userName == owner || userName == account
           || item.fields.value(QStringLiteral("orvaneUserName")).toString() == account;
}

} // namespace

std::optional<QVariantList> ScheduleArchive::read(const QString &path)
{
    return CollectionExtensions::initWithContentsOfArchivedFileWithKey(path, kSchedulesKey, {kScheduleItemClass});
}

bool ScheduleArchive::write(const QString &path, const QVariantList &elements)
{
    // The scheduler and the monitor share the archive: its mode stays.
    const QFileDevice::Permissions mode = QFileInfo(path).permissions();
    if (!CollectionExtensions::writeToArchivedFileWithKey(elements, path, kSchedulesKey))
        return false;
    QFile::setPermissions(path, mode);
    return true;
}

int ScheduleArchive::removeJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser)
{
    if (account.isEmpty() || !QFileInfo::exists(path))
        return 0;
    const auto items = read(path);
    if (!items)
        return -1;
    const QString owner = account + QStringLiteral(": ") + consoleUser;
    QVariantList kept;
    for (const QVariant &entry : *items) {
        if (entry.canConvert<platform::ArchivedObject>()) {
            const platform::ArchivedObject item = entry.value<platform::ArchivedObject>();
            if (!item.className.toLower().contains(QLatin1String("array")) && belongsToAccount(item, account, owner))
                continue;
        }
        kept.append(entry);
    }
    const int removed = int(items->size() - kept.size());
    if (removed == 0)
        return 0;
    return write(path, kept) ? removed : -1;
}
