/*
 * Builds a two-level map, the type outside and the data inside, around the stored device record.
 * Without a record there is no message, so callers must test the result before they use it.
 */
#include "session/DeduplicationState.h"

#include "foundation/config/DeviceInfoFile.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"

std::optional<QVariantMap> DeduplicationState::message(bool deduplication, const QVariantMap &extra)
{
    const std::optional<QVariantMap> device = DeviceInfoFile::record();
    if (!device)
        return std::nullopt;
    QVariantMap data{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                     {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                     {QStringLiteral("Deduplication"), deduplication},
                     {QStringLiteral("DeviceId"), device->value(QStringLiteral("device_id"))}};
    // Keys in extra replace those set above: an extra "UserName" wins over the signed-in
    // account's.
    data.insert(extra);
    return QVariantMap{{QStringLiteral("type"), QStringLiteral("DeduplicationState")}, {QStringLiteral("data"), data}};
}
