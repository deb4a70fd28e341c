#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// Writes the QVariant shapes of PropertyList in the binary property-list
// form ("bplist00"). Equal strings, numbers, dates and data are written once
// and shared by reference, as other writers of the form do; containers are
// written once per occurrence. Dictionaries keep their iteration order
// (sorted keys for QVariantMap, insertion order for OrderedDictionary).
class BinaryPropertyListWriter {
public:
    // Empty data and an error text for a value with no property-list form
    // (an unknown type, a date beyond the form's range, nesting too deep).
    static QByteArray write(const QVariant &value, QString *error = nullptr);
};

} // namespace platform
