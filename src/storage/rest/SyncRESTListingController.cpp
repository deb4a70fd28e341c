#include "storage/rest/SyncRESTListingController.h"

#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/HalcoveEventsXMLParser.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/core/TextExtensions.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "storage/rest/RESTListingRequest.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/rest/ZarnRESTListingController.h"

namespace {
const QString kBrowsePath = QStringLiteral("/sc/zarn/browseFolder");
}

SyncRESTListingController::SyncRESTListingController(QObject *parent) : QObject(parent) {}

SyncRESTListingController::~SyncRESTListingController() = default;

void SyncRESTListingController::setFilterToUrlType(const QString &path, const QString &type)
{
    pFilterFileDetails = {{QStringLiteral("FileName"), path}, {QStringLiteral("FileType"), type}};
}

bool SyncRESTListingController::addToTree(const QVariantMap &row) const
{
    if (!_filter)
        return false;
    if (pFilterFileDetails.isEmpty())
        return true;
    const QString prefix = pFilterFileDetails.value(QStringLiteral("FileName")).toString();
    if (row.value(QStringLiteral("FileName")).toString().startsWith(prefix))
        return false;
    for (auto it = pFilterFileDetails.cbegin(); it != pFilterFileDetails.cend(); ++it) {
        if (it.key() != QLatin1String("FileName") && row.value(it.key()) != it.value())
            return false;
    }
    return true;
}

void SyncRESTListingController::startListing()
{
    mRun.begin();
    mReplyErrorText.clear();
    if (SyncRESTListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
    if (!DomainResponseHandler::isValidResponse()) {
        StorageTrace::appInterface(QStringLiteral("Proxy Failure:sync rest listing failed"), true);
        QPointer<SyncRESTListingController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->end(ZarnRESTListingController::kProxyRefusedError);
        });
        return;
    }
    const QVariantMap details =
        platform::PropertyList::readDictionary(OVSupportFileManager::ovFileManager()->pathForApplicationFile(38));
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("uid"), details.value(QStringLiteral("OrvaneSync username")).toString().toLower()},
        {QStringLiteral("pwd"), TextExtensions::decryptedString(details.value(QStringLiteral("OrvaneSync password")).toString())}};
    const auto url = [](const QVariant &host) {
        return QUrl(QStringLiteral("https://%1%2").arg(host.toString(), kBrowsePath));
    };
    mRun.setConnection(RESTListingRequest::start(url(details.value(QStringLiteral("zarnwebserver"))),
                                                 url(details.value(QStringLiteral("zarnwebsrvrip"))),
                                                 RESTListingRequest::formBody(fields, mRootPath), this, this));
}

void SyncRESTListingController::cancelListing()
{
    if (!mRun.isRunning() || !mRun.end())
        return;
    if (SyncRESTListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidCancel(this);
}

void SyncRESTListingController::end(const QString &error)
{
    receivedDataObj.clear();
    if (!mRun.end())
        return;
    SyncRESTListingControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (error.isNull())
        d->fileListingDidFinishSuccessfully(this);
    else
        d->fileListingDidFailWithError(error, this);
}

void SyncRESTListingController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *)
{
    receivedDataObj = data;
    mParseError.clear();
    HalcoveEventsXMLParser parser;
    parser.setDelegate(this);
    parser.parseXMLFile(receivedDataObj);
    if (!mParseError.isNull())
        end(mParseError);
    else if (!mReplyErrorText.isNull())
        end(mReplyErrorText);
    else
        end(QString());
}

void SyncRESTListingController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                                    ScriptURLConnection *)
{
    StorageTrace::appInterface(QStringLiteral("Failed to fetch the details becoz of %1").arg(error.localizedDescription),
                               true);
    end(error.localizedDescription.isEmpty() ? QStringLiteral("Unable to connect to server.")
                                             : error.localizedDescription);
}

void SyncRESTListingController::parsedData(const QVariantMap &data)
{
    // An error reply is a failure, not an empty folder.
    if (data.value(QStringLiteral("message")).toString() == QLatin1String("ERROR")) {
        const QString desc = data.value(QStringLiteral("desc")).toString();
        mReplyErrorText = desc.isEmpty() ? QStringLiteral("ERROR") : desc;
    }
}

void SyncRESTListingController::parseErrorForData(const QString &errorDescription, const QByteArray &)
{
    mParseError = errorDescription.isEmpty() ? QStringLiteral("The reply could not be read") : errorDescription;
}

void SyncRESTListingController::parsedListingOutput(const QVariantList &entries)
{
    const QString base = mRootPath == QLatin1String("/") ? mRootPath : mRootPath + QLatin1Char('/');
    for (const QVariant &entry : entries) {
        const QVariantMap item = entry.toMap();
        const QVariantMap row =
            RESTListingRequest::rowForItem(item, base + item.value(QStringLiteral("resname")).toString(), false);
        if (row.value(QStringLiteral("FileType")).toString() == QLatin1String("D"))
            mFileList.append(row);
    }
}
