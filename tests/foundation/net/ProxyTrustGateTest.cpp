/*
 * Checks when DomainResponseHandler::isValidResponse() lets the configured proxy pass. With a
 * proxy enabled, the gate sends a small POST to the service through it and remembers settings that
 * passed, so asking again with the same ones sends nothing. The tests write a settings file, call
 * the gate and compare its answer with three witnesses: the requests the server saw, what the
 * proxy saw, and the lines in the trace. TinyProxy plays a proxy that forwards, while
 * WebServiceStandIn can play one that answers TLS itself with a chain of its own. Ordinary script
 * requests are also checked to go through the proxy with its credentials.
 */
#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "TinyProxy.h"
#include "WebServiceStandIn.h"

#include "foundation/net/DomainResponseHandler.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/net/ProxyController.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "foundation/core/TextFormat.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Reply = WebServiceStandIn::Reply;

// The key gives the path through the localized strings, so the tests look at the same place that
// the program's own lookup names.
QString keyPath(const char *key)
{
    return TextFormat::standardizedPath(HCLocalizedString(QString::fromLatin1(key)));
}

QString traceText()
{
    return ServiceTestFiles::appInterfaceTrace();
}

QVariantMap proxySettings(quint16 port, const QString &user = QString(), const QString &password = QString())
{
    return ServiceTestFiles::manualProxy(port, user, password);
}

// A failed write is recorded as a test failure but ends only this helper. The test goes on with
// whatever settings were there before.
void writeSettings(const QVariantMap &settings)
{
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(settings));
}

class ProxyTrustGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        // The gate's test request goes to "/", so a reply has to be ready there before a test
        // calls the gate.
        server.setReply(QStringLiteral("/"), Reply::ok("pong"));
        ServiceTestFiles::prepareTraceFolder();
    }

    // The existence of this file is the mark that some settings have passed. It does not say which
    // ones, so tests about changed settings count requests.
    bool whitelisted() const { return QFileInfo::exists(keyPath("WhitelistedProxySetting")); }

    TestEnvironment env;
    WebServiceStandIn server;
};

// Keeps data and failures apart, so that a test can require exactly one callback of the expected
// kind.
struct Recorder : ScriptURLConnectionDelegate {
    QList<QByteArray> data;
    QList<ConnectionError> errors;
    void ConnectionDidReceivedDataConnection(const QByteArray &bytes, ScriptURLConnection *) override
    {
        data.append(bytes);
    }
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *) override
    {
        errors.append(error);
    }
};

} // namespace

TEST_F(ProxyTrustGate, WithoutAProxyTheGateIsOpenAndNothingIsSent)
{
    // No settings have been written yet, which counts as having no proxy.
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    // The address and port stay filled in and only the flag is 0, so the gate must go by the flag.
    // Nothing has to listen on the port.
    QVariantMap off = proxySettings(3128);
    off.insert(QStringLiteral("ProxyEnable"), 0);
    writeSettings(off);
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    EXPECT_TRUE(server.requests().isEmpty());
    // An open gate without a proxy is not a passed test, so nothing may be remembered that a later
    // proxy could profit from.
    EXPECT_FALSE(whitelisted());
    // Both calls must have written their line: the one without a file and the one with the flag
    // off. The text has to match the traced line letter for letter.
    EXPECT_EQ(traceText().count(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: No proxy setting enabled")), 2);
}

TEST_F(ProxyTrustGate, PassingProxyIsTestedThroughItselfAndRemembered)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
    writeSettings(proxySettings(proxy.port()));

    EXPECT_TRUE(DomainResponseHandler::isValidResponse()) << proxy.log().toStdString();
    // Exactly one request so far. The check further down that the number is still 1 depends on
    // this starting point.
    ASSERT_EQ(server.requests().size(), 1);
    const WebServiceStandIn::Request ping = server.requests().first();
    EXPECT_EQ(ping.method, QByteArray("POST"));
    EXPECT_EQ(ping.path, QStringLiteral("/"));
    EXPECT_EQ(ping.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_TRUE(ping.header("User-Agent").startsWith("Orvane Mac:"));
    // The request really went through the proxy.
    EXPECT_TRUE(proxy.log().contains("CONNECT")) << proxy.log().toStdString();
    EXPECT_TRUE(traceText().contains(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: SUCCESSFULL")));

    ASSERT_TRUE(whitelisted());
    // In Qt's permission bits the last two hex digits stand for the group and for others, so
    // 0x0077 covers their read, write and execute rights. The result 0 leaves the file to its
    // owner.
    EXPECT_EQ(QFileInfo(keyPath("WhitelistedProxySetting")).permissions() & 0x0077, 0);
    // The second answer comes from the remembered settings: it is true again, yet the server sees
    // no further request.
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(traceText().contains(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: Already done for current proxy settings")));
}

TEST_F(ProxyTrustGate, ChangedCredentialsAreTestedAgain)
{
    TinyProxy proxy;
    // This proxy demands a name and password, so settings with wrong ones are refused by the proxy
    // itself, before the server is reached.
    ASSERT_TRUE(proxy.start(QStringLiteral("alice"), QStringLiteral("s3cret")))
        << proxy.error().toStdString();

    writeSettings(proxySettings(proxy.port(), QStringLiteral("alice"), QStringLiteral("s3cret")));
    EXPECT_TRUE(DomainResponseHandler::isValidResponse()) << proxy.log().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    // Proxy credentials are for the proxy, never for the server.
    EXPECT_FALSE(server.requests().first().hasHeader("Proxy-Authorization"));

    // Same address and port, another password: tested again, and refused.
    writeSettings(proxySettings(proxy.port(), QStringLiteral("alice"), QStringLiteral("wrong")));
    EXPECT_FALSE(DomainResponseHandler::isValidResponse());
    // Still the one request from the first test, as the refused one got no further than the proxy.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(traceText().contains(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: FAILED")));
    // Nothing remembered for the refused settings: the next request tests again.
    EXPECT_FALSE(DomainResponseHandler::isValidResponse());

    // Back to the settings that passed: still remembered, no new test.
    writeSettings(proxySettings(proxy.port(), QStringLiteral("alice"), QStringLiteral("s3cret")));
    // The refusal in between did not wipe out the earlier pass, so these settings are accepted
    // without a further request.
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    EXPECT_EQ(server.requests().size(), 1);

    // Another user with a valid password is a change too.
    writeSettings(proxySettings(proxy.port(), QStringLiteral("mallory"), QStringLiteral("s3cret")));
    // The password is the one that passed before and only the name differs, so the name must be
    // part of what is remembered.
    EXPECT_FALSE(DomainResponseHandler::isValidResponse());
}

TEST_F(ProxyTrustGate, ProxyPresentingAForgedChainEndingInTheRootIsRefused)
{
    // A null pointer means that the proxy could not be started, hence the assertion before it is
    // used.
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    intercepting->setReply(QStringLiteral("/"), Reply::ok("pong"));
    writeSettings(proxySettings(intercepting->serverPort()));

    EXPECT_FALSE(DomainResponseHandler::isValidResponse());
    // The two checks belong together: a CONNECT was received, so the proxy was used, but no
    // request followed, so the client broke off at the forged chain. Without the first, a proxy
    // that was bypassed would look like a refusal.
    EXPECT_FALSE(intercepting->connectRequests().isEmpty()) << "the test did not go through the proxy";
    EXPECT_TRUE(intercepting->requests().isEmpty()) << "a request was sent over the forged chain";
    EXPECT_FALSE(whitelisted());
    const QString trace = traceText();
    // Status 0 means that no HTTP reply was received, as expected when the handshake fails.
    EXPECT_TRUE(trace.contains(QStringLiteral("ORVANE-SSL-PINNING :: Failed with statuscode : 0 ")));
    EXPECT_TRUE(trace.contains(QStringLiteral("ORVANE-DOMAIN-CHEDCK :: FAILED")));

    // The same proxy presenting the genuine chain passes.
    WebServiceStandIn genuine;
    genuine.setInterceptingProxy(true, "bob:pw");
    genuine.setReply(QStringLiteral("/"), Reply::ok("pong"));
    ASSERT_TRUE(genuine.start());
    writeSettings(proxySettings(genuine.serverPort(), QStringLiteral("bob"), QStringLiteral("pw")));
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    EXPECT_EQ(genuine.requests().size(), 1);
}

TEST_F(ProxyTrustGate, RequestsGoThroughTheConfiguredProxyWithItsCredentials)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start(QStringLiteral("carol"), QStringLiteral("Pa55w0rd")))
        << proxy.error().toStdString();
    server.setReply(QStringLiteral("/script"), Reply::ok("through"));
    // A kept tunnel opened with the right credentials must not carry the
    // request made after they changed.
    server.setKeepAlive(true);

    struct Case {
        const char *name;
        QString password;
        bool reaches;
    };
    // The right password must come first: only then is there an open tunnel that the second row
    // could wrongly reuse.
    const QList<Case> cases = {{"right credentials", QStringLiteral("Pa55w0rd"), true},
                               {"wrong credentials", QStringLiteral("nope"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        writeSettings(proxySettings(proxy.port(), QStringLiteral("carol"), c.password));
        Recorder recorder;
        std::unique_ptr<ScriptURLConnection> connection(ScriptURLConnection::initWithRequest(
            URLRequest::formRequest(server.url(QStringLiteral("/script")), "uid=u")));
        connection->setDelegate(&recorder);
        connection->startLoading();
        // The result needs no check of its own. After a timeout both lists are empty, and in
        // either row one of the two counts below expects 1.
        waitForCondition([&] { return !recorder.data.isEmpty() || !recorder.errors.isEmpty(); });
        EXPECT_EQ(recorder.data.size(), c.reaches ? 1 : 0);
        EXPECT_EQ(recorder.errors.size(), c.reaches ? 0 : 1);
        // With wrong credentials the request must not arrive by a direct route either.
        EXPECT_EQ(server.requests().size(), c.reaches ? 1 : 0);
    }
}

TEST_F(ProxyTrustGate, FlagsStoredAsBooleansCountLikeNumbers)
{
    // A refusing proxy is used first because an open gate would otherwise prove nothing: if the
    // boolean true were read as no proxy, the gate would answer true without sending anything.
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    QVariantMap forged = proxySettings(intercepting->serverPort());
    forged.insert(QStringLiteral("ProxyEnable"), true);
    forged.insert(QStringLiteral("ProxyAuthEnable"), false);
    writeSettings(forged);
    EXPECT_FALSE(DomainResponseHandler::isValidResponse());
    EXPECT_FALSE(intercepting->connectRequests().isEmpty()) << "the proxy was taken for none";

    TinyProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
    QVariantMap passing = proxySettings(proxy.port());
    passing.insert(QStringLiteral("ProxyEnable"), true);
    writeSettings(passing);
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    // The starting count for the last step, where true is replaced by 1. If the stored form of the
    // flag were part of the comparison, the settings would count as changed and a second request
    // would appear.
    EXPECT_EQ(server.requests().size(), 1);
    // The same settings with the flag stored as a number: remembered.
    passing.insert(QStringLiteral("ProxyEnable"), 1);
    writeSettings(passing);
    EXPECT_TRUE(DomainResponseHandler::isValidResponse());
    EXPECT_EQ(server.requests().size(), 1);
}
