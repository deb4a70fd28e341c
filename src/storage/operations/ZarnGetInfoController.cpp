/*
 * Reads the properties of one backed-up item, either by running the utility against the server or
 * by querying a backup drive's database on another thread. Both routes pass through beginRun and
 * endRun, so they share one running state and a second request is refused while the first is open.
 * A server run comes back in zarnTaskFinished, which sorts out cancelled, broken and failed runs
 * before it parses the text into a map. A drive answer comes back in one of the two query methods,
 * and both hand it to endDriveRequest.
 */
#include "storage/operations/ZarnGetInfoController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/PropertiesDataHandler.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/ZarnGetInfoControllerDelegateProtocol.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

namespace {

using UtilityErrorPhrases::kUtilityError;

} // namespace

ZarnGetInfoController::ZarnGetInfoController(QObject *parent)
    : ZarnUtilityOperation(parent)
{
}

ZarnGetInfoController::~ZarnGetInfoController() = default;

void ZarnGetInfoController::setDelegate(ZarnGetInfoControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

// Reads the proxy argument from mProxyObject, so the proxy settings must be loaded before this is
// called, as getInfoForPath does.
QStringList ZarnGetInfoController::argumentsForPath(const QString &path) const
{
    User *user = User::sharedUser();
    // No separator is added before the path, so it must bring its own slash: user "Anna" with path
    // "/docs" gives "anna@", the server, then "::home/docs".
    const QString remote = user->UserName().toLower() + QLatin1Char('@') + user->ZarnServerIP() + QStringLiteral("::home")
        + path;
    const QString password = QStringLiteral("--password-file=") + user->EncodedPwd();
    const QString key = QStringLiteral("--pvt-key=") + user->EncodedPrivKey();
    QStringList arguments{QStringLiteral("--timeout=900"), QStringLiteral("--xml-output"), QStringLiteral("--encode"),
                          QStringLiteral("--properties"), mProxyObject.proxyArgument()};
    // The port stands after the password and key options in the first list but before them in the
    // second; the remote path closes both.
    if (HCUtility::isDedupServer())
        arguments << password << key << user->Port() << QStringLiteral("--device-id=") + mDeviceId;
    else
        arguments << user->Port() << password << key;
    arguments << remote;
    return arguments;
}

void ZarnGetInfoController::getInfoForPath(const QString &path)
{
    // A refused request is answered with its own path, and mPathForItemValue still names the item
    // of the run in progress.
    if (!beginRun([this, path] {
            if (ZarnGetInfoControllerDelegateProtocol *d = delegate())
                d->unableToFetchPropertiesforFileWithError(path, kAlreadyRunningMessage);
        }))
        return;
    setProxyObjectWithSettingsFile(proxySettingsFile());
    mPathForItemValue = path;
    launch(argumentsForPath(path), OVCommandExcecuter::FileInformation);
}

void ZarnGetInfoController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    // The path and the run's results are copied before endRun and the delegate calls, because a
    // delegate may start another request from its callback and replace them.
    const QString path = mPathForItemValue;
    const QString error = runner->errorStr();
    const UtilityRunEnd end = runEnd();
    endRun();
    ZarnGetInfoControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (end.isCancelled()) {
        d->getInfoDidCancel(this);
        return;
    }
    // Properties read before a crash or an error are not the item's.
    if (!end.isSound()) {
        d->unableToFetchPropertiesforFileWithError(path, end.cause());
        return;
    }
    // A run can end soundly and still report an error in words, so both texts are searched before
    // any line is parsed.
    if (HCUtility::isStringContainsKeyString(error, kUtilityError)
        || HCUtility::isStringContainsKeyString(runner->outStr(), kUtilityError)) {
        d->unableToFetchPropertiesforFileWithError(path, error);
        return;
    }
    const QVariantMap properties = parsePropertiesOutput(outputAndErrorLines(runner));
    // An answer without a single property tells nothing of the item: its
    // error text, or the answer itself, says why.
    if (properties.isEmpty()) {
        d->unableToFetchPropertiesforFileWithError(path, unreadAnswerCause(runner));
        return;
    }
    d->didFetchPropertiesForPath(properties, path);
}

// Lines that don't parse are skipped, and a property found on several lines keeps the value of the
// last one. The tests use isNull, so an empty but non-null value still counts as found and ends
// the chain for its line.
QVariantMap ZarnGetInfoController::parsePropertiesOutput(const QStringList &lines)
{
    QVariantMap properties;
    PropertiesDataHandler record;
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 10) != RIDUZAParser::Parsed)
            continue;
        // One line gives at most one property: the first one it holds.
        if (!record.createTime().isNull())
            properties[QStringLiteral("CreationTime")] = record.createTime();
        else if (!record.modificationTime().isNull())
            properties[QStringLiteral("ModificationTime")] = record.modificationTime();
        else if (!record.accessTime().isNull())
            properties[QStringLiteral("AccessTime")] = record.accessTime();
        else if (!record.fileSize().isNull())
            properties[QStringLiteral("FileSize")] = record.fileSize();
        else if (!record.filesCount().isNull())
            properties[QStringLiteral("FileCount")] = record.filesCount();
    }
    return properties;
}

void ZarnGetInfoController::getLocalInfoForPathIsFolder(const QString &path, const QVariant &isFolder)
{
    if (!beginRun([this] {
            if (ZarnGetInfoControllerDelegateProtocol *d = delegate())
                d->FolderSizeCalculationDidFailWithError(kAlreadyRunningMessage, this);
        }))
        return;
    QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalFolder);
    const bool dedup = HCUtility::isDedupServer();
    // Each device has its own subfolder here: with device id "dev1", the folder path gets "dev1/"
    // appended.
    if (dedup)
        folder = folder + mDeviceId + QLatin1Char('/');
    mPathForItemValue = path;
    const QVariantMap request{{QStringLiteral("pathForInfo"), path}, {QStringLiteral("isFolder"), isFolder}};
    DriveQueryThread::start(this, folder, User::sharedUser()->UserName(),
                            [request](LocalOVDatabaseWrapper &wrapper) { wrapper.getProperties(request); });
    // The root folder of a device on a deduplicating drive is shown by the
    // device's name.
    if (dedup && path.split(QLatin1Char('/')).size() == 2)
        mPathForItemValue = mLocalNickName;
}

void ZarnGetInfoController::queryFinishedWithOutput(const QVariant &output)
{
    QVariantMap result;
    QString error;
    // An answer that arrived can still be unusable; readDriveProperties then returns false and its
    // error text goes to the delegate.
    const bool succeeded = readDriveProperties(output, &result, &error);
    endDriveRequest(succeeded, result, error);
}

void ZarnGetInfoController::queryFailedWithError(const QString &error)
{
    endDriveRequest(false, QVariantMap(), error.isEmpty() ? kDriveFailureMessage : error);
}

void ZarnGetInfoController::endDriveRequest(bool succeeded, const QVariantMap &output, const QString &error)
{
    // An answer that comes when no request is open is dropped, so the delegate doesn't hear a
    // second ending.
    if (!isRunning())
        return;
    // The run is closed before the delegate is called, and even when there is none, so the
    // controller doesn't stay busy. A cancelled request reports the cancel even if the query
    // succeeded, and its output is discarded.
    const bool cancelled = endRun();
    ZarnGetInfoControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (cancelled)
        d->getInfoDidCancel(this);
    else if (succeeded)
        d->FolderSizeCalculationDidFinishSuccessfullyWithOutput(this, output);
    else
        d->FolderSizeCalculationDidFailWithError(error, this);
}
