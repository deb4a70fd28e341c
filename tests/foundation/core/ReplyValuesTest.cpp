/*
 * Checks how loosely typed reply values are read as flags and as whole numbers. Both tests run a
 * table of QVariant values, some of them taken from parsed JSON, through ReplyValues. Flags are
 * lenient about texts and numbers, while integers are strict and return no value when there is no
 * whole number.
 */
#include "foundation/core/ReplyValues.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// One rule for the flags of the service's and the daemon's replies, as the
// values arrive: property-list texts, JSON booleans, numbers and texts.
TEST(ReplyValues, FlagsReadTheWayTheServiceWritesThem)
{
    // The two results are separate: isFlag tells whether the value is of a kind that can be a
    // flag, isTrue whether it is on. A host name is thus a flag that is off, while a list is no
    // flag. The fraction 0.5 is true, so cutting it to the integer 0 first would be wrong.
    struct Case {
        const char *name;
        QVariant value;
        bool flag;
        bool isTrue;
    } cases[] = {
        {"true", true, true, true},
        {"false", false, true, false},
        {"one", 1, true, true},
        {"zero", 0, true, false},
        {"fraction", 0.5, true, true},
        {"text true", QStringLiteral("true"), true, true},
        {"text TRUE", QStringLiteral("TRUE"), true, true},
        {"text yes", QStringLiteral("yes"), true, true},
        {"text Y", QStringLiteral("Y"), true, true},
        {"text 1", QStringLiteral("1"), true, true},
        {"text 7", QStringLiteral(" 7"), true, true},
        {"text false", QStringLiteral("false"), true, false},
        {"text no", QStringLiteral("no"), true, false},
        {"text N", QStringLiteral("N"), true, false},
        {"text 0", QStringLiteral("0"), true, false},
        {"empty text", QStringLiteral(""), true, false},
        {"host name", QStringLiteral("ws.example.com"), true, false},
        {"missing", QVariant(), false, false},
        {"list", QVariantList{true}, false, false},
        {"dictionary", QVariantMap{{"on", true}}, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReplyValues::isFlag(c.value), c.flag) << c.name;
        EXPECT_EQ(ReplyValues::isTrue(c.value), c.isTrue) << c.name;
    }
    // JSON's null is no flag.
    const QJsonObject json = QJsonDocument::fromJson(R"({"enabled":null})").object();
    // A JSON null becomes a valid QVariant holding a null pointer, while an absent key gives an
    // invalid one, so testing isValid() alone would not refuse both.
    EXPECT_FALSE(ReplyValues::isFlag(json.value(QStringLiteral("enabled")).toVariant()));
    EXPECT_FALSE(ReplyValues::isFlag(json.value(QStringLiteral("absent")).toVariant()));
}

TEST(ReplyValues, WholeNumbersOnlyWhenTheyAreThere)
{
    // The optional keeps a real 0 apart from a missing number. The boolean false gives no value
    // although QVariant could convert it to 0, 0.5 is not rounded, and "0x" is refused in spite of
    // its leading digit. Blanks around a text number are ignored, so " -3 " gives -3.
    struct Case {
        const char *name;
        QVariant value;
        std::optional<qint64> number;
    } cases[] = {
        {"zero", 0, 0},
        {"two", 2, 2},
        {"a JSON number", QJsonDocument::fromJson(R"({"n":1})").object().value("n").toVariant(), 1},
        {"text 0", QStringLiteral("0"), 0},
        {"text -3", QStringLiteral(" -3 "), -3},
        {"fraction", 0.5, std::nullopt},
        {"boolean", false, std::nullopt},
        {"empty text", QStringLiteral(""), std::nullopt},
        {"other text", QStringLiteral("0x"), std::nullopt},
        {"missing", QVariant(), std::nullopt},
        {"JSON null", QJsonDocument::fromJson(R"({"n":null})").object().value("n").toVariant(), std::nullopt},
        {"list", QVariantList{0}, std::nullopt},
        {"dictionary", QVariantMap{{"n", 0}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplyValues::integer(c.value), c.number) << c.name;
}
