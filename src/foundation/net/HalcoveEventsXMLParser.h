#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class HalcoveEventsXMLParserDelegate;

// Reads the service's XML replies: the attributes of the header element
// ("tree", "accountconfigure" or "root") and the listing entries ("item",
// "message1" and element texts), reported when the enclosing element ends.
// Each document starts from empty collections. Synchronous; one thread at a
// time.
class HalcoveEventsXMLParser {
public:
    HalcoveEventsXMLParser() = default;

    // Not owned; must outlive the parse calls.
    void setDelegate(HalcoveEventsXMLParserDelegate *delegate) { mDelegate = delegate; }
    HalcoveEventsXMLParserDelegate *delegate() const { return mDelegate; }

    // Reads the whole document before returning; the delegate is called
    // from inside.
    void parseXMLFile(const QByteArray &data);

    void setParseData(const QByteArray &data) { parseData = data; }
    QByteArray getParseData() const { return parseData; }
    void resetArray() { item.clear(); }

    QVariantList entries() const { return item; }
    QVariantMap header() const { return myData; }

private:
    QVariantList item;
    QVariantMap myData;
    QByteArray parseData;
    QString currentElement;
    HalcoveEventsXMLParserDelegate *mDelegate = nullptr;
};
