/*
 * Turns the proxy variables of the process environment into host and port entries, one for https
 * and one for http. Each setting is looked up by its two spellings and then parsed on its own, so
 * an unusable one leaves the other intact.
 */
#include "platform/SystemProxy.h"

#include <QUrl>

namespace platform {

namespace {

QString firstSet(const QProcessEnvironment &environment, const char *lower, const char *upper)
{
    // The lower-case form wins; one that is set but empty counts as unset.
    const QString value = environment.value(QString::fromLatin1(lower));
    return value.isEmpty() ? environment.value(QString::fromLatin1(upper)) : value;
}

} // namespace

std::optional<SystemProxies> SystemProxy::current()
{
    return fromEnvironment(QProcessEnvironment::systemEnvironment());
}

SystemProxies SystemProxy::fromEnvironment(const QProcessEnvironment &environment)
{
    SystemProxies proxies;
    proxies.https = parse(firstSet(environment, "https_proxy", "HTTPS_PROXY"));
    proxies.http = parse(firstSet(environment, "http_proxy", "HTTP_PROXY"));
    return proxies;
}

SystemProxyEntry SystemProxy::parse(const QString &setting)
{
    const QString trimmed = setting.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Without a scheme QUrl would take "proxy" in "proxy:3128" for the scheme; the prefix makes it
    // the host, with port 3128.
    const QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("http://") + trimmed);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    SystemProxyEntry entry;
    entry.enabled = true;
    entry.host = url.host();
    // QUrl gives -1 when no port is named, and the text then stays empty.
    if (url.port() > 0)
        entry.port = QString::number(url.port());
    return entry;
}

} // namespace platform
