#include "storage/rest/ZarnRESTListingController.h"

#include "foundation/net/DomainResponseHandler.h"
#include "foundation/log/HCLogger.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/net/HalcoveEventsXMLParser.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/config/User.h"
#include "platform/MainThread.h"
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
const QString ZarnRESTListingController::kProxyRefusedError =
    QStringLiteral("Unable to connect to the server. Check your proxy settings.");

ZarnRESTListingController::ZarnRESTListingController(QObject *parent) : QObject(parent) {}

ZarnRESTListingController::~ZarnRESTListingController() = default;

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

void ZarnRESTListingController::startListing()
{
    mRun.begin();
    mAccountCancelledError = false;
    mReplyIsError = false;
    mReplyErrorText.clear();
    if (ZarnRESTListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
    if (!DomainResponseHandler::isValidResponse()) {
        HCLogger::logDaemonTrace(QStringLiteral("Proxy Failure:Zarn listing failed"));
        QPointer<ZarnRESTListingController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->end(kProxyRefusedError);
        });
        return;
    }
    User *user = User::sharedUser();
    QList<QPair<QString, QString>> fields = {{QStringLiteral("uid"), user->UserName().toLower()},
                                             {QStringLiteral("pwd"), user->Password()}};
    QString path = kBrowsePath;
    QString host = mainHost();
    if (mIsDedup) {
        fields << qMakePair(QStringLiteral("pvtkey"), user->PrivateKey());
        if (mIsSnapshot) {
            path = kSnapshotPath;
            fields << qMakePair(QStringLiteral("start_date"), QStringLiteral("0"))
                   << qMakePair(QStringLiteral("end_date"), mSnapshotEndDate);
        }
        fields << qMakePair(QStringLiteral("device_id"), mDeviceId);
        host = user->WebServerAddress();
    }
    connectionSetupforURLWithPostParameterAndRetryRequest(serviceUrl(host, path),
                                                          RESTListingRequest::formBody(fields, mRootPath),
                                                          serviceUrl(user->WebServerIP(), path));
}

void ZarnRESTListingController::connectionSetupforURLWithPostParameterAndRetryRequest(const QUrl &url,
                                                                                       const QByteArray &body,
                                                                                       const QUrl &retryUrl)
{
    mRun.setConnection(RESTListingRequest::start(url, retryUrl, body, this, this));
}

void ZarnRESTListingController::cancelListing()
{
    if (!mRun.isRunning() || !mRun.end())
        return;
    if (ZarnRESTListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidCancel(this);
}

void ZarnRESTListingController::end(const QString &error)
{
    receivedDataObj.clear();
    if (!mRun.end())
        return;
    ZarnRESTListingControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (error.isNull())
        d->fileListingDidFinishSuccessfully(this);
    else
        d->fileListingDidFailWithError(error, this);
}

void ZarnRESTListingController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *)
{
    receivedDataObj = data;
    mParseError.clear();
    HalcoveEventsXMLParser parser;
    parser.setDelegate(this);
    parser.parseXMLFile(receivedDataObj);
    if (!mParseError.isNull())
        end(mParseError);
    else if (mAccountCancelledError)
        end(kCancelledAccountError);
    else if (mReplyIsError)
        end(mReplyErrorText);
    else
        end(QString());
}

void ZarnRESTListingController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                                    ScriptURLConnection *connection)
{
    HCLogger::logDaemonTrace(QStringLiteral("Connection : %1 , error %2 ")
                                 .arg(QString::number(quintptr(connection), 16), error.localizedDescription));
    end(error.localizedDescription.isEmpty() ? QStringLiteral("Unable to connect to server.")
                                             : error.localizedDescription);
}

void ZarnRESTListingController::parsedData(const QVariantMap &data)
{
    if (data.value(QStringLiteral("message")).toString() != QLatin1String("ERROR"))
        return;
    const QString desc = data.value(QStringLiteral("desc")).toString();
    if (HCUtility::isStringContainsKeyString(desc, kCancelledAccountError))
        mAccountCancelledError = true;
    // A reply that says ERROR is a failure, whatever items it holds.
    mReplyIsError = true;
    mReplyErrorText = desc.isEmpty() ? QStringLiteral("ERROR") : desc;
}

void ZarnRESTListingController::parseErrorForData(const QString &errorDescription, const QByteArray &)
{
    mParseError = errorDescription.isEmpty() ? QStringLiteral("The reply could not be read") : errorDescription;
}

void ZarnRESTListingController::parsedListingOutput(const QVariantList &entries)
{
    for (const QVariant &entry : entries) {
        const QVariantMap item = entry.toMap();
        const QString name = mRootPath + QLatin1Char('/') + item.value(QStringLiteral("resname")).toString();
        const QVariantMap row = RESTListingRequest::rowForItem(item, name, true);
        if (!row.isEmpty())
            mFileList.append(row);
    }
}
