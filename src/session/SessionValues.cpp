/*
 * Helpers that turn configuration keys into paths, write property lists and post notifications.
 * They keep no state of their own and hand the work to the foundation and platform classes. The
 * writing and posting helpers return nothing: a failure ends as a line through trace, so a caller
 * that must know the outcome cannot learn it here.
 */
#include "session/SessionValues.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ReplyValues.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace SessionValues {

QString keyPath(const QString &key, const QString &userName)
{
    const QString format = HCLocalizedString(key);
    // The test is for null, not empty: the default argument leaves the format unfilled, while an
    // empty but non-null name is still passed to fill.
    return TextFormat::standardizedPath(userName.isNull() ? format : TextFormat::fill(format, {userName}));
}

bool isTrue(const QVariant &value)
{
    return ReplyValues::isTrue(value);
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

void writeDictionary(const QString &path, const QVariantMap &content, platform::FileAccess access)
{
    QString error;
    if (!platform::PropertyList::write(path, content, platform::PlistFormat::Xml, access, &error))
        trace(QStringLiteral("Could not write %1: %2").arg(path, error));
}

void postNotification(const QString &name, const QVariantMap &userInfo)
{
    platform::DistributedNotificationCenter *center = platform::DistributedNotificationCenter::defaultCenter();
    if (!center->postNotificationName(name, userInfo))
        trace(QStringLiteral("Notification %1 not posted: %2").arg(name, center->lastError()));
}

void createWhenMissing(const QString &path, const QVariantMap &content)
{
    // An existing file is kept whatever it holds, and a new one gets writeDictionary's default
    // Shared access.
    if (!path.isEmpty() && !QFileInfo::exists(path))
        writeDictionary(path, content);
}

} // namespace SessionValues
