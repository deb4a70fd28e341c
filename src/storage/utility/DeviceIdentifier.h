#pragma once

#include <QString>

// Device identifiers as this system stores them and passes them to the
// transfer utility: the bare identifier between a fixed 4-character prefix
// and suffix. The listing gives bare identifiers; files, the restore view's
// device menu and "--device-id=" carry the wrapped form.
namespace DeviceIdentifier {

QString wrap(const QString &bare);
// Drops the first and the last 4 characters; "" when the text is too short
// to hold both.
QString unwrap(const QString &wrapped);
// A stored wrapped identifier against a bare one from a listing.
bool matches(const QString &wrapped, const QString &bare);

// The place name sent when no user is known (the nickname update sends it);
// a device whose "loc" holds it was not given a user.
QString defaultLocation();

} // namespace DeviceIdentifier
