// Sequential small requests to a loopback TLS server: through the service
// connection (as every web call goes) against one plain network manager that
// keeps its connection open, the best of alternating passes of each.
// Run by hand: bench-https-requests [requests] [passes]
#include "LoopbackTlsServer.h"
#include "SelfSignedIdentity.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Points the program's configuration at a private folder: every shared path
// moves under it, HOME with it, and the server's certificate is the pinned
// root.
bool useConfigurationUnder(const QString &root, const SelfSignedIdentity &identity)
{
    const QString resources = root + QStringLiteral("/resources");
    const QString home = root + QStringLiteral("/home");
    const QString pem = root + QStringLiteral("/pinned-root.pem");
    QDir().mkpath(resources);
    QDir().mkpath(home);
    QFile pemFile(pem);
    if (!pemFile.open(QIODevice::WriteOnly) || pemFile.write(identity.certificate.toPem()) < 0)
        return false;
    // Closing flushes the certificate to disk before anything reads it by its path.
    pemFile.close();

    bool ok = false;
    // Starts from the built dictionary, so keys that are not changed below keep their values.
    QVariantMap keys = platform::PropertyList::readDictionary(
        QStringLiteral(ORVANE_BUILD_RESOURCES_DIR "/Localizable.plist"), &ok);
    if (!ok)
        return false;
    const QString appRoot = QStringLiteral(ORVANE_APP_ROOT);
    // Only values that begin with the application root change: that root followed by "/x" becomes
    // the private folder followed by "/app/x". Other values, including those with no string form,
    // stay as they are.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const QString value = it.value().toString();
        if (value.startsWith(appRoot))
            it.value() = root + QStringLiteral("/app") + value.mid(appRoot.size());
    }
    keys.insert(QStringLiteral("PinnedRootCertificatePath"), pem);
    if (!platform::PropertyList::write(resources + QStringLiteral("/Localizable.plist"), keys))
        return false;
    // Both variables are set before the reload, so that it already runs under the new paths.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("ORVANE_RESOURCES_DIR", QFile::encodeName(resources));
    HCLocalizedStringReload();
    return true;
}

// Turns the delegate callbacks into a blocking wait: the caller runs loop, and either callback
// records the outcome in ok and quits it. A quit before exec has begun is lost, so the callbacks
// must arrive from the running loop.
struct Ending : ScriptURLConnectionDelegate {
    QEventLoop loop;
    bool ok = false;
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *) override
    {
        // Any body other than exactly "ok" counts as a failure, even though the request itself
        // went through.
        ok = data == "ok";
        loop.quit();
    }
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *) override
    {
        std::fprintf(stderr, "request failed: %s\n", qPrintable(error.localizedDescription));
        ok = false;
        loop.quit();
    }
};

// Milliseconds for count requests through a new ScriptURLConnection each;
// negative when one fails.
double throughScriptConnections(const QUrl &url, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        // Declared before the connection, so it is destroyed after it and the delegate outlives
        // the connection that points to it.
        Ending ending;
        std::unique_ptr<ScriptURLConnection> connection(
            ScriptURLConnection::initWithRequest(URLRequest::formRequest(url, "a=1")));
        connection->setDelegate(&ending);
        connection->startLoading();
        ending.loop.exec();
        if (!ending.ok)
            return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

// The same requests through one plain manager that keeps its connection.
double throughOneManager(QNetworkAccessManager &manager, const QUrl &url, const QSslCertificate &root, int count)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default roots, so only the server's own certificate is accepted as an
    // authority.
    tls.setCaCertificates({root});
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(url);
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        // The event loop has not turned yet when finished is connected below, so the signal is not
        // missed. The reply is deleted by hand in each round, after its error text has been
        // printed.
        QNetworkReply *reply = manager.post(request, QByteArray("a=1"));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The body is read only when the request had no error, and must be the same "ok" that the
        // other side checks for.
        const bool ok = reply->error() == QNetworkReply::NoError && reply->readAll() == "ok";
        if (!ok)
            std::fprintf(stderr, "plain request failed: %s\n", qPrintable(reply->errorString()));
        delete reply;
        if (!ok)
            return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and so becomes 1 request; the passes are raised
    // to at least 3 in the same way.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int passes = argc > 2 ? std::max(3, std::atoi(argv[2])) : 5;

    const SelfSignedIdentity identity = SelfSignedIdentity::make();
    QTemporaryDir root;
    // Checked from left to right, so the configuration is written only with a usable certificate
    // and an existing temporary folder.
    if (identity.certificate.isNull() || !root.isValid() || !useConfigurationUnder(root.path(), identity)) {
        std::fprintf(stderr, "cannot prepare the certificate or the configuration\n");
        return 1;
    }
    LoopbackTlsServer server(identity);
    if (!server.startServing()) {
        std::fprintf(stderr, "cannot listen on the loopback address\n");
        return 1;
    }
    // The host must be "localhost", a name the certificate carries; the port is known only after
    // startServing has returned.
    const QUrl url(QStringLiteral("https://localhost:%1/bench").arg(server.port()));

    // Lives across all passes, so a connection kept open in one pass can serve the next, and the
    // first pass bears the initial handshake.
    QNetworkAccessManager plain;
    double bestScript = -1;
    double bestPlain = -1;
    for (int pass = 0; pass < passes; ++pass) {
        // The difference around the first measurement counts only its connections. Each answered
        // request was accepted before its reply arrived, so none is missed.
        const int before = server.acceptedConnections();
        const double script = throughScriptConnections(url, count);
        const int scriptConnections = server.acceptedConnections() - before;
        const double direct = throughOneManager(plain, url, identity.certificate, count);
        // A failed pass ends the run before its -1 could be taken as the best time.
        if (script < 0 || direct < 0)
            return 1;
        std::printf("pass %d: ScriptURLConnection %.1f ms (%d connections), plain manager %.1f ms\n", pass + 1,
                    script, scriptConnections, direct);
        // A negative best means no pass yet. Times of 12.0, 10.5 and 11.2 ms leave 10.5.
        bestScript = bestScript < 0 ? script : std::min(bestScript, script);
        bestPlain = bestPlain < 0 ? direct : std::min(bestPlain, direct);
    }
    // Above 1 the service connection is the slower one: 30 ms against 20 ms prints 1.50.
    std::printf("ratio: %.2f (ScriptURLConnection %.1f ms, plain QNetworkAccessManager %.1f ms, %d requests, best of %d)\n",
                bestScript / bestPlain, bestScript, bestPlain, count, passes);
    return 0;
}
