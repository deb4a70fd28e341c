/*
 * Wraps a received map and offers its values by key or by checked position. The constructor builds
 * the positional list once, and at() relies on hasPositions() for both the bounds check and the
 * trace line. The integer helpers are separate from any message and turn loosely typed values into
 * range-checked ints.
 */
#include "daemonlink/DaemonMessage.h"

#include "foundation/log/HCBackupProgressLogger.h"

#include <cmath>

DaemonMessage::DaemonMessage(const QVariantMap &object)
    : mObject(object)
{
    // Positions follow the key list, not the map's own order: with only type, data and profile
    // present, profile is at position 2.
    for (const QString &key : positionalKeys()) {
        const auto found = object.constFind(key);
        if (found != object.constEnd())
            mPositional.append(found.value());
    }
}

const QStringList &DaemonMessage::positionalKeys()
{
    static const QStringList keys{
        QStringLiteral("type"),        QStringLiteral("data"),    QStringLiteral("State"),
        QStringLiteral("UserName"),    QStringLiteral("operation"),
        QStringLiteral("destination"), QStringLiteral("profile"), QStringLiteral("newOperation")};
    return keys;
}

bool DaemonMessage::hasPositions(int wanted, const QString &reader) const
{
    if (count() >= wanted)
        return true;
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Refusing daemon message %1 for %2: %3 values, %4 needed")
            .arg(type(), reader)
            .arg(count())
            .arg(wanted),
        true);
    return false;
}

std::optional<QVariant> DaemonMessage::at(int index, const QString &reader) const
{
    // Index 2 needs three values. A negative index gives nothing and leaves no trace line.
    if (index < 0 || !hasPositions(index + 1, reader))
        return std::nullopt;
    return mPositional.at(index);
}

std::optional<int> DaemonMessage::integerIn(const QVariant &value, int lowest, int highest)
{
    double number = 0;
    // The stored type is tested because QVariant would also convert text and booleans to a number.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble();
        break;
    default:
        return std::nullopt;
    }
    // The range must be checked before the cast, since converting a double that int cannot hold is
    // undefined. 3.0 gives 3, 3.5 gives nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || number < lowest || number > highest)
        return std::nullopt;
    return int(number);
}

std::optional<int> DaemonMessage::integerField(const QVariantMap &map, const QString &key, int lowest, int highest)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return std::nullopt;
    return integerIn(*found, lowest, highest);
}
