#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A single pass over an XML property list's tags before the library parses
// it: the library builds and frees the tree recursively, so a file nested a
// million levels deep would overflow the stack. Comments, processing
// instructions, CDATA sections, the document type and quoted attribute
// values are skipped as a parser would skip them.
class XmlPropertyListCheck {
public:
    // Whether no element nests deeper than maxDepth; otherwise an error text.
    static bool isWithinDepth(const QByteArray &data, int maxDepth, QString *error = nullptr);
};

} // namespace platform
