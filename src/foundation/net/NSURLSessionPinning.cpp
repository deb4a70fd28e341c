#include "foundation/net/NSURLSessionPinning.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/net/NetworkManagerPool.h"
#include "foundation/net/ProxyController.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/ServiceSslConfiguration.h"

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

NSURLSessionPinning::NSURLSessionPinning() = default;

void NSURLSessionPinning::setRootCertificateData()
{
    mRootCertificates = ServiceSslConfiguration::pinnedRootCertificates();
}

bool NSURLSessionPinning::synchronousRequest(RequestAttempt::Wait wait, bool *waitEnded, bool *timedOut) const
{
    if (waitEnded)
        *waitEnded = false;
    if (timedOut)
        *timedOut = false;
    const QUrl url(HCLocalizedString(QStringLiteral("ProxyPingURL")));
    if (mRootCertificates.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https")) {
        trace(QStringLiteral("ORVANE-SSL-PINNING :: No pinned root certificate or ping address"));
        trace(QStringLiteral("ORVANE-SSL-PINNING :: Failed with statuscode : %1 ").arg(0));
        return false;
    }

    // Always through the proxy being judged; its credentials go to the
    // proxy's own challenge, never into a header the server would see.
    const URLRequest request = URLRequest::formRequest(url, QByteArray());
    const QNetworkProxy proxy = ProxyController::networkProxy(ProxyController::readSettings(), url);
    // A manager of its own: a kept connection would carry the TLS settings
    // it was opened with, not the pinned-only ones this check needs.
    const RequestAttempt::Result result = RequestAttempt::runSynchronously(
        NetworkManagerPool::fresh(proxy), request, ServiceSslConfiguration::forPinnedCheck(mRootCertificates),
        QStringLiteral("NSURLSessionPinning"), wait);
    if (result.error.waitEnded) {
        trace(QStringLiteral("ORVANE-SSL-PINNING :: The wait for the test was ended"));
        if (waitEnded)
            *waitEnded = true;
        return false;
    }

    const int status = result.gotReply ? result.response.statusCode : 0;
    if (timedOut && !result.gotReply && result.error.code == QNetworkReply::TimeoutError)
        *timedOut = true;
    if (status == 200) {
        trace(QStringLiteral("ORVANE-SSL-PINNING :: Successs with statuscode : %1 ").arg(status));
        return true;
    }
    trace(QStringLiteral("ORVANE-SSL-PINNING :: Failed with statuscode : %1 ").arg(status));
    return false;
}
