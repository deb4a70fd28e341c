/*
 * Feeds XML literals to two reply parsers and compares what comes back. HalcoveEventsXMLParser
 * reports through a delegate while it reads, so its tests install a recording delegate before
 * calling parseXMLFile and then compare the order and content of the callbacks.
 * HCXMLParserController takes its document at construction; parseXML must run before iTemArray or
 * ssidIP is asked for the result.
 */
#include "foundation/net/HCXMLParserController.h"
#include "foundation/net/HalcoveEventsXMLParser.h"
#include "foundation/net/HalcoveEventsXMLParserDelegate.h"

#include <gtest/gtest.h>

namespace {

// Records every callback in order as one line each.
struct EventLog : HalcoveEventsXMLParserDelegate {
    // Keeps the order across the kinds of callback, which the two payload lists below cannot show
    // on their own.
    QStringList events;
    QList<QVariantMap> headers;
    QList<QVariantList> listings;
    void parsedData(const QVariantMap &data) override
    {
        events << QStringLiteral("data");
        headers << data;
    }
    void parseErrorForData(const QString &, const QByteArray &) override { events << QStringLiteral("error"); }
    void parsedListingOutput(const QVariantList &entries) override
    {
        events << QStringLiteral("listing");
        listings << entries;
    }
};

// A delegate that does not take listings.
struct HeaderOnly : HalcoveEventsXMLParserDelegate {
    // parsedListingOutput is left to the base class, so a listing leaves no trace in these events.
    QStringList events;
    void parsedData(const QVariantMap &) override { events << QStringLiteral("data"); }
    void parseErrorForData(const QString &, const QByteArray &) override { events << QStringLiteral("error"); }
};

// Builds an expected map. A key given twice keeps its last value, because insert replaces; the
// order of the entries has no effect on comparison.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap m;
    for (const auto &e : entries)
        m.insert(e.first, e.second);
    return m;
}

} // namespace

TEST(HalcoveEventsXMLParser, ReportsHeaderAndEntriesWhenTheirElementEnds)
{
    struct Case {
        const char *name;
        QByteArray xml;
        QStringList events;
    };
    // A tree gives a header and then a listing even when it has neither attributes nor children,
    // while root gives just the header and notification just the listing. In the malformed case
    // the tree has already ended, so its two callbacks stay and the error comes third. An empty
    // document is not an error, but text that is not XML is.
    const QList<Case> cases = {
        {"tree with two items", R"(<tree path="/a" n="2"><item name="x"/><item name="y"/></tree>)", {"data", "listing"}},
        {"tree without attributes", "<tree></tree>", {"data", "listing"}},
        {"root", R"(<root message="SUCCESS"/>)", {"data"}},
        {"accountconfigure", R"(<accountconfigure status="ok"></accountconfigure>)", {"data"}},
        {"notification", R"(<notification><message1 id="1">hello</message1></notification>)", {"listing"}},
        {"unknown elements only", R"(<other a="1"><item b="2"/></other>)", {}},
        {"empty document", "", {}},
        {"malformed after a header", R"(<tree a="1"></tree><broken)", {"data", "listing", "error"}},
        {"not XML", "Internal Server Error", {"error"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log for each case, declared before the parser so that it outlives the parser
        // holding its address.
        EventLog log;
        HalcoveEventsXMLParser parser;
        parser.setDelegate(&log);
        parser.parseXMLFile(c.xml);
        EXPECT_EQ(log.events, c.events);
    }
}

TEST(HalcoveEventsXMLParser, CollectsItemsTextsAndHeaderAttributes)
{
    EventLog log;
    HalcoveEventsXMLParser parser;
    parser.setDelegate(&log);
    parser.parseXMLFile("<tree path=\"/docs\" count=\"3\">\n"
                        "  <item name=\"a.txt\" size=\"10\"/>\n"
                        "  <item name=\"b.txt\" size=\"20\"/>\n"
                        "  <note>kept text</note>\n"
                        "  <note>\nskipped text</note>\n"
                        "  <message1 code=\"7\">warn</message1>\n"
                        "</tree>");
    ASSERT_EQ(log.headers.size(), 1);
    EXPECT_EQ(log.headers.first(), map({{"path", "/docs"}, {"count", "3"}}));
    ASSERT_EQ(log.listings.size(), 1);
    // Five entries in document order. The note whose text starts with a newline gives none, and
    // message1 gives two: its attributes first, then its text under the element's name.
    const QVariantList expected = {
        map({{"name", "a.txt"}, {"size", "10"}}),
        map({{"name", "b.txt"}, {"size", "20"}}),
        map({{"note", "kept text"}}),
        map({{"code", "7"}}),
        map({{"message1", "warn"}}),
    };
    EXPECT_EQ(log.listings.first(), expected);
}

TEST(HalcoveEventsXMLParser, EachDocumentStartsEmptyAndListingsAreOptional)
{
    EventLog log;
    HalcoveEventsXMLParser parser;
    parser.setDelegate(&log);
    parser.parseXMLFile(R"(<tree a="1"><item n="1"/><item n="2"/></tree>)");
    parser.parseXMLFile(R"(<tree b="2"><item n="3"/></tree>)");
    ASSERT_EQ(log.listings.size(), 2);
    // The second listing holds just n=3: entries 1 and 2 of the first document must not carry over
    // in a reused parser.
    EXPECT_EQ(log.listings.at(1), QVariantList{map({{"n", "3"}})});
    EXPECT_EQ(log.headers.at(1), map({{"b", "2"}}));

    HeaderOnly headerOnly;
    parser.setDelegate(&headerOnly);
    parser.parseXMLFile(R"(<tree a="1"><item n="1"/><notification/></tree>)");
    EXPECT_EQ(headerOnly.events, QStringList{"data"});
}

TEST(HCXMLParserController, KeepsEveryAttributedElementInDocumentOrder)
{
    struct Case {
        const char *name;
        QByteArray xml;
        QVariantList items;
    };
    // One map for each element that has attributes; the bare b adds no empty map. In the malformed
    // case both start tags were read before the mismatched end tag, so both maps remain.
    const QList<Case> cases = {
        {"nested with a bare element between",
         R"(<a x="1"><b><c y="2"/></b></a>)",
         {map({{"x", "1"}}), map({{"y", "2"}})}},
        {"quota reply", R"(<root><login quota="1073741824" quota_used="524288"/></root>)",
         {map({{"quota", "1073741824"}, {"quota_used", "524288"}})}},
        {"malformed keeps what came before", R"(<a x="1"><b y="2"></a>)", {map({{"x", "1"}}), map({{"y", "2"}})}},
        {"empty", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HCXMLParserController parser(c.xml);
        parser.parseXML();
        EXPECT_EQ(parser.iTemArray(), c.items);
    }
}

TEST(HCXMLParserController, PairsUnescapedNetworkNamesWithAddresses)
{
    HCXMLParserController parser("<list>"
                                 "<ap><SSID>Home%20Net</SSID><ip>192.168.1.9</ip></ap>"
                                 "<ap><SSID>NoAddress</SSID></ap>"
                                 "<ap><ip>10.0.0.1</ip></ap>"
                                 "<ap><SSID>Caf%C3%A9</SSID><ip>10.0.0.2</ip></ap>"
                                 "</list>");
    parser.parseXML();
    // The %20 becomes a space, and %C3%A9 is decoded as two UTF-8 bytes forming one character.
    const QVariantMap expected{{QStringLiteral("Home Net"), QStringLiteral("192.168.1.9")},
                               {QStringLiteral("Caf\u00e9"), QStringLiteral("10.0.0.2")}};
    EXPECT_EQ(parser.ssidIP(), expected);
}
