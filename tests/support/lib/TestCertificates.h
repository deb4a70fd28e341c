#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Certificates made at test time, once per test process (EC P-256 keys, so
// it is quick):
// - root: a self-signed certificate authority that plays the service's
//   pinned root;
// - server: "localhost" and 127.0.0.1, signed by root;
// - otherHostServer: "other.invalid" only, signed by root (host check);
// - forgedRoot: a self-signed authority with root's exact subject name but
//   its own key; forgedServer: "localhost" and 127.0.0.1 signed by it.
// forgedChain() ends in a byte-for-byte copy of root, as an intercepting
// proxy would present it; it must not pass a check pinned to root.
struct TestCertificates {
    QSslCertificate root;
    QSslKey rootKey;
    QSslCertificate server;
    QSslKey serverKey;
    QSslCertificate otherHostServer;
    QSslKey otherHostServerKey;
    QSslCertificate forgedRoot;
    QSslKey forgedRootKey;
    QSslCertificate forgedServer;
    QSslKey forgedServerKey;

    static const TestCertificates &shared();

    QList<QSslCertificate> serverChain() const { return {server}; }
    QList<QSslCertificate> forgedChain() const { return {forgedServer, forgedRoot, root}; }

    // Writes root as PEM (the form "PinnedRootCertificatePath" names).
    bool writeRootPem(const QString &path) const;
};
