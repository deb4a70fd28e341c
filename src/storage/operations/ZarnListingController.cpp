#include "storage/operations/ZarnListingController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/RemoteOperationView.h"
#include "foundation/net/ProxyController.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/utility/ZarnFileListHandler.h"

namespace {

enum ListingType { DeviceListing = 7, TrashListing = 8, SnapshotListing = 9, BackupListing = 10 };

// Keys in row order; a row ends at the first value the line did not carry.
QVariantMap listingRow(const QString &root, const ZarnFileListHandler &record)
{
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("FileName"), QStringLiteral("%1/%2").arg(root, record.fname())},
        {QStringLiteral("VersionInfo"), record.file_ver()},
        {QStringLiteral("FileSize"), record.size()},
        {QStringLiteral("FileType"), record.restype()},
        {QStringLiteral("FileModificationDate"), record.mod_time()},
        {QStringLiteral("ThumbnailStatus"), record.thumb()},
    };
    QVariantMap row;
    for (const auto &value : values) {
        if (value.second.isNull())
            break;
        row.insert(value.first, value.second);
    }
    return row;
}

} // namespace

const QString ZarnListingController::kNoDeviceError = QStringLiteral("Invalid device id");

ZarnListingController::ZarnListingController(QObject *parent) : ZarnUtilityOperation(parent) {}

ZarnListingController::~ZarnListingController() = default;

void ZarnListingController::startListing(bool isLocal, Scope scope)
{
    if (!beginRun([this] { endWithFailure(kAlreadyRunningMessage); }))
        return;
    if (isLocal)
        startDriveListing();
    else
        startUtilityListing(scope);
}

bool ZarnListingController::chooseUtilityRequest(Scope scope, int *type, QVariantMap *options) const
{
    const QString proxy = mProxyObject.proxyArgument();
    if (mSnapShotClicked) {
        *type = SnapshotListing;
        *options = {{QStringLiteral("enddate"), HCUtility::convertDateFormatToUnix(mEndDateOfSnapShot)},
                    {QStringLiteral("proxyargument"), proxy},
                    {QStringLiteral("deviceid"), mDeviceId},
                    {QStringLiteral("filepath"), mRootPath}};
        return true;
    }
    *type = BackupListing;
    *options = {{QStringLiteral("proxyargument"), proxy}, {QStringLiteral("filepath"), mRootPath}};
    if (HCUtility::isDedupServer() && scope == Scope::Device) {
        if (mDeviceId.isEmpty())
            return false;
        *type = DeviceListing;
        options->insert(QStringLiteral("deviceid"), mDeviceId);
    } else if (HCUtility::isDedupServer() && scope == Scope::Trash) {
        *type = TrashListing;
        options->insert(QStringLiteral("deviceid"), mDeviceId);
    } else if (!HCUtility::isDedupServer() && User::sharedUser()->isNewDBZarnUser() && scope == Scope::Trash) {
        *type = TrashListing;
    }
    return true;
}

void ZarnListingController::startUtilityListing(Scope scope)
{
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    int type = 0;
    QVariantMap options;
    const bool haveList = chooseUtilityRequest(scope, &type, &options);
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
    if (!haveList) {
        StorageTrace::appInterface(
            QStringLiteral("====bypass , no device id================== ======================"), true);
        // Without a device there is nothing to list; say so instead of
        // leaving the view waiting.
        later([this] { endWithFailure(kNoDeviceError); });
        return;
    }
    launch(OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
               type, false, options, true),
           OVCommandExcecuter::FolderListing);
}

QString ZarnListingController::driveQueryPath(const QString &rootPath, const QString &restoreDeviceId,
                                              bool isDedup)
{
    if (!isDedup || rootPath.isEmpty())
        return rootPath;
    const int slash = rootPath.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? rootPath : rootPath.left(slash);
    const QString rest = slash < 0 ? QString() : rootPath.mid(slash);
    if (first == restoreDeviceId)
        return rest.isEmpty() ? restoreDeviceId : restoreDeviceId + rest;
    return restoreDeviceId + QLatin1Char('/') + rootPath;
}

void ZarnListingController::startDriveListing()
{
    QString userName = User::sharedUser()->UserName();
    if (userName.isNull())
        userName = OVSupportFileManager::ovFileManager()->orvaneUserName();
    const bool isDedup = HCUtility::isDedupServer();
    QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
    if (isDedup)
        folder = QStringLiteral("%1%2/").arg(folder, mDeviceId);
    const RemoteOperationView *view = remoteOperationViewOf(delegate());
    const QString query = driveQueryPath(mRootPath, view ? view->mRestoreDeviceId() : QString(), isDedup);
    const QVariantMap request{{QStringLiteral("RootPath"), query},
                              {QStringLiteral("LDBFolderPath"), folder},
                              {QStringLiteral("UserName"), userName}};
    DriveQueryThread::start(this, folder, userName,
                            [request](LocalOVDatabaseWrapper &db) { db.fetchChildrenForPath(request); });
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
}

// Only a utility run can be stopped; a drive listing runs to its end.
void ZarnListingController::cancelListing()
{
    if (runner()->isRunning())
        cancel();
}

void ZarnListingController::endWithFailure(const QString &error)
{
    if (!takeEnding())
        return;
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFailWithError(error, this);
}

void ZarnListingController::endSuccessfully()
{
    if (!takeEnding())
        return;
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFinishSuccessfully(this);
}

void ZarnListingController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    if (isCancelled()) {
        if (!takeEnding())
            return;
        if (ZarnListingControllerDelegateProtocol *d = delegate())
            d->fileListingDidCancel(this);
        return;
    }
    const QString errorText = runner->errorStr();
    if (HCUtility::isStringContainsKeyString(errorText.toLower(), QStringLiteral("error"))) {
        endWithFailure(errorText);
        return;
    }
    parseListingOutput(QStringLiteral("%1\n%2").arg(runner->outStr(), errorText).split(QLatin1Char('\n')));
}

void ZarnListingController::parseListingOutput(const QStringList &lines)
{
    int contentLines = 0;
    int parsedLines = 0;
    ZarnFileListHandler record;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        ++contentLines;
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 10) != RIDUZAParser::Parsed)
            continue;
        ++parsedLines;
        if (!record.fname().isNull())
            mFileList.append(listingRow(mRootPath, record));
    }
    const QString joined = lines.join(QLatin1Char(' '));
    if (HCUtility::isStringContainsKeyString(joined, UtilityErrorPhrases::kInvalidDeviceId)
        || HCUtility::isStringContainsKeyString(joined, UtilityErrorPhrases::kEncryptionVerificationFailed)) {
        endWithFailure(joined);
        return;
    }
    // Output of which not one line could be read is a failure (a network
    // or utility message), not an empty folder.
    if (contentLines > 0 && parsedLines == 0) {
        endWithFailure(joined.trimmed());
        return;
    }
    endSuccessfully();
}

void ZarnListingController::queryDidRecieveData(const QVariantList &rows)
{
    mFileList = rows;
    endSuccessfully();
}

void ZarnListingController::queryFinishedWithOutput(const QVariant &output)
{
    mFileList = output.toList();
    mListingInProgress = false;
    endSuccessfully();
}

void ZarnListingController::queryFailedWithError(const QString &error)
{
    StorageTrace::appInterface(QStringLiteral("queryFailedWithError %1").arg(error), true);
    mListingInProgress = false;
    if (!takeEnding())
        return;
    if (ZarnListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFailWithError(this);
}
