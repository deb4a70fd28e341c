/*
 * Checks how the shared User object turns an installed client certificate file into an identity
 * for TLS connections. A test writes the file into its own environment, sets the keys that refer
 * to it and lets User load it, then looks at the decoded bytes, the SSL configuration, or a real
 * handshake with a local server. User is shared between tests, so SaveCertificateIdentityData must
 * follow each change of file or key before results are read.
 */
#include "TestCertificates.h"
#include "TestClientIdentity.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/config/User.h"
#include "foundation/core/urlEncode.h"

#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Takes the hexadecimal digits of the certificate and stores them in the encoded form that
// decodeCertificateData undoes. A second call overwrites the same file.
void installCertificateText(TestEnvironment &env, const QString &hexText)
{
    const QString path = env.root() + QStringLiteral("/identity.txt");
    writeTestFile(path, urlEncode::encodePerRequirement(hexText).toUtf8());
    env.setKey(QStringLiteral("ClientCertificatePath"), path);
    User::sharedUser()->SaveCertificateIdentityData();
}

// The two sides are recorded apart because they can disagree: in TLS 1.3 a client may count as
// encrypted before the server has refused its certificate. Only a certificate in peerSeenByServer
// shows that the server accepted it.
struct HandshakeResult {
    bool clientEncrypted = false;
    QSslCertificate peerSeenByServer;
};

// A loopback TLS server that requires a client certificate from the test
// client authority; the client trusts the test root.
HandshakeResult handshake(const QSslConfiguration &clientConfiguration)
{
    const TestCertificates &certificates = TestCertificates::shared();
    QSslConfiguration serverConfiguration = QSslConfiguration::defaultConfiguration();
    serverConfiguration.setLocalCertificateChain(certificates.serverChain());
    serverConfiguration.setPrivateKey(certificates.serverKey);
    // A server socket by default does not insist on a client certificate; this mode makes a
    // missing or unknown one fail the handshake.
    serverConfiguration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    serverConfiguration.setCaCertificates({TestClientIdentity::shared().authority});

    QSslServer server;
    server.setSslConfiguration(serverConfiguration);
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));

    HandshakeResult result;
    QEventLoop loop;
    // A good handshake gives two endings, one from each side. Waiting for both keeps the loop from
    // stopping when only the client is done, and testing for exactly 2 ignores later signals.
    int ended = 0;
    auto endOne = [&] {
        if (++ended == 2)
            loop.quit();
    };
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &loop, [&] {
        // The socket belongs to the server and dies with it, so only the certificate is copied
        // into the result.
        auto *accepted = qobject_cast<QSslSocket *>(server.nextPendingConnection());
        result.peerSeenByServer = accepted->peerCertificate();
        endOne();
    });
    QObject::connect(&server, &QSslServer::errorOccurred, &loop, [&] { endOne(); });
    QObject::connect(&server, &QSslServer::peerVerifyError, &loop, [&] { endOne(); });

    QSslSocket client;
    client.setSslConfiguration(clientConfiguration);
    QObject::connect(&client, &QSslSocket::encrypted, &loop, [&] {
        result.clientEncrypted = true;
        endOne();
    });
    QObject::connect(&client, &QSslSocket::errorOccurred, &loop, [&] { endOne(); });
    client.connectToHostEncrypted(QStringLiteral("localhost"), server.serverPort());
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a guard, not a measurement
    loop.exec();
    return result;
}

// Replaces the system authorities with the test root and sets no local certificate, so used as it
// is it stands for a client without an identity.
QSslConfiguration clientTrustingTestRoot()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({TestCertificates::shared().root});
    return configuration;
}

} // namespace

TEST(UserCertificate, DecodesTheCodecTextAsHexadecimalPairs)
{
    TestEnvironment env;
    // Five digits make two pairs, 4a and 6b; the odd last digit is dropped. The second text shows
    // that upper-case digits decode to the same bytes.
    installCertificateText(env, QStringLiteral("4a6b7"));
    EXPECT_EQ(User::sharedUser()->decodeCertificateData(), QByteArray("\x4a\x6b"));
    installCertificateText(env, QStringLiteral("4A6b"));
    EXPECT_EQ(User::sharedUser()->decodeCertificateData(), QByteArray("\x4a\x6b"));

    // no installed identity: nothing to present
    env.setKey(QStringLiteral("ClientCertificatePath"), env.root() + QStringLiteral("/missing.txt"));
    // Loading again with a missing file must also discard the bytes of the identity loaded before.
    User::sharedUser()->SaveCertificateIdentityData();
    EXPECT_TRUE(User::sharedUser()->decodeCertificateData().isEmpty());
    QSslConfiguration configuration;
    EXPECT_FALSE(User::sharedUser()->getIdentityForCertificate(&configuration));
    EXPECT_TRUE(configuration.localCertificate().isNull());
}

// The result tells whether something was removed: false while the file is absent, true once it
// exists and has been deleted.
TEST(UserCertificate, ClearsOnlyWhatIsThere)
{
    TestEnvironment env;
    const QString leftover = env.root() + QStringLiteral("/old.keychain");
    EXPECT_FALSE(User::clearTempKeychainData(QByteArray(), leftover));
    writeTestFile(leftover, "x");
    EXPECT_TRUE(User::clearTempKeychainData(QByteArray(), leftover));
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST(UserCertificate, IdentityCompletesAHandshakeThatRequiresIt)
{
    TestEnvironment env;
    const TestClientIdentity &identity = TestClientIdentity::shared();
    ASSERT_FALSE(identity.pkcs12.isEmpty());
    identity.install(env);
    User::sharedUser()->SaveCertificateIdentityData();

    QSslConfiguration withIdentity = clientTrustingTestRoot();
    ASSERT_TRUE(User::sharedUser()->getIdentityForCertificate(&withIdentity));
    // Checked ahead of the handshake, so a wrong certificate in the configuration is told apart
    // from a refusal by the server.
    EXPECT_EQ(withIdentity.localCertificate(), identity.certificate);
    const HandshakeResult accepted = handshake(withIdentity);
    EXPECT_TRUE(accepted.clientEncrypted);
    EXPECT_EQ(accepted.peerSeenByServer, identity.certificate);

    // The counterpart without an identity shows that the server does insist on one. Only the
    // server's view is checked, as the client may already have reported encryption.
    const HandshakeResult refused = handshake(clientTrustingTestRoot());
    EXPECT_TRUE(refused.peerSeenByServer.isNull());
}

TEST(UserCertificate, WrongPassphraseLeavesTheConfigurationAlone)
{
    TestEnvironment env;
    TestClientIdentity::shared().install(env);
    // Set after install() and before the data is loaded, so that the wrong passphrase is the one
    // in force when the identity is opened.
    env.setKey(QStringLiteral("ClientCertificatePassphrase"), QStringLiteral("not the passphrase"));
    User::sharedUser()->SaveCertificateIdentityData();
    QSslConfiguration configuration = clientTrustingTestRoot();
    EXPECT_FALSE(User::sharedUser()->getIdentityForCertificate(&configuration));
    // Neither half may be set on failure: a certificate without its key, or the reverse, would
    // leave a half-filled configuration.
    EXPECT_TRUE(configuration.localCertificate().isNull());
    EXPECT_TRUE(configuration.privateKey().isNull());
}
