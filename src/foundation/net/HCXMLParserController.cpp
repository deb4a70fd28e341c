/*
 * Makes one pass over the kept XML and fills two results, a list of attribute maps and a map from
 * network name to address. The two flags and two pending texts carry state from one reader event
 * to the next, and the end of an "ap" element turns them into a pair and resets them. Results add
 * to those of an earlier parse, so call resetItems first when the list should start empty.
 */
#include "foundation/net/HCXMLParserController.h"

#include <QUrl>
#include <QXmlStreamReader>

HCXMLParserController::HCXMLParserController(const QByteArray &data)
    : mXmlData(data)
{
}

void HCXMLParserController::parseXML()
{
    QXmlStreamReader reader(mXmlData);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!attributes.isEmpty()) {
                QVariantMap map;
                for (const QXmlStreamAttribute &attribute : attributes)
                    map.insert(attribute.qualifiedName().toString(), attribute.value().toString());
                mItemArray.append(map);
            }
            if (reader.name() == QLatin1String("SSID"))
                isSSID = true;
            else if (reader.name() == QLatin1String("ip"))
                isIP = true;
            break;
        }
        case QXmlStreamReader::Characters: {
            // Texts arrive percent-encoded: "My%20Net" is stored as "My Net".
            const QString text = QUrl::fromPercentEncoding(reader.text().toString().toUtf8());
            if (isSSID)
                ssid = text;
            if (isIP)
                ipAddr = text;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (reader.name() == QLatin1String("SSID")) {
                isSSID = false;
            } else if (reader.name() == QLatin1String("ip")) {
                isIP = false;
            } else if (reader.name() == QLatin1String("ap")) {
                // The order of the two elements inside "ap" does not matter, but an incomplete
                // pair is dropped. A repeated name keeps the last address.
                if (!ipAddr.isEmpty() && !ssid.isEmpty())
                    mSsidIP.insert(ssid, ipAddr);
                isSSID = false;
                isIP = false;
                // Without this, an "ap" lacking an "ip" would inherit the address of the one
                // before it.
                ssid.clear();
                ipAddr.clear();
            }
            break;
        default:
            break;
        }
    }
}
