/*
 * Asks the service for one folder of the sync account and keeps its sub-folders as rows.
 * startRequest reads the login and both hosts from the sync details file at every start, so a
 * changed file takes effect with the next listing. rowForItem returns an empty row for whatever is
 * to be left out. The filter members serve addToTree alone and affect neither the request nor its
 * rows.
 */
#include "storage/rest/SyncRESTListingController.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/net/ScriptURLConnection.h"
#include "platform/PropertyList.h"
#include "storage/rest/RESTListingRequest.h"
#include "storage/sqlcipher/StorageTrace.h"

namespace {
const QString kBrowsePath = QStringLiteral("/sc/zarn/browseFolder");
}

SyncRESTListingController::SyncRESTListingController(QObject *parent) : RESTListingControllerFor(parent) {}

SyncRESTListingController::~SyncRESTListingController() = default;

void SyncRESTListingController::setFilterToUrlType(const QString &path, const QString &type)
{
    pFilterFileDetails = {{QStringLiteral("FileName"), path}, {QStringLiteral("FileType"), type}};
}

// Without setFilter(true) no row passes; with the filter on but no filter item, every row does.
// For the item "/a" of type "D", the row "/b" of type "D" passes, while "/a/x" fails by its prefix
// and a file "/b" by its type.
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

ScriptURLConnection *SyncRESTListingController::startRequest()
{
    const QVariantMap details =
        platform::PropertyList::readDictionary(OVSupportFileManager::ovFileManager()->pathForApplicationFile(
            ApplicationFile::SyncDetailsFilePath));
    // The details file holds the password encrypted, so it is decrypted for the form.
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("uid"), details.value(QStringLiteral("OrvaneSync username")).toString().toLower()},
        {QStringLiteral("pwd"), TextExtensions::decryptedString(details.value(QStringLiteral("OrvaneSync password")).toString())}};
    const auto url = [](const QVariant &host) {
        return QUrl(QStringLiteral("https://%1%2").arg(host.toString(), kBrowsePath));
    };
    return RESTListingRequest::start(url(details.value(QStringLiteral("zarnwebserver"))),
                                     url(details.value(QStringLiteral("zarnwebsrvrip"))),
                                     RESTListingRequest::formBody(fields, rootPath()), this, this);
}

void SyncRESTListingController::traceProxyFailure() const
{
    StorageTrace::appInterface(QStringLiteral("Proxy Failure:sync rest listing failed"), true);
}

void SyncRESTListingController::traceConnectionFailure(const ConnectionError &error, ScriptURLConnection *) const
{
    StorageTrace::appInterface(QStringLiteral("Failed to fetch the details becoz of %1").arg(error.localizedDescription),
                               true);
}

// Folders only: the tree is of folders.
QVariantMap SyncRESTListingController::rowForItem(const QVariantMap &item) const
{
    // The root "/" already ends in a slash and gives "/docs", while "/a" needs one added to give
    // "/a/docs".
    const QString base = rootPath() == QLatin1String("/") ? rootPath() : rootPath() + QLatin1Char('/');
    const QVariantMap row =
        RESTListingRequest::rowForItem(item, base + item.value(QStringLiteral("resname")).toString(), false);
    // FileType is set after the name, version and size, so a folder lacking one of these is
    // dropped too; one without a date stays.
    return row.value(QStringLiteral("FileType")).toString() == QLatin1String("D") ? row : QVariantMap();
}
