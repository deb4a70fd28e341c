#pragma once

#include "storage/utility/DataHandler.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Turns one line of the transfer utility's output into key and value pairs
// for a record. Two line forms: bracketed columns ("[value][value]...", the
// columns chosen by the caller's option) and one XML element per line
// (key="value" attributes). Stateless; callers split the output into lines.
class RIDUZAParser {
public:
    RIDUZAParser() = delete;

    enum Result { Parsed = 0, TooShort = -1, UnknownForm = -2 };

    // Clears the record, then parses: 0 parsed, -1 line shorter than two
    // characters or too few columns, -2 neither "[" nor "<" first.
    static int ParseLineStrHandlerColumanOption(QStringView line, DataHandler *handler, int option);
    // A missing column set gives -1.
    static int FlatParseStringDataHandlerColumanList(QStringView line, DataHandler *handler,
                                                     const QStringList *columns);
    static int xmlParseStringDataHandler(QStringView line, DataHandler *handler);
    // Like the XML parse, but -2 for the document head and the tree element.
    static int xmlWebParseStringDataHandler(QStringView line, DataHandler *handler);
    // Where the token starting at index ends: the index after its closing
    // blank, the index of ">" in a closing "/>", 0 at the end of the element,
    // the line's length + 1 when the line ends first, -1 beyond the end.
    static int LocateNextDataLocationFromLocation(QStringView line, int from);
    // 0 and the key and the entity-decoded value of one key="value" token
    // (with its closing blank or "/"); -1 when it holds none.
    static int ExtractDataKeyData(QStringView token, QStringView *key, QString *value);
    // The column names of a bracketed line; null outside 0 to 9.
    static const QStringList *HeadderForType(int option);

    static QString stringByDecodingXMLEntities(QStringView text);
    // The same into *out, reusing its buffer when nobody else holds it.
    static void decodeXMLEntitiesInto(QStringView text, QString *out);
    // The same written at out, which has room for text.size() units (the
    // decoding is never longer than the text); answers the units written.
    static qsizetype decodeXMLEntities(QStringView text, char16_t *out);
};
