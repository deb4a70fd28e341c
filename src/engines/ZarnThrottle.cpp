/*
 * Picks which bandwidth throttle setting applies to an account and reads its value as text.
 * accountEntry supplies the signed-in user's map from a property list, keyFor chooses a key from
 * its switch and the idle flag, and valueFor reads that key. Nothing is cached, so each
 * accountEntry call reads the list again.
 */
#include "engines/ZarnThrottle.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace ZarnThrottle {

namespace {

bool isYes(const QVariant &value)
{
    // Text needs its own rule because QVariant::toBool would take "NO" as true; here "NO" gives
    // false, "yes" and "2" give true.
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
               value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value.toString().toInt() != 0;
    return value.toBool();
}

QString keyPath(const char *key)
{
    return TextFormat::standardizedPath(HCLocalizedString(QLatin1String(key)));
}

} // namespace

QString keyFor(const QVariantMap &entry, bool idle)
{
    if (!isYes(entry.value(QStringLiteral("EnableBandwidthThrottleKey"))))
        return QStringLiteral("BandwidthThrottleKey");
    return idle ? QStringLiteral("BandwidthThrottleForIdleKey") : QStringLiteral("BandwidthThrottleAutoPauseKey");
}

QString valueFor(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    // Only an absent key gives "100"; a stored empty text comes back empty.
    return value.isValid() ? value.toString() : QStringLiteral("100");
}

QVariantMap accountEntry()
{
    return platform::PropertyList::readDictionary(keyPath("DeamonPreferencePath"))
        .value(User::sharedUser()->UserName())
        .toMap();
}

bool idleStateFileExists()
{
    return QFileInfo::exists(keyPath("SystemIdleStateFilePath"));
}

} // namespace ZarnThrottle
