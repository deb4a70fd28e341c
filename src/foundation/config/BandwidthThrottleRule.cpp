/*
 * Finds the throttle setting in force from the account's entry and from whether the idle state
 * file exists. A caller passes both to keyFor and the resulting key to valueFor. Nothing is kept
 * here between calls, so each call looks the paths and files up again.
 */
#include "foundation/config/BandwidthThrottleRule.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/ReplyValues.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace BandwidthThrottleRule {

namespace {

QString keyPath(const char *key)
{
    return TextFormat::standardizedPath(HCLocalizedString(QLatin1String(key)));
}

} // namespace

QString keyFor(const QVariantMap &entry, bool idle)
{
    if (!ReplyValues::isTrue(entry.value(QStringLiteral("EnableBandwidthThrottleKey"))))
        return QStringLiteral("BandwidthThrottleKey");
    // The idle state counts only while the switch is on; with it off, the plain key is returned
    // before idle is looked at.
    return idle ? QStringLiteral("BandwidthThrottleForIdleKey") : QStringLiteral("BandwidthThrottleAutoPauseKey");
}

QString valueFor(const QVariantMap &entry, const QString &key)
{
    const QVariant value = entry.value(key);
    // Only a missing key gives "100"; a stored 0 comes back as "0".
    return value.isValid() ? value.toString() : QStringLiteral("100");
}

QVariantMap accountEntry()
{
    return platform::PropertyList::readDictionary(keyPath("DeamonPreferencePath"))
        .value(User::sharedUser()->UserName())
        .toMap();
}

QString idleStateFilePath()
{
    return keyPath("SystemIdleStateFilePath");
}

bool idleStateFileExists()
{
    return QFileInfo::exists(idleStateFilePath());
}

} // namespace BandwidthThrottleRule
