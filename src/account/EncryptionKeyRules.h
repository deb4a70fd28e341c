#pragma once

#include <QString>

// What a private encryption key must be: the rules of a new key (typed
// twice when the account is configured) and of a key typed to sign in.
// Each answers the first broken rule's message, localised, or an empty text.
namespace EncryptionKeyRules {

constexpr int kNewKeyMinimum = 6;
constexpr int kNewKeyMaximum = 250;
constexpr int kEnteredKeyMinimum = 4;
constexpr int kEnteredKeyMaximum = 255;

QString newKeyError(const QString &key, const QString &confirmation);
QString enteredKeyError(const QString &key);
// Blanks and tabs, and any other space separator.
bool containsWhitespace(const QString &key);

} // namespace EncryptionKeyRules
