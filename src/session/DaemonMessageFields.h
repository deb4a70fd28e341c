#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One field of a typed daemon message read by key. A value that is missing
// where the message needs it, or of another type, gives the field's default
// and a trace line naming the message and the key, so a changed daemon shows
// in the trace instead of as a silently empty value.
namespace DaemonMessageFields {

enum class Need { Required, Optional };

// "Daemon message <message>: "<key>" <why>", or with refused the line of a
// message that is dropped.
void trace(const QString &message, const QString &key, const char *why, bool refused = false);
// The text at key; empty when missing or not a text.
QString text(const QVariantMap &data, const QString &key, const QString &message, Need need = Need::Required);
// The flag at key as the daemon writes flags (true, "YES", 1...); false when
// missing or neither a flag, a text nor a number.
bool flag(const QVariantMap &data, const QString &key, const QString &message);
// Whether the value is a text.
bool isText(const QVariant &value);

} // namespace DaemonMessageFields
