#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// A reader that knows no element names but two: it keeps the attributes of
// every element that has any, in document order, and pairs the "SSID" and
// "ip" texts of each "ap" element. Malformed input stops it quietly with
// what it collected so far.
class HCXMLParserController {
public:
    explicit HCXMLParserController(const QByteArray &data = QByteArray());

    void parseXML();

    QVariantList iTemArray() const { return mItemArray; }
    void resetItems() { mItemArray.clear(); }
    // Network name to address text.
    QVariantMap ssidIP() const { return mSsidIP; }

    QByteArray xmlData() const { return mXmlData; }
    void setXmlData(const QByteArray &data) { mXmlData = data; }

private:
    QVariantList mItemArray;
    QVariantMap mSsidIP;
    QString ssid;
    QString ipAddr;
    bool isSSID = false;
    bool isIP = false;
    QByteArray mXmlData;
};
