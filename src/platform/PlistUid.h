#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace platform {

// A property-list UID: the object reference of keyed archives. It has no
// counterpart among the ordinary QVariant types, so it travels as its own.
struct PlistUid {
    quint64 value = 0;
    bool operator==(const PlistUid &other) const { return value == other.value; }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PlistUid)
