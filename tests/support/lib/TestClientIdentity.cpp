/*
 * Makes a client identity by running the openssl tool in a temporary folder, and installs it into
 * a test's environment. make() issues four commands in a fixed order: the authority, the client's
 * signing request, the signed certificate and the PKCS#12 bundle; the last two read files that
 * earlier ones left. shared() keeps the one result for the whole process, and install() writes its
 * bundle to a file and sets the keys that lead to it.
 */
#include "TestClientIdentity.h"

#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/core/urlEncode.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// File names in the arguments are relative to folder. A failure is recorded in the running test
// without ending it, so the caller must check the result before using the output files.
bool runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is also false when the program cannot be started, so a missing openssl
    // ends here like a timeout.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << openssl.readAll().toStdString();
        return false;
    }
    return true;
}

// An unreadable file gives the same empty array as an empty one; nothing is reported.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestClientIdentity make()
{
    TestClientIdentity identity;
    identity.passphrase = QStringLiteral("client identity passphrase");
    // The folder is deleted when make() returns, so every result must be loaded into memory before
    // then.
    QTemporaryDir dir;
    const QString f = dir.path();
    // -nodes leaves the new private keys unencrypted, so no command stops to ask for a passphrase.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    writeTestFile(f + QStringLiteral("/client.ext"), "extendedKeyUsage=clientAuth\n");
    // The && chain stops at the first failure, since later commands would lack their input files.
    const bool made =
        runOpenssl(f, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                          + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                        QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=Orvane Test Client Authority")})
        && runOpenssl(f, QStringList{QStringLiteral("req")} + ecKey
                             + QStringList{QStringLiteral("-keyout"), QStringLiteral("client.key"),
                                           QStringLiteral("-out"), QStringLiteral("client.csr"),
                                           QStringLiteral("-subj"), QStringLiteral("/CN=Orvane Test Client")})
        && runOpenssl(f, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                          QStringLiteral("client.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                          QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                          QStringLiteral("-extfile"), QStringLiteral("client.ext"), QStringLiteral("-days"),
                          QStringLiteral("2"), QStringLiteral("-out"), QStringLiteral("client.pem")})
        && runOpenssl(f, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                          QStringLiteral("client.key"), QStringLiteral("-in"), QStringLiteral("client.pem"),
                          QStringLiteral("-certfile"), QStringLiteral("ca.pem"), QStringLiteral("-passout"),
                          QStringLiteral("pass:") + identity.passphrase, QStringLiteral("-out"),
                          QStringLiteral("client.p12")});
    // Only the passphrase is set in this case; the bundle and both certificates stay empty.
    if (!made)
        return identity;
    identity.pkcs12 = readAll(f + QStringLiteral("/client.p12"));
    identity.certificate = QSslCertificate(readAll(f + QStringLiteral("/client.pem")));
    identity.authority = QSslCertificate(readAll(f + QStringLiteral("/ca.pem")));
    return identity;
}

} // namespace

const TestClientIdentity &TestClientIdentity::shared()
{
    // Initialised on the first call only. A failed result is kept too, so later callers get the
    // same incomplete identity without a new failure being recorded.
    static const TestClientIdentity identity = make();
    return identity;
}

void TestClientIdentity::install(TestEnvironment &env) const
{
    const QString path = env.appRoot() + QStringLiteral("/Certificates/ClientIdentity.txt");
    // Each byte becomes two hex digits before the encoding: bytes 0x30 0x82 give "3082".
    writeTestFile(path, urlEncode::encodePerRequirement(QString::fromLatin1(pkcs12.toHex())).toUtf8());
    // Setting both keys in one call rewrites and reloads the key dictionary once.
    env.setKeys({{QStringLiteral("ClientCertificatePath"), path},
                 {QStringLiteral("ClientCertificatePassphrase"), passphrase}});
}
