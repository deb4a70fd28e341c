/*
 * Sorts the transfer utility's error texts into a few classes by looking for known phrases in
 * them. A listing error runs through a fixed sequence of case-insensitive tests, while a create or
 * link error is matched case-sensitively in an order that depends on the action. The first match
 * decides, so the order of the tests matters whenever a text holds more than one phrase.
 */
#include "account/DeviceUtilityErrors.h"

namespace {

bool holdsAny(const QString &text, const QStringList &phrases, Qt::CaseSensitivity cs)
{
    // An empty text or an empty phrase list gives false.
    for (const QString &phrase : phrases) {
        if (text.contains(phrase, cs))
            return true;
    }
    return false;
}

const QStringList kListingNetwork = {
    QStringLiteral("Could not connect to the server"), QStringLiteral("The request timed out"),
    QStringLiteral("The Internet connection appears to be offline"), QStringLiteral("Network is unreachable"),
    QStringLiteral("Connection reset by peer")};
const QStringList kListingKey = {QStringLiteral("encryption verification failed"),
                                 QStringLiteral("private encryption key should have minimum 4 characters"),
                                 QStringLiteral("PRIVATE ENCRYPTION KEY IS REQUIRED")};

const QStringList kRunNetwork = {QStringLiteral("Network is unreachable"), QStringLiteral("The request timed out"),
                                 QStringLiteral("Could not connect to the server")};
const QStringList kRunAuthentication = {QStringLiteral("AUTHENTICATION FAILED"),
                                        QStringLiteral("encryption verification failed")};
const QStringList kAccountPhrases = {
    QStringLiteral("password mismatch"),          QStringLiteral("account has been cancelled"),
    QStringLiteral("account has been expired"),   QStringLiteral("account is under maintenance"),
    QStringLiteral("quota exceeded"),             QStringLiteral("account has been blocked")};

} // namespace

DeviceUtilityErrors::ListingError DeviceUtilityErrors::classifyListing(const QString &error)
{
    if (holdsAny(error, kListingNetwork, Qt::CaseInsensitive))
        return ListingError::Network;
    if (holdsAny(error, kListingKey, Qt::CaseInsensitive))
        return ListingError::Key;
    if (error.contains(QLatin1String("ACCOUNT NOT YET CONFIGURED"), Qt::CaseInsensitive))
        return ListingError::NotConfigured;
    if (error.contains(QLatin1String("no devices found. try later"), Qt::CaseInsensitive))
        return ListingError::NoDevices;
    return ListingError::Other;
}

// Narrower than ListingError::Key: the "PRIVATE ENCRYPTION KEY IS REQUIRED" text is classed as Key
// by classifyListing but gives false here.
bool DeviceUtilityErrors::isKeyVerificationText(const QString &error)
{
    return error.contains(QLatin1String("encryption verification failed"), Qt::CaseInsensitive)
           || error.contains(QLatin1String("private encryption key should have minimum 4 characters"),
                             Qt::CaseInsensitive);
}

DeviceUtilityErrors::RunError DeviceUtilityErrors::classifyRun(const QString &error, bool isLink)
{
    const bool network = holdsAny(error, kRunNetwork, Qt::CaseSensitive);
    // A text holding both "The request timed out" and "AUTHENTICATION FAILED" is Network for a
    // link, but Authentication for a create, which reaches the network test further down.
    if (isLink && network)
        return RunError::Network;
    if (!isLink && error.contains(QLatin1String("bucket exists with same nick name")))
        return RunError::NameExists;
    if (holdsAny(error, kRunAuthentication, Qt::CaseSensitive))
        return RunError::Authentication;
    if (network)
        return RunError::Network;
    if (!accountPhrase(error).isEmpty())
        return RunError::Account;
    return RunError::Other;
}

QString DeviceUtilityErrors::accountPhrase(const QString &error)
{
    // List order decides, not the position in the text: "quota exceeded, password mismatch"
    // returns "password mismatch". classifyRun uses the same search, so an Account result means a
    // phrase can be fetched here.
    for (const QString &phrase : kAccountPhrases) {
        if (error.contains(phrase))
            return phrase;
    }
    return QString();
}
