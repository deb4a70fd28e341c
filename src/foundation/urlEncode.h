#pragma once

#include <QByteArray>
#include <QString>

// The keyless text codec shared with the service and the transfer utility:
// Base64 with a length header, padding and a character permutation. A wire
// format, not encryption. Class operations only.
class urlEncode {
public:
    urlEncode() = delete;

    static QString encodePerRequirement(const QString &text);
    static QString encodePerRequirementForCLUEncoding(const QString &text);
    static QString decodePerRequirement(const QString &text);
    static QString swapCharsToEnc(const QString &text);
    static QString swapCharsToDec(const QString &text);
    static QString base64EncodeData(const QByteArray &data);
    // Null on malformed input.
    static QByteArray base64DecodeString(const QString &text);
    static QString encryptServerTime(long serverTime);
    static QString decrtyptServerTime(const QString &text);
};
