/*
 * Encoding wraps the text in an inner form with a pad digit, a ten-digit length and a padded body,
 * then applies Base64 twice. The main variant also permutes the body and the first Base64 layer;
 * the CLU variant does neither. Decoding undoes the layers in reverse order and gives the empty
 * text once one fails. Between the helpers a null value means failure, so a valid empty result
 * must stay non-null.
 */
#include "foundation/core/urlEncode.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Whole groups of four only; a trailing partial group is dropped.
QString permuteGroups(const QString &text, const int (&order)[4], bool inverse)
{
    // With kGroupOrder "abcd" becomes "cadb"; the inverse writes "c" back to slot 2, "a" to 0, "d"
    // to 3 and "b" to 1.
    const qsizetype whole = text.size() - text.size() % 4;
    QString result(whole, Qt::Uninitialized);
    for (qsizetype group = 0; group < whole; group += 4) {
        for (int i = 0; i < 4; ++i) {
            if (inverse)
                result[group + order[i]] = text[group + i];
            else
                result[group + i] = text[group + order[i]];
        }
    }
    return result;
}

// Strict UTF-8: a null text when the bytes are not valid.
QString strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of input held for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return QString();
    // An empty but valid text must not look like the null that reports bad bytes.
    return text.isNull() ? QStringLiteral("") : text;
}

// "<p><L as ten digits>" followed by the padded body, permuted or not.
QString innerText(const QString &text, bool permuteBody)
{
    const qsizetype length = text.size();
    // The pad is 1 to 4, never 0: a length already divisible by four gets four more. "abc" gives
    // "10000000003" followed by "abc#", or by "ca#b" when permuted. Whole groups matter because
    // the permutation drops a partial one.
    const int pad = 4 - int(length % 4);
    const QString body = text + QString(pad, QLatin1Char('#'));
    return QString::number(pad) + QStringLiteral("%1").arg(length, 10, 10, QLatin1Char('0'))
           + (permuteBody ? urlEncode::swapCharsToEnc(body) : body);
}

// The text of the inner form, or a null text when its header or length
// does not hold.
QString bodyOfInnerText(const QString &inner, bool permutedBody)
{
    if (inner.size() < 11)
        return QString();
    // isDigit also accepts digits of other scripts, hence the additional ASCII limit.
    for (int i = 0; i < 11; ++i) {
        if (!inner[i].isDigit() || inner[i].unicode() > 0x7f)
            return QString();
    }
    // Ten digits can exceed 32 bits, so the sum below is formed in 64 bits. Characters beyond the
    // declared size are ignored.
    const qint64 pad = inner.left(1).toLongLong();
    const qint64 length = inner.mid(1, 10).toLongLong();
    if (11 + pad + length > inner.size())
        return QString();
    const QString body = inner.mid(11, pad + length);
    // The permutation must be undone before the cut, since it moves "#" in among the text.
    return (permutedBody ? urlEncode::swapCharsToDec(body) : body).left(length);
}

// Base64 of UTF-8 text, then decoded back to text; null on any failure.
QString decodeLayer(const QString &text)
{
    const QByteArray bytes = urlEncode::base64DecodeString(text);
    return bytes.isNull() ? QString() : strictUtf8(bytes);
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isSkipped(char c)
{
    // Skipping "=" wherever it stands makes the padding optional; the decoder works out the tail
    // from its count of leftover characters.
    return c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool urlEncode::canCarry(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

QString urlEncode::encodePerRequirement(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    // Null tells refused text apart from empty input, which encodes to a non-null empty text.
    if (!canCarry(text))
        return QString();
    const QString firstLayer = base64EncodeData(innerText(text, true).toUtf8());
    // Base64 output is always a multiple of four long, so this permutation loses nothing.
    return base64EncodeData(swapCharsToEnc(firstLayer).toUtf8());
}

QString urlEncode::encodePerRequirementForCLUEncoding(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    // There is no canCarry check here: without a permutation, surrogate pairs stay together.
    const QString firstLayer = base64EncodeData(innerText(text, false).toUtf8());
    return base64EncodeData(firstLayer.toUtf8());
}

QString urlEncode::decodePerRequirement(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    const QString outer = decodeLayer(text);
    if (outer.isNull())
        return QStringLiteral("");
    // The outer layer comes off first, then the permutation, then the first layer, mirroring
    // encodePerRequirement.
    const QString inner = decodeLayer(swapCharsToDec(outer));
    const QString result = inner.isNull() ? QString() : bodyOfInnerText(inner, true);
    return result.isNull() ? QStringLiteral("") : result;
}

QString urlEncode::decodePerRequirementForCLUEncoding(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    const QString outer = decodeLayer(text);
    const QString inner = outer.isNull() ? QString() : decodeLayer(outer);
    const QString result = inner.isNull() ? QString() : bodyOfInnerText(inner, false);
    return result.isNull() ? QStringLiteral("") : result;
}

QString urlEncode::swapCharsToEnc(const QString &text)
{
    return permuteGroups(text, kGroupOrder, false);
}

QString urlEncode::swapCharsToDec(const QString &text)
{
    return permuteGroups(text, kGroupOrder, true);
}

QString urlEncode::base64EncodeData(const QByteArray &data)
{
    if (data.isEmpty())
        return QStringLiteral("");
    return QString::fromLatin1(data.toBase64());
}

QByteArray urlEncode::base64DecodeString(const QString &text)
{
    // Built non-null on purpose: input without any data characters decodes to an empty array,
    // while null means malformed.
    QByteArray result(0, '\0');
    result.reserve(text.size() * 3 / 4 + 3);
    quint32 accumulator = 0;
    int count = 0;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        // A NUL ends the input, and what was decoded before it is kept.
        if (unit == 0)
            break;
        if (unit > 0x7f)
            return QByteArray();
        const char c = char(unit);
        if (isSkipped(c))
            continue;
        const int value = base64Value(c);
        if (value < 0)
            return QByteArray();
        // Four values of six bits make three bytes: "TWFu" is 19, 22, 5, 46, which gives 0x4D616E,
        // "Man".
        accumulator = (accumulator << 6) | quint32(value);
        if (++count == 4) {
            result.append(char(accumulator >> 16));
            result.append(char(accumulator >> 8));
            result.append(char(accumulator));
            accumulator = 0;
            count = 0;
        }
    }
    // A single leftover character holds six bits, too few for a byte.
    if (count == 1)
        return QByteArray();
    // Twelve bits hold one byte and four spare bits, which are dropped: "TQ" gives 1232, and 1232
    // >> 4 is 77, "M".
    if (count == 2)
        result.append(char(accumulator >> 4));
    if (count == 3) {
        result.append(char(accumulator >> 10));
        result.append(char(accumulator >> 2));
    }
    return result;
}

QString urlEncode::encryptServerTime(long serverTime)
{
    // Ten digits and the six zeros fill four whole groups: 1234567890 becomes "2413685700900000".
    return permuteGroups(QString::number(serverTime) + QStringLiteral("000000"), kServerTimeOrder, false);
}

QString urlEncode::decrtyptServerTime(const QString &text)
{
    const QString restored = permuteGroups(text, kServerTimeOrder, true);
    // The last six characters are cut off without checking that they are zeros; a shorter text
    // cannot contain them.
    if (restored.size() < 6)
        return QStringLiteral("");
    return restored.left(restored.size() - 6);
}
