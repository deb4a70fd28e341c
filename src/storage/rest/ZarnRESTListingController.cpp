/*
 * Lists a folder of the signed-in account, choosing host, path and form fields by the dedup and
 * snapshot settings. startRequest reads these settings, so they have to be set before the listing
 * starts. Reply items become rows with local dates. An error reply about a cancelled account is
 * turned into one fixed error text and a flag that callers can query.
 */
#include "storage/rest/ZarnRESTListingController.h"

#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "storage/rest/RESTListingRequest.h"

namespace {
const QString kBrowsePath = QStringLiteral("/sc/zarn/browseFolder");
const QString kSnapshotPath = QStringLiteral("/sc/zarn/snapshot");

QUrl serviceUrl(const QString &host, const QString &path)
{
    return QUrl(QStringLiteral("https://%1%2").arg(host, path));
}
} // namespace

const QString ZarnRESTListingController::kCancelledAccountError =
    QStringLiteral("YOU ARE TRYING TO ACCESS A CANCELED ACCOUNT");

ZarnRESTListingController::ZarnRESTListingController(QObject *parent) : RESTListingControllerFor(parent) {}

ZarnRESTListingController::~ZarnRESTListingController() = default;

// The port decides: with one, the result is the server IP, mapped first for a private cloud, as in
// "host:8443"; without one, that IP is dropped and the server address is used.
QString ZarnRESTListingController::mainHost() const
{
    User *user = User::sharedUser();
    QString host = user->WebServerIP();
    if (HCUtility::isPrivateCloud())
        host = HCUtility::getWebSvrIP(host);
    const QString port = HCUtility::getZarnWebSrvPort();
    if (!port.isEmpty())
        return host + QLatin1Char(':') + port;
    return user->WebServerAddress();
}

ScriptURLConnection *ZarnRESTListingController::startRequest()
{
    User *user = User::sharedUser();
    QList<QPair<QString, QString>> fields = {{QStringLiteral("uid"), user->UserName().toLower()},
                                             {QStringLiteral("pwd"), user->Password()}};
    QString path = kBrowsePath;
    QString host = mainHost();
    if (mIsDedup) {
        fields << qMakePair(QStringLiteral("pvtkey"), user->PrivateKey());
        // The snapshot setting counts under dedup alone; otherwise it is ignored and the browse
        // path is kept.
        if (mIsSnapshot) {
            path = kSnapshotPath;
            fields << qMakePair(QStringLiteral("start_date"), QStringLiteral("0"))
                   << qMakePair(QStringLiteral("end_date"), mSnapshotEndDate);
        }
        fields << qMakePair(QStringLiteral("device_id"), mDeviceId);
        // Replaces the choice of mainHost, so the configured port is not added here.
        host = user->WebServerAddress();
    }
    // The retry goes to the user's server IP with the same path, without the private cloud mapping
    // or the port.
    return connectionSetupforURLWithPostParameterAndRetryRequest(serviceUrl(host, path),
                                                                 RESTListingRequest::formBody(fields, rootPath()),
                                                                 serviceUrl(user->WebServerIP(), path));
}

ScriptURLConnection *ZarnRESTListingController::connectionSetupforURLWithPostParameterAndRetryRequest(
    const QUrl &url, const QByteArray &body, const QUrl &retryUrl)
{
    return RESTListingRequest::start(url, retryUrl, body, this, this);
}

QString ZarnRESTListingController::errorReplyFailure(const QString &description)
{
    // Once set, the flag outlasts this reply: a later error with another text still reports the
    // cancelled account until resetForStart or the setter clears it.
    if (HCUtility::isStringContainsKeyString(description, kCancelledAccountError))
        mAccountCancelledError = true;
    return mAccountCancelledError ? kCancelledAccountError : RESTListingController::errorReplyFailure(description);
}

void ZarnRESTListingController::traceProxyFailure() const
{
    HCLogger::logDaemonTrace(QStringLiteral("Proxy Failure:Zarn listing failed"));
}

void ZarnRESTListingController::traceConnectionFailure(const ConnectionError &error,
                                                       ScriptURLConnection *connection) const
{
    HCLogger::logDaemonTrace(QStringLiteral("Connection : %1 , error %2 ")
                                 .arg(QString::number(quintptr(connection), 16), error.localizedDescription));
}

QVariantMap ZarnRESTListingController::rowForItem(const QVariantMap &item) const
{
    // An empty root path gives "/docs", and "/a" gives "/a/docs".
    const QString name = rootPath() + QLatin1Char('/') + item.value(QStringLiteral("resname")).toString();
    return RESTListingRequest::rowForItem(item, name, true);
}
