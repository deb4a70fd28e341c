#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

class TestEnvironment;

// A client identity made once per test process with the openssl tool: an
// authority of its own and a client certificate under it, packed as
// PKCS#12 with a passphrase.
struct TestClientIdentity {
    QByteArray pkcs12;
    QString passphrase;
    QSslCertificate certificate;
    QSslCertificate authority;

    static const TestClientIdentity &shared();

    // Installs it as the program expects: the codec text of the PKCS#12
    // bytes in hexadecimal, in the file of "ClientCertificatePath", and the
    // passphrase in "ClientCertificatePassphrase".
    void install(TestEnvironment &env) const;
};
