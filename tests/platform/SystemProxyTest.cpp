/*
 * Checks how a proxy setting is split into an enabled flag, host and port, and how the https and
 * http entries are taken from environment variables.
 */
#include "platform/SystemProxy.h"

#include <gtest/gtest.h>

TEST(SystemProxy, ReadsTheSessionsProxySettings)
{
    struct Case {
        QString setting;
        bool enabled;
        QString host;
        QString port;
    };
    const Case cases[] = {
        {QStringLiteral("http://proxy.lan:3128/"), true, QStringLiteral("proxy.lan"), QStringLiteral("3128")},
        {QStringLiteral("proxy.lan:8080"), true, QStringLiteral("proxy.lan"), QStringLiteral("8080")},
        {QStringLiteral("http://me:pw@10.0.0.1:3128"), true, QStringLiteral("10.0.0.1"), QStringLiteral("3128")},
        {QStringLiteral("proxy.lan"), true, QStringLiteral("proxy.lan"), QString()},
        {QString(), false, QString(), QString()},
        {QStringLiteral("   "), false, QString(), QString()},
    };
    for (const Case &c : cases) {
        const platform::SystemProxyEntry entry = platform::SystemProxy::parse(c.setting);
        EXPECT_EQ(entry.enabled, c.enabled) << c.setting.toStdString();
        EXPECT_EQ(entry.host, c.host) << c.setting.toStdString();
        EXPECT_EQ(entry.port, c.port) << c.setting.toStdString();
    }

    // One name is in capitals and the other in small letters, so both spellings have to be
    // understood.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HTTPS_PROXY"), QStringLiteral("secure.lan:443"));
    environment.insert(QStringLiteral("http_proxy"), QStringLiteral("plain.lan:80"));
    const platform::SystemProxies proxies = platform::SystemProxy::fromEnvironment(environment);
    EXPECT_EQ(proxies.https.host, QStringLiteral("secure.lan"));
    EXPECT_EQ(proxies.http.host, QStringLiteral("plain.lan"));
}
