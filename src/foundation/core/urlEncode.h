#pragma once

#include <QByteArray>
#include <QString>

// The keyless text codec shared with the service and the transfer utility:
// Base64 with a length header, padding and a character permutation. A wire
// format, not encryption. Class operations only, with no state: the
// transfer-utility stand-in links this class to decode what we send.
//
// The group permutation: within every group of four characters, position i
// of the result takes the character at kGroupOrder[i] of the input, so
// "abcd" becomes "cadb". The server-time form uses kServerTimeOrder the
// same way ("abcd" becomes "bdac").
class urlEncode {
public:
    urlEncode() = delete;

    static constexpr int kGroupOrder[4] = {2, 0, 3, 1};
    static constexpr int kServerTimeOrder[4] = {1, 3, 0, 2};

    // Whether the permuted form carries the text unchanged: a character
    // outside the Basic Multilingual Plane is a surrogate pair that the
    // group permutation would split.
    static bool canCarry(const QString &text);
    // Null for text it cannot carry (canCarry), never another text.
    static QString encodePerRequirement(const QString &text);
    static QString encodePerRequirementForCLUEncoding(const QString &text);
    static QString decodePerRequirement(const QString &text);
    // The inverse of the utility variant; the empty text on malformed input.
    static QString decodePerRequirementForCLUEncoding(const QString &text);
    static QString swapCharsToEnc(const QString &text);
    static QString swapCharsToDec(const QString &text);
    static QString base64EncodeData(const QByteArray &data);
    // Null on malformed input.
    static QByteArray base64DecodeString(const QString &text);
    static QString encryptServerTime(long serverTime);
    static QString decrtyptServerTime(const QString &text);
};
