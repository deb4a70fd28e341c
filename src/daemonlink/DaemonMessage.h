#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <optional>

// A typed message received from the daemon (every type but
// "operationProgress"). The daemon's older readers take its values by
// position: those of the keys in positionalKeys() that are present, in that
// order, so a missing key moves the later values forward. Handlers should
// read by key; positional reads are checked and a message too short for its
// reader is refused with a trace line instead of being read out of range.
class DaemonMessage {
public:
    DaemonMessage() = default;
    explicit DaemonMessage(const QVariantMap &object);

    // "type", "data", "State", "UserName", "operation", "destination",
    // "profile", "newOperation".
    static const QStringList &positionalKeys();

    QString type() const { return mObject.value(QStringLiteral("type")).toString(); }
    QVariant data() const { return mObject.value(QStringLiteral("data")); }
    bool contains(const QString &key) const { return mObject.contains(key); }
    QVariant value(const QString &key) const { return mObject.value(key); }
    const QVariantMap &object() const { return mObject; }

    const QVariantList &positional() const { return mPositional; }
    int count() const { return int(mPositional.size()); }
    // The value at a position; nothing (and a trace line naming the reader)
    // when the message is too short.
    std::optional<QVariant> at(int index, const QString &reader) const;
    // Whether the message holds at least count positions; traces otherwise.
    bool hasPositions(int count, const QString &reader) const;

    // The value as an integer from lowest to highest: a number without a
    // fraction. Text, true/false, fractions and numbers out of the range
    // (1e300 among them) give nothing.
    static std::optional<int> integerIn(const QVariant &value, int lowest, int highest);
    // The same for the value at key of a map; nothing when it is absent.
    static std::optional<int> integerField(const QVariantMap &map, const QString &key,
                                           int lowest = std::numeric_limits<int>::min(),
                                           int highest = std::numeric_limits<int>::max());

private:
    QVariantMap mObject;
    QVariantList mPositional;
};
