/*
 * Decides whether requests may go through the configured proxy. proxyVerdict takes the cheapest
 * answer first: no proxy in use, then a match with the remembered proxy settings, and only then a
 * request with certificate pinning. A successful request stores the current settings as the
 * remembered ones, so the same proxy is not tested again. The current and the remembered settings
 * lie in two property lists, found by key.
 */
#include "foundation/net/DomainResponseHandler.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/net/NSURLSessionPinning.h"
#include "foundation/net/ProxyController.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString pathForKey(const QString &key)
{
    return TextFormat::standardizedPath(HCLocalizedString(key));
}

// What makes two proxy settings the same proxy for the trust check; the
// flags compare by value, whatever form they were stored in.
const QStringList kComparedFlags = {QStringLiteral("ProxyEnable"), QStringLiteral("ProxyAuthEnable")};
const QStringList kComparedKeys = {
    QStringLiteral("ProxyAddress"),
    QStringLiteral("ProxyPort"),
    QStringLiteral("ProxyUserName"),
    QStringLiteral("ProxyPassword"),
};

} // namespace

QVariantMap DomainResponseHandler::getProxySettings(const QString &key)
{
    return ProxyController::readSettings(pathForKey(key));
}

bool DomainResponseHandler::writeProxySettingsIntoPlistFileWithDict(const QString &key, const QVariantMap &settings)
{
    // The settings include the proxy password, hence the Secret file access.
    return platform::PropertyList::write(pathForKey(key), settings, platform::PlistFormat::Xml,
                                         platform::FileAccess::Secret);
}

bool DomainResponseHandler::isProxyWhiteListed(const QVariantMap &settings)
{
    bool exists = false;
    const QVariantMap remembered =
        platform::PropertyList::readDictionary(pathForKey(QStringLiteral("WhitelistedProxySetting")), &exists);
    // Nothing remembered means not known; otherwise absent fields would compare equal to blank
    // ones below.
    if (!exists || remembered.isEmpty())
        return false;
    for (const QString &key : kComparedFlags) {
        if (ProxyController::flagValue(remembered, key) != ProxyController::flagValue(settings, key))
            return false;
    }
    for (const QString &key : kComparedKeys) {
        // Compared as text, so a port stored as the number 8080 equals "8080", and a missing key
        // equals an empty value.
        if (remembered.value(key).toString() != settings.value(key).toString())
            return false;
    }
    return true;
}

bool DomainResponseHandler::isCertificateMatchingUsingURLSession(RequestAttempt::Wait wait, bool *waitEnded,
                                                                 bool *timedOut)
{
    NSURLSessionPinning pinning;
    pinning.setRootCertificateData();
    return pinning.synchronousRequest(wait, waitEnded, timedOut);
}

// Folds the verdicts into yes or no: a refusal, a time-out and an ended wait all give false. A
// caller that must tell them apart uses proxyVerdict.
bool DomainResponseHandler::isValidResponse()
{
    return proxyVerdict(RequestAttempt::Wait::HoldsInput) == Verdict::Trusted;
}

DomainResponseHandler::Verdict DomainResponseHandler::proxyVerdict(RequestAttempt::Wait wait)
{
    const QVariantMap settings = getProxySettings(QStringLiteral("ProxySetting"));
    // The remembered settings are left alone here, so switching the same proxy off and on again
    // needs no new request.
    if (ProxyController::proxyMode(settings) == 0) {
        trace(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: No proxy setting enabled"));
        return Verdict::Trusted;
    }
    if (isProxyWhiteListed(settings)) {
        trace(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: Already done for current proxy settings"));
        return Verdict::Trusted;
    }
    bool waitEnded = false;
    bool timedOut = false;
    if (isCertificateMatchingUsingURLSession(wait, &waitEnded, &timedOut)) {
        // The result of the write does not change the verdict; if nothing was stored, the next
        // check makes the request again. One proxy is remembered at a time.
        writeProxySettingsIntoPlistFileWithDict(QStringLiteral("WhitelistedProxySetting"), settings);
        trace(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: SUCCESSFULL"));
        return Verdict::Trusted;
    }
    // Nothing is known of the proxy: the next request tests it again.
    if (waitEnded)
        return Verdict::WaitEnded;
    trace(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: FAILED"));
    // Neither outcome is stored, so the next check tests the proxy again.
    return timedOut ? Verdict::TimedOut : Verdict::Refused;
}
