#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// One object of our own classes as a keyed archive holds it: its class name,
// the class chain written beside it, and its fields by key. Booleans,
// integers and reals are stored inline; every other field is an object
// reference.
struct ArchivedObject {
    QString className;
    QStringList classChain; // most derived first; empty means {className, "NSObject"}
    QVariantMap fields;
    // Fields written first and in this order; the others follow by name.
    QStringList keyOrder;

    bool operator==(const ArchivedObject &other) const
    {
        return className == other.className && fields == other.fields;
    }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::ArchivedObject)
