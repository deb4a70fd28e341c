#pragma once

#include <QString>

// Operations added to the text type, as free functions taking the receiver
// first.
namespace TextExtensions {

// The string scramble that keeps passwords and keys in property lists: every
// 16-bit code unit replaced by a fixed mapping; same length. Not encryption.
QString encryptedString(const QString &text);
QString decryptedString(const QString &text);

} // namespace TextExtensions
