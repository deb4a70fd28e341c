#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QVariant>

namespace platform {

// A property-list dictionary written with its keys in the order given (a
// QVariantMap writes them by name). It reads back as a QVariantMap.
struct OrderedDictionary {
    QList<QPair<QString, QVariant>> entries;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::OrderedDictionary)
