#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A self-signed certificate for "localhost" and 127.0.0.1 with its key, made
// at run time: the server presents it and the client pins it as its root.
struct SelfSignedIdentity {
    QSslCertificate certificate;
    QSslKey key;

    // A null certificate when OpenSSL fails.
    static SelfSignedIdentity make();
};
