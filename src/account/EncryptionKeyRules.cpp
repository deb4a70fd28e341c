/*
 * Checks a private encryption key against length, match and whitespace rules, stopping at the
 * first one broken.
 */
#include "account/EncryptionKeyRules.h"

#include "foundation/config/HCLocalizedString.h"

namespace {

QString localized(const char *text)
{
    return HCLocalizedString(QString::fromUtf8(text));
}

QString tooShort(int minimum)
{
    // The number goes in after the translation, so a translated text must keep its "%d".
    return localized("Encryption key must contain %d or more characters").replace(QLatin1String("%d"), QString::number(minimum));
}

} // namespace

namespace EncryptionKeyRules {

bool containsWhitespace(const QString &key)
{
    for (const QChar c : key) {
        // The category test also catches a no-break space.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space)
            return true;
    }
    return false;
}

QString newKeyError(const QString &key, const QString &confirmation)
{
    // Emptiness and the match come before the length, as the user reads them.
    if (key.isEmpty())
        return localized("Enter private encryption key");
    if (confirmation.isEmpty())
        return localized("Confirm the Encryption Key");
    if (key != confirmation)
        return localized("Encryption key and Confirm encryption key must be the same");
    // Both limits are inclusive: 6 and 250 characters pass, 5 and 251 do not.
    if (key.size() < kNewKeyMinimum)
        return tooShort(kNewKeyMinimum);
    if (key.size() > kNewKeyMaximum)
        return localized("Encryption key can contain upto 250 characters");
    if (containsWhitespace(key))
        return localized("Spaces are not allowed for private encryption key");
    return QString();
}

QString enteredKeyError(const QString &key)
{
    // An empty key is reported as too short here. The wider range lets in a key of 4 or 5
    // characters that newKeyError would refuse.
    if (key.size() < kEnteredKeyMinimum)
        return tooShort(kEnteredKeyMinimum);
    if (key.size() > kEnteredKeyMaximum)
        return localized("Encryption key can contain upto 255 characters");
    if (containsWhitespace(key))
        return localized("Encryption key should not contain any spaces");
    return QString();
}

} // namespace EncryptionKeyRules
