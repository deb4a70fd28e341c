/*
 * Tests proxy settings purely as text, without contacting a host. fieldsAreWellFormed combines the
 * single checks and stops at the first failure; an empty address or port passes there, although
 * isValidAddress and isValidPort themselves reject empty text.
 */
#include "foundation/rules/ProxyPanelRules.h"

#include "foundation/core/TextFormat.h"

#include <algorithm>

namespace {

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

bool ProxyPanelRules::isValidPort(const QString &port)
{
    // Five characters at most keep the value within 99999, so toInt cannot overflow.
    if (port.isEmpty() || port.size() > 5)
        return false;
    // Compares with ASCII digits because QChar::isDigit also accepts digits of other scripts.
    // Leading zeros are allowed: "00080" counts as 80.
    if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

bool ProxyPanelRules::isValidAddress(const QString &address)
{
    if (address.isEmpty() || hasControlCharacter(address))
        return false;
    // A colon passes, so a numeric IPv6 address is accepted.
    return std::none_of(address.begin(), address.end(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('@') || c == QLatin1Char('/') || c == QLatin1Char('\\');
    });
}

bool ProxyPanelRules::isSafeCredential(const QString &text)
{
    return !hasControlCharacter(text);
}

bool ProxyPanelRules::fieldsAreWellFormed(int mode, const ProxyFields &fields)
{
    // Mode 0 skips the checks, so malformed leftover values do not matter then.
    if (mode == 0)
        return true;
    if (!fields.address.isEmpty() && !isValidAddress(fields.address))
        return false;
    if (!fields.port.isEmpty() && !isValidPort(fields.port))
        return false;
    return isSafeCredential(fields.userName) && isSafeCredential(fields.password);
}

QString ProxyPanelRules::helpPagePath(bool orvaneApplication, const QString &resourcePath)
{
    return TextFormat::fill(orvaneApplication ? QStringLiteral("%@/OrvaneHelp/html/proxy.htm")
                                              : QStringLiteral("%@/HalcoveHelp/pages/proxy.htm"),
                            {resourcePath});
}
