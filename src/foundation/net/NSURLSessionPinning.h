#pragma once

#include "foundation/net/RequestAttempt.h"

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

    // Blocks the calling thread (its own event loop, taking input or not)
    // until the test ends; true when the reply's status is 200. A wait ended
    // from outside is false, with waitEnded set; a test the whole-time limit
    // ended is false, with timedOut set.
    bool synchronousRequest(RequestAttempt::Wait wait = RequestAttempt::Wait::HoldsInput,
                            bool *waitEnded = nullptr, bool *timedOut = nullptr) const;

private:
    QList<QSslCertificate> mRootCertificates;
};
