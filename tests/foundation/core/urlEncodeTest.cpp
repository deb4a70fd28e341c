/*
 * Checks two text codecs by round trips and by exact expected values. The first wraps a text in
 * padding, a length header and two Base64 layers, and one of its variants also permutes characters
 * in groups of four; its decoders answer bad input with an empty text. The second scrambles 16-bit
 * units, a few of which grow into a surrogate pair. The tests share no state. The layer test takes
 * the encoding apart with Qt's own Base64, so a mistake made alike in encoder and decoder would
 * still show.
 */
#include "foundation/core/TextExtensions.h"
#include "foundation/core/urlEncode.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QString unbase64(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

} // namespace

TEST(urlEncode, RequestVariantRoundTrips)
{
    QString bmp;
    // Samples every seventh unit from 1 up to the surrogates at 0xd800, 7900 characters in all.
    // Surrogates are left out because a lone one has no valid UTF-8 form.
    for (char16_t unit = 1; unit < 0xd800; unit += 7)
        bmp.append(QChar(unit));
    const QString cases[] = {
        QStringLiteral("a"),
        QStringLiteral("abcd"),
        QStringLiteral("abcde"),
        QStringLiteral("pässwörd ключ 鍵 #%&+/="),
        QString(4096, QLatin1Char('k')),
        bmp,
    };
    for (const QString &text : cases) {
        const QString encoded = urlEncode::encodePerRequirement(text);
        EXPECT_FALSE(encoded.isEmpty());
        EXPECT_EQ(urlEncode::decodePerRequirement(encoded), text) << text.left(20).toStdString();
        EXPECT_EQ(urlEncode::decodePerRequirementForCLUEncoding(urlEncode::encodePerRequirementForCLUEncoding(text)),
                  text);
    }
    EXPECT_EQ(urlEncode::encodePerRequirement(QString()), QStringLiteral(""));
    EXPECT_EQ(urlEncode::encodePerRequirement(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(urlEncode::encodePerRequirementForCLUEncoding(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(urlEncode::decodePerRequirement(QStringLiteral("")), QStringLiteral(""));
}

TEST(urlEncode, LayersFollowTheWireFormat)
{
    // The utility variant: two plain Base64 layers over the unpermuted inner text.
    const QString clu = urlEncode::encodePerRequirementForCLUEncoding(QStringLiteral("abc"));
    // The first digit is the number of # signs added and the next ten are the length of the text:
    // 1, then 0000000003, then abc with one # to reach four characters.
    EXPECT_EQ(unbase64(unbase64(clu)), QStringLiteral("10000000003abc#"));

    // The request variant permutes the body and the first layer.
    const QString request = urlEncode::encodePerRequirement(QStringLiteral("abcd"));
    // Undoes the layers from the outside in: plain Base64, the group order of the first layer,
    // then Base64 again. The 19 inner characters make 28 in Base64, a multiple of four, so the
    // permutation drops none.
    const QString firstLayer = urlEncode::swapCharsToDec(unbase64(request));
    const QString inner = unbase64(firstLayer);
    // A text that already fills its group gets a whole group more: abcd takes four # signs and a
    // header that starts with 4. For abcde three are enough.
    EXPECT_EQ(inner.left(11), QStringLiteral("40000000004"));
    EXPECT_EQ(inner.size(), 11 + 8);
    EXPECT_EQ(urlEncode::swapCharsToDec(inner.mid(11)), QStringLiteral("abcd####"));
    EXPECT_EQ(unbase64(unbase64(urlEncode::encodePerRequirementForCLUEncoding(QStringLiteral("abcde")))),
              QStringLiteral("30000000005abcde###"));
}

TEST(urlEncode, GroupPermutationsDropPartialGroups)
{
    // The group abcd becomes cadb and efgh becomes gehf; the leftover ij does not fill a group and
    // is lost.
    EXPECT_EQ(urlEncode::swapCharsToEnc(QStringLiteral("abcdefghij")), QStringLiteral("cadbgehf"));
    EXPECT_EQ(urlEncode::swapCharsToDec(QStringLiteral("cadbgehfXY")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(urlEncode::swapCharsToEnc(QStringLiteral("abc")), QStringLiteral(""));

    const QString time = urlEncode::encryptServerTime(1700000000L);
    // Ten digits grow to 16 characters and two to 8, whole groups both times, and decoding gives
    // the digits back without the filling.
    EXPECT_EQ(time.size(), 16);
    EXPECT_EQ(urlEncode::decrtyptServerTime(time), QStringLiteral("1700000000"));
    EXPECT_EQ(urlEncode::encryptServerTime(12L), QStringLiteral("20100000"));
    EXPECT_EQ(urlEncode::decrtyptServerTime(QStringLiteral("abc")), QStringLiteral(""));
}

TEST(urlEncode, MalformedInputDecodesToNothing)
{
    // The two cases with a permuted layer are built for the request decoder. The other decoder
    // sees that layer in the wrong order and has to come out empty as well.
    const QString bad[] = {
        QStringLiteral("not base64!"),
        QStringLiteral("Q"),
        QString::fromLatin1(QByteArray("short").toBase64().toBase64()),
        // Valid layers around a header that is not eleven digits.
        QString::fromLatin1(
            urlEncode::swapCharsToEnc(QString::fromLatin1(QByteArray("x0000000003abc#").toBase64())).toLatin1().toBase64()),
        // A length that runs past the end.
        QString::fromLatin1(
            urlEncode::swapCharsToEnc(QString::fromLatin1(QByteArray("10000000099abc#").toBase64())).toLatin1().toBase64()),
        // Bytes that are not UTF-8.
        QString::fromLatin1(QByteArray("\xff\xfe\xfd\xfc").toBase64()),
    };
    for (const QString &text : bad) {
        EXPECT_EQ(urlEncode::decodePerRequirement(text), QStringLiteral("")) << text.toStdString();
        EXPECT_EQ(urlEncode::decodePerRequirementForCLUEncoding(text), QStringLiteral("")) << text.toStdString();
    }
}

TEST(urlEncode, Base64DecodingRules)
{
    struct Case {
        QString text;
        bool ok;
        QByteArray bytes;
    };
    // White space and missing or misplaced = signs are ignored, and a NUL ends the text, so the !!
    // behind it does no harm. A lone Q holds six bits, too few for a byte, and fails.
    const Case cases[] = {
        {QStringLiteral("QQ"), true, QByteArray("A")},
        {QStringLiteral("QQ=="), true, QByteArray("A")},
        {QStringLiteral("Q"), false, {}},
        {QStringLiteral("QUJD"), true, QByteArray("ABC")},
        {QStringLiteral(" QU\nJ=D "), true, QByteArray("ABC")},
        {QStringLiteral("QUJD") + QChar(0) + QStringLiteral("!!"), true, QByteArray("ABC")},
        {QStringLiteral("QU*D"), false, {}},
        {QStringLiteral("QUé"), false, {}},
        {QStringLiteral(""), true, QByteArray("")},
    };
    for (const Case &c : cases) {
        const QByteArray result = urlEncode::base64DecodeString(c.text);
        // Null stands for failure and empty for a valid text of no bytes. Qt compares the two as
        // equal, so only isNull can tell them apart.
        EXPECT_EQ(!result.isNull(), c.ok) << c.text.toStdString();
        EXPECT_EQ(result, c.bytes) << c.text.toStdString();
    }
    EXPECT_EQ(urlEncode::base64EncodeData(QByteArray()), QStringLiteral(""));
    EXPECT_EQ(urlEncode::base64EncodeData(QByteArray("A")), QStringLiteral("QQ=="));
}

TEST(TextScramble, RoundTripsEveryCodeUnitAndLengthensOnlyTheUnsafeOnes)
{
    QString all;
    // The counter is an int because a 16-bit one would wrap from 0xffff to 0 and the loop would
    // not end.
    for (int unit = 0; unit <= 0xffff; ++unit)
        all.append(QChar(char16_t(unit)));
    const QString scrambled = TextExtensions::encryptedString(all);
    // U+2000, U+4C00-4FFF and U+CC00-CFFF become a surrogate pair each.
    ASSERT_EQ(scrambled.size(), all.size() + 2049);
    EXPECT_EQ(TextExtensions::decryptedString(scrambled), all);
    // Zero and the 2048 surrogates are the 2049 values that no single unit may turn into. That
    // leaves 65536 - 2049 = 63487, and finding as many distinct images means that no two units
    // share one.
    QSet<char16_t> images;
    for (QChar ch : scrambled)
        if (!ch.isSurrogate())
            images.insert(ch.unicode());
    EXPECT_EQ(images.size(), 0x10000 - 2049);
    EXPECT_FALSE(images.contains(0));

    // Below 0x8000 the mapping is the plain doubling XOR the mask.
    for (char16_t unit : {char16_t(0), char16_t('a'), char16_t(0x7fff)})
        EXPECT_EQ(TextExtensions::encryptedString(QString(QChar(unit)))[0].unicode(),
                  char16_t((unit * 2) ^ TextExtensions::kScrambleMask));
    EXPECT_EQ(TextExtensions::decryptedString(TextExtensions::encryptedString(QStringLiteral("abc"))),
              QStringLiteral("abc"));
    EXPECT_NE(TextExtensions::encryptedString(QStringLiteral("abc")), QStringLiteral("abc"));
}
