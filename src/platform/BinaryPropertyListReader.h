#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// Reads the binary property-list form into the QVariant shapes of
// PropertyList without trusting the file: every offset and reference is
// checked against the file, nesting is bounded, a container that contains
// itself is refused, strings must fit their bytes and hold no NUL, and
// objects shared through references may not expand the value beyond a few
// nodes per byte of the file. Work and memory stay linear in the file size.
class BinaryPropertyListReader {
public:
    static bool isBinary(const QByteArray &data);
    // An invalid QVariant and an error text when the file is refused.
    static QVariant read(const QByteArray &data, QString *error = nullptr);
};

} // namespace platform
