/*
 * Walks a reply event by event, gathering header attributes and entries, and hands both to the
 * delegate as the enclosing elements end. The current element's name links a start tag to the text
 * that follows it. Because callbacks run inside the loop, a delegate may already have received
 * data when an error later in the document is reported.
 */
#include "foundation/net/HalcoveEventsXMLParser.h"

#include "foundation/net/HalcoveEventsXMLParserDelegate.h"

#include <QXmlStreamReader>

namespace {

QVariantMap attributeMap(const QXmlStreamAttributes &attributes)
{
    QVariantMap map;
    for (const QXmlStreamAttribute &attribute : attributes)
        map.insert(attribute.qualifiedName().toString(), attribute.value().toString());
    return map;
}

} // namespace

void HalcoveEventsXMLParser::parseXMLFile(const QByteArray &data)
{
    setParseData(data);
    // Entries of an earlier reply must not leak into this one.
    item.clear();
    myData.clear();
    currentElement.clear();

    QXmlStreamReader reader(parseData);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            currentElement = reader.name().toString();
            // A later header element replaces the map rather than adding to it.
            if (currentElement == QLatin1String("tree") || currentElement == QLatin1String("accountconfigure")
                || currentElement == QLatin1String("root"))
                myData = attributeMap(reader.attributes());
            else if (currentElement == QLatin1String("item") || currentElement == QLatin1String("message1"))
                item.append(attributeMap(reader.attributes()));
            break;
        }
        case QXmlStreamReader::Characters: {
            const QString text = reader.text().toString();
            // Line breaks with indentation between elements also arrive as text and must not
            // become entries. Real text is filed under the element started last:
            // <status>ok</status> appends {"status": "ok"}.
            if (text.isEmpty() || text.startsWith(QLatin1Char('\n')))
                break;
            item.append(QVariantMap{{currentElement, text}});
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QString name = reader.name().toString();
            // With no delegate the collections still fill, and can be read through entries() and
            // header() afterwards.
            if (!mDelegate)
                break;
            if (name == QLatin1String("tree")) {
                mDelegate->parsedData(myData);
                mDelegate->parsedListingOutput(item);
            } else if (name == QLatin1String("accountconfigure") || name == QLatin1String("root")) {
                mDelegate->parsedData(myData);
            } else if (name == QLatin1String("notification")) {
                // The list is not emptied between reports: with two "notification" elements of one
                // item each, the second call carries both items.
                mDelegate->parsedListingOutput(item);
            }
            break;
        }
        default:
            break;
        }
    }
    // An empty document reports nothing; anything else that breaks off or
    // is malformed is an error.
    if (reader.hasError() && !parseData.trimmed().isEmpty() && mDelegate)
        mDelegate->parseErrorForData(reader.errorString(), parseData);
}
