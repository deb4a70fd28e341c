#pragma once

#include <QString>
#include <QVariantMap>

// Which bandwidth setting of an account applies, and its value: the idle
// or the auto-pause value while throttling is switched on, else the plain
// one; 100 when the setting is missing. The backup tab and the engines
// both follow it.
namespace BandwidthThrottleRule {

QString keyFor(const QVariantMap &accountEntry, bool idleStateFileExists);
QString valueFor(const QVariantMap &accountEntry, const QString &key);
// The signed-in account's entry of the daemon preference file.
QVariantMap accountEntry();
QString idleStateFilePath();
bool idleStateFileExists();

} // namespace BandwidthThrottleRule
