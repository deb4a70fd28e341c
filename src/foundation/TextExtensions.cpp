/*
 * Applies the reversible scramble to text one 16-bit unit at a time, in a copy.
 */
#include "foundation/TextExtensions.h"

namespace {

char16_t scrambleUnit(char16_t unit)
{
    // The shift runs in int, so the mask drops bit 16: 0x8001 becomes 0x0003, then 0x4003.
    return char16_t(((unit << 1) | (unit >> 15)) & 0xffff) ^ TextExtensions::kScrambleMask;
}

char16_t unscrambleUnit(char16_t unit)
{
    // The XOR comes off before rotating back: 0x4003, 0x0003, 0x8001.
    const char16_t rotated = unit ^ TextExtensions::kScrambleMask;
    return char16_t(((rotated >> 1) | (rotated << 15)) & 0xffff);
}

QString mapUnits(const QString &text, char16_t (*map)(char16_t))
{
    QString result = text;
    for (QChar &ch : result)
        ch = QChar(map(ch.unicode()));
    return result;
}

} // namespace

namespace TextExtensions {

QString encryptedString(const QString &text)
{
    return mapUnits(text, scrambleUnit);
}

QString decryptedString(const QString &text)
{
    return mapUnits(text, unscrambleUnit);
}

} // namespace TextExtensions
