/*
 * Checks how a credential field is encoded and decoded again, with the random bytes supplied from
 * outside. A fixed source makes lengths, text and IV repeatable, while the default source is used
 * where two draws have to differ. Decoding is also fed broken input, for which it has to return no
 * value.
 */
#include "TestEnvironment.h"

#include "account/CredentialFieldEncoder.h"
#include "foundation/core/TextExtensions.h"

#include <gtest/gtest.h>

namespace {

CredentialFieldEncoder::RandomSource fixedBytes(char fill)
{
    return [fill](int length) { return QByteArray(length, fill); };
}

} // namespace

TEST(CredentialFieldEncoder, LengthsAndLineBreaksFollowTheCipherBlocks)
{
    TestEnvironment env;
    const CredentialFieldEncoder encoder(fixedBytes('\x01'));
    // The sizes follow from a 16-byte prefix and padding that adds at least one byte. For 15
    // characters, 16 + 15 = 31 is padded to 32 bytes, or 44 Base64 characters. For 32, the 48
    // bytes already fill their blocks, so a whole block is added: 64 bytes, or 88 characters,
    // which no longer fit on one line.
    struct Case {
        QString text;
        int length;
        bool lineBreak;
    } cases[] = {
        {QStringLiteral("a"), 44, false},
        {QString(15, QLatin1Char('p')), 44, false},
        {QString(31, QLatin1Char('p')), 64, false},
        {QString(32, QLatin1Char('p')), 88, true},
    };
    for (const Case &c : cases) {
        const QString encoded = encoder.encode(c.text);
        const QString compact = QString(encoded).remove(QStringLiteral("\r\n"));
        EXPECT_EQ(compact.size(), c.length) << c.text.size();
        EXPECT_EQ(encoded.contains(QStringLiteral("\r\n")), c.lineBreak) << c.text.size();
        EXPECT_FALSE(encoded.endsWith(QLatin1Char('\n')));
        EXPECT_EQ(CredentialFieldEncoder::decode(encoded, encoder.ivText()), c.text);
    }
}

TEST(CredentialFieldEncoder, KnownBytesGiveKnownTextAndTheIvIsTheirBase64Head)
{
    TestEnvironment env;
    const CredentialFieldEncoder encoder(fixedBytes('A'));
    // Three "A" bytes give "QUFB" in Base64, so the 16 characters are that group four times.
    EXPECT_EQ(encoder.ivText(), QStringLiteral("QUFBQUFBQUFBQUFB"));
    // Same bytes, same text: the encoding depends only on the draw.
    EXPECT_EQ(encoder.encode(QStringLiteral("s3cret")), CredentialFieldEncoder(fixedBytes('A')).encode(QStringLiteral("s3cret")));
    // The decoded text does not depend on the IV: the first block is the dropped prefix.
    EXPECT_EQ(CredentialFieldEncoder::decode(encoder.encode(QStringLiteral("pässwörd")), QStringLiteral("other iv")),
              QStringLiteral("pässwörd"));
}

TEST(CredentialFieldEncoder, EveryDrawGivesANewValueAndTheFormEscapesCrLf)
{
    TestEnvironment env;
    // Long enough to encode to 88 characters, so that there is a line break to escape.
    const QString password(40, QLatin1Char('x'));
    const QString first = CredentialFieldEncoder().encode(password);
    const QString second = CredentialFieldEncoder().encode(password);
    EXPECT_NE(first.left(8), second.left(8));
    const QString escaped = TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(first);
    EXPECT_TRUE(escaped.contains(QStringLiteral("%0D%0A")));
    EXPECT_FALSE(escaped.contains(QLatin1Char('+')) || escaped.contains(QLatin1Char('/'))
                 || escaped.contains(QLatin1Char('=')));
}

TEST(CredentialFieldEncoder, BrokenReplyFieldsDecodeToNothing)
{
    TestEnvironment env;
    // An empty field, text outside the Base64 alphabet, and "QUFB", which is valid Base64 but
    // yields three bytes, less than one cipher block.
    for (const QString &bad : {QString(), QStringLiteral("!!!"), QStringLiteral("QUFB")})
        EXPECT_FALSE(CredentialFieldEncoder::decode(bad, QStringLiteral("QUFBQUFBQUFBQUFB")).has_value()) << bad.toStdString();
}
