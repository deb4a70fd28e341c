#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The encoding of the credential fields the service's REST calls carry: 16
// random bytes in front of the text, AES-128-CBC under the two-step key with
// an IV taken from the Base64 of those bytes, and the ciphertext as Base64
// in lines of 64 characters joined by CR LF. One draw serves every field of
// one request; each request makes a new encoder (or calls drawAnew).
class CredentialFieldEncoder {
public:
    using RandomSource = std::function<QByteArray(int length)>;

    // The secure random source unless a test gives its own.
    explicit CredentialFieldEncoder(RandomSource random = {});

    void drawAnew();
    // The field's text encoded with the current draw; empty on a cipher failure.
    QString encode(const QString &text) const;
    // The IV text of the current draw: the first 16 characters of its Base64.
    QString ivText() const;

    // A reply field turned back: Base64 decoded, deciphered, the 16-byte
    // prefix dropped. Nothing when it does not decode or decipher.
    static std::optional<QString> decode(const QString &encoded, const QString &ivText);

    // Base64 split into lines of 64 characters joined by CR LF.
    static QString base64WithLineBreaks(const QByteArray &data);

private:
    static QString key();

    RandomSource mRandom;
    QByteArray mPrefix;
};
