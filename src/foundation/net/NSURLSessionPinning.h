#pragma once

#include <QList>
#include <QSslCertificate>

// The trust check's test request: a POST to the ping address through the
// configured proxy, accepted only when the server's chain verifies with the
// pinned root as its only anchor and its name matches the host. Lives for
// one test.
class NSURLSessionPinning {
public:
    NSURLSessionPinning();

    // The pinned root from its configured file.
    void setRootCertificateData();
    QList<QSslCertificate> rootCertificateData() const { return mRootCertificates; }

    // Blocks the calling thread (its own event loop) until the test ends;
    // true when the reply's status is 200.
    bool synchronousRequest() const;

private:
    QList<QSslCertificate> mRootCertificates;
};
