/*
 * Picks the host a legacy script request goes to and the host for its retry, and rewrites paths
 * and error texts for those requests. Certain web hosts map to configured hosts; the others get
 * their application host by text replacement. Nothing is kept between calls.
 */
#include "storage/legacy/LegacyScriptHosts.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"

namespace {

QString key(const char *name)
{
    return HCLocalizedString(QString::fromLatin1(name));
}

} // namespace

QString LegacyScriptHosts::applicationHost(const QString &webServerIP)
{
    QString host = webServerIP;
    return host.replace(QLatin1String("web"), QLatin1String("app"));
}

// Main and retry are the same host in both cases, so a listing's retry does not move to the web
// host.
LegacyScriptHosts::Hosts LegacyScriptHosts::forListing(const QString &webServerIP)
{
    if (webServerIP == key("LegacyPrimaryWebHost") || webServerIP == key("LegacyThirdWebHost"))
        return {key("LegacyFixedAppHost"), key("LegacyFixedAppHost")};
    const QString main = applicationHost(webServerIP);
    return {main, main};
}

// Here the retry goes to a web host: for web12 the main host is app12 and the retry host web12.
LegacyScriptHosts::Hosts LegacyScriptHosts::forDeleteAndFolderSize(const QString &webServerIP)
{
    if (webServerIP == key("LegacyPrimaryWebHost"))
        return {key("LegacyFixedAppHost"), key("LegacySecondWebHost")};
    return {applicationHost(webServerIP), webServerIP};
}

QUrl LegacyScriptHosts::scriptUrl(const QString &host, const QString &scriptPath)
{
    return QUrl(QStringLiteral("https://") + host + scriptPath);
}

QString LegacyScriptHosts::escapePath(const QString &path, bool escapeStar)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('+'), QLatin1String("plus_encode_mac"));
    escaped.replace(QLatin1Char('&'), QLatin1String("and_encode_mac"));
    if (escapeStar)
        escaped.replace(QLatin1Char('*'), QLatin1String("star_encode_mac"));
    return escaped;
}

QString LegacyScriptHosts::redacted(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // An empty search text matches at every position and would flood the result with
        // asterisks.
        if (secret.isEmpty())
            continue;
        // The raw secret comes last: for a%, replacing it first would turn a%25 into ***25.
        const QStringList forms{TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(secret),
                                TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncoding(secret),
                                QString::fromUtf8(QUrl::toPercentEncoding(secret)), secret};
        for (const QString &form : forms)
            text.replace(form, QLatin1String("***"));
    }
    return text;
}
