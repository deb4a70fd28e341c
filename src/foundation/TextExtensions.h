#pragma once

#include <QString>

// Operations added to the text type, as free functions taking the receiver
// first.
namespace TextExtensions {

// The string scramble that keeps passwords and keys in property lists: every
// 16-bit code unit replaced by a fixed mapping; same length. Not encryption.
// The mapping turns unit u into rotl16(u, 1) XOR kScrambleMask. Below 0x8000
// the rotation is a plain doubling; rotating rather than shifting keeps the
// top bit, so every 16-bit unit comes back. ASCII and Latin-1 land in
// 0x4040-0x41FF, printable and safe in an XML property list.
constexpr char16_t kScrambleMask = 0x4000;
QString encryptedString(const QString &text);
QString decryptedString(const QString &text);

} // namespace TextExtensions
