#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What HalcoveEventsXMLParser reports while it reads one document.
class HalcoveEventsXMLParserDelegate {
public:
    virtual ~HalcoveEventsXMLParserDelegate() = default;
    // The header attributes of a finished "tree", "accountconfigure" or
    // "root" element.
    virtual void parsedData(const QVariantMap &data) = 0;
    // The document is not well-formed; callbacks already sent stand.
    virtual void parseErrorForData(const QString &errorDescription, const QByteArray &data) = 0;
    // The entries collected by the end of a "tree" or "notification" element.
    virtual void parsedListingOutput(const QVariantList &entries) { Q_UNUSED(entries); }
};
