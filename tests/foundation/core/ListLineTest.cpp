#include "foundation/core/ListLine.h"

#include <gtest/gtest.h>

// A name is one line of a list only without a line feed, a carriage return,
// a NUL or an ESC; every other character, however odd, is kept.
TEST(ListLine, ANameWithALineBreakNulOrEscIsNoLine)
{
    struct Case {
        const char *name;
        QString text;
        bool fits;
    };
    const QList<Case> cases = {
        {"a plain path", "/Mac/Docs/a.txt", true},
        {"blanks, quotes, a tab and non-ASCII", "/Mac/a \"b\"\tc é.txt", true},
        {"another control character", "/Mac/a\x01" "b", true},
        {"empty", "", true},
        {"a line feed", "/Mac/x\n/../../etc/cron.d/evil", false},
        {"a carriage return", "/Mac/x\r/etc", false},
        {"a NUL", QStringLiteral("/Mac/x") + QChar(0) + "y", false},
        {"an ESC", "/Mac/x\x1b[2Jy", false},
        {"at the end", "/Mac/x\n", false},
    };
    QStringList all;
    QStringList fitting;
    QStringList refused;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListLine::fits(c.text), c.fits);
        all << c.text;
        (c.fits ? fitting : refused) << c.text;
    }
    QStringList told;
    EXPECT_EQ(ListLine::fitting(all, &told), fitting);
    EXPECT_EQ(told, refused);
    EXPECT_EQ(ListLine::fitting(all), fitting);
}

// The names are looked at several units at a time: a refused unit counts
// wherever it stands, and the units beside it, whatever their values, do
// not make one up.
TEST(ListLine, ARefusedUnitCountsAtEveryPlace)
{
    const QList<QChar> refused = {QChar(u'\n'), QChar(u'\r'), QChar(0), QChar(0x1b)};
    const QList<QChar> kept = {QChar(0x1f), QChar(0x20), QChar(0x7f), QChar(0x8000), QChar(0xffff), QChar(0x0a0a),
                               QChar(0x1b00)};
    for (qsizetype length = 1; length <= 9; ++length) {
        for (qsizetype at = 0; at < length; ++at) {
            for (const QChar unit : kept) {
                QString name(length, QChar(0x8000));
                name[at] = unit;
                EXPECT_TRUE(ListLine::fits(name)) << length << " " << at << " " << int(unit.unicode());
            }
            for (const QChar unit : refused) {
                QString name(length, QLatin1Char('a'));
                name[at] = unit;
                EXPECT_FALSE(ListLine::fits(name)) << length << " " << at << " " << int(unit.unicode());
            }
        }
    }
}

// The text form of an array keeps each name on its own line, whatever the
// name holds.
TEST(ListLine, TheArrayTextFormKeepsEachNameOnItsLine)
{
    EXPECT_EQ(ListLine::arrayText({}), "(\n)");
    EXPECT_EQ(ListLine::arrayText({"/Mac/a.txt", "/Mac/b c.txt"}), "(\n    \"/Mac/a.txt\",\n    \"/Mac/b c.txt\"\n)");
    const QString forged = "x\nDeleted successfully\r\n--\x1b[2K\"q\"\\" + QString(QChar(0)) + QChar(0x2028);
    const QString text = ListLine::arrayText({forged, "y"});
    EXPECT_EQ(text, "(\n    \"x\\nDeleted successfully\\r\\n--\\U001b[2K\\\"q\\\"\\\\\\U0000\\U2028\",\n    \"y\"\n)");
    EXPECT_EQ(text.count('\n'), 3);
}
