/*
 * Encodes credential texts for a request and decodes the ones in a reply. The constructor draws a
 * random prefix, and encode and ivText both work from it, so the IV text that goes with a field
 * must be read before the next drawAnew. Decoding is static and depends only on the IV text passed
 * in, not on the current draw.
 */
#include "account/CredentialFieldEncoder.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityCrypto.h"

namespace {
constexpr int kPrefixLength = 16;
constexpr int kLineLength = 64;
} // namespace

CredentialFieldEncoder::CredentialFieldEncoder(RandomSource random)
    : mRandom(random ? std::move(random) : RandomSource(&HCUtility::randomDataOfLength))
{
    drawAnew();
}

void CredentialFieldEncoder::drawAnew()
{
    mPrefix = mRandom(kPrefixLength);
    // Pads or cuts whatever the source returned to exactly 16 bytes, because decode drops a fixed
    // 16.
    mPrefix.resize(kPrefixLength, '\0');
}

QString CredentialFieldEncoder::key()
{
    return HCLocalizedString(QStringLiteral("AESTwoStepKey"));
}

QString CredentialFieldEncoder::ivText() const
{
    // 16 bytes give 24 Base64 characters; the 16 kept here cover the first 12 bytes.
    return QString::fromLatin1(mPrefix.toBase64().left(kPrefixLength));
}

QString CredentialFieldEncoder::encode(const QString &text) const
{
    const auto cipher =
        HCUtility::AES128OperationDataKeyIv(HCUtility::AESEncrypt, mPrefix + text.toUtf8(), key(), ivText());
    if (!cipher)
        return QString();
    return base64WithLineBreaks(*cipher);
}

std::optional<QString> CredentialFieldEncoder::decode(const QString &encoded, const QString &ivText)
{
    QString compact = encoded;
    // Strict decoding below rejects line breaks, so those added by base64WithLineBreaks must go
    // first.
    compact.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const auto decoded = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    const auto plain = HCUtility::AES128OperationDataKeyIv(HCUtility::AESDecrypt, decoded.decoded, key(), ivText);
    // Exactly 16 bytes is a valid empty text; fewer cannot hold the prefix.
    if (!plain || plain->size() < kPrefixLength)
        return std::nullopt;
    return QString::fromUtf8(plain->mid(kPrefixLength));
}

QString CredentialFieldEncoder::base64WithLineBreaks(const QByteArray &data)
{
    const QByteArray base64 = data.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < base64.size(); at += kLineLength) {
        // The break goes between lines only: 100 characters become 64, CR LF and 36, with nothing
        // after the last.
        if (at > 0)
            lines += "\r\n";
        lines += base64.mid(at, kLineLength);
    }
    return QString::fromLatin1(lines);
}
