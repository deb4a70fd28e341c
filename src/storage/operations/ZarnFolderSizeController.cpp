/*
 * Measures a folder in one of three ways: a server query through the utility, a query of a local
 * drive's database, or a walk over the Wi-Fi structure files. Each start claims the run with
 * beginRun, and the answers come together in finish, which releases the run and tells the delegate
 * of a cancel, a success or a failure. Path, device and snapshot settings must be in place before
 * the start, and the snapshot and remote flags are used up by the request they shape. A server run
 * that failed is still delivered as a success, with a negative code in place of the size.
 */
#include "storage/operations/ZarnFolderSizeController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/operations/FolderEnumerator.h"
#include "storage/utility/FolderSizeData.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/operations/ZarnFolderSizeControllerDelegateProtocol.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/MainThread.h"
#include "platform/PrivateTempDir.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {

// A code and the phrases that select it; one matching phrase is enough.
struct ErrorCode {
    const char *code;
    QStringList texts;
};

// First match wins.
const QList<ErrorCode> &errorCodes()
{
    // Built once, on first use. The order is the priority: an error text that holds both the
    // maintenance and the cancelled phrase gives "-2". The device removed phrase counts only with
    // its full stop.
    static const QList<ErrorCode> codes = {
        {"-2", {UtilityErrorPhrases::kAccountUnderMaintenance}},
        {"-3", {UtilityErrorPhrases::kAccountCancelled}},
        {"-4",
         {UtilityErrorPhrases::kDeviceInformationFailed, UtilityErrorPhrases::kInvalidDeviceId,
          UtilityErrorPhrases::kDeviceRemoved + QLatin1Char('.')}},
    };
    return codes;
}

} // namespace

const QString ZarnFolderSizeController::kNoDeviceMessage = QStringLiteral("no device id");

ZarnFolderSizeController::ZarnFolderSizeController(QObject *parent)
    : ZarnUtilityOperation(parent)
    , mFilePathValue(QLatin1String(""))
{
}

ZarnFolderSizeController::~ZarnFolderSizeController()
{
    // Covers a controller destroyed during a server query. After a finished run the path is
    // already empty.
    if (!mArgumentFile.isEmpty())
        QFile::remove(mArgumentFile);
}

void ZarnFolderSizeController::setDelegate(ZarnFolderSizeControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

void ZarnFolderSizeController::setFilePath(const QString &path)
{
    if (!path.isNull())
        mFilePathValue = path;
}

void ZarnFolderSizeController::startFolderSizeCalculation()
{
    // A refused start returns before it changes the proxy, the flags or the argument file, which
    // belong to the run under way. The lambda tells the delegate why.
    if (!beginRun([this] {
            if (ZarnFolderSizeControllerDelegateProtocol *d = delegate())
                d->FolderSizeCalculationDidFailWithError(kAlreadyRunningMessage, this);
        }))
        return;
    setProxyObjectWithSettingsFile(proxySettingsFile());
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("filepath"), mFilePathValue}};
    // Type 20 and the end date are used only for a snapshot on a dedup server. On other servers
    // the snapshot flag changes nothing, yet it is cleared below all the same.
    int operationType = 19;
    if (HCUtility::isDedupServer()) {
        const RemoteOperationView *view = remoteOperationViewOf(delegate());
        // The device comes from the delegate, not from mDeviceId; a delegate that is no
        // RemoteOperationView leaves it null.
        options.insert(QStringLiteral("deviceid"), view ? view->mRestoreDeviceId() : QString());
        if (mIsSnapShot) {
            operationType = 20;
            options.insert(QStringLiteral("enddate"), mEndDateForSnapShot);
        }
    }
    QStringList arguments =
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            operationType, false, options, !User::sharedUser()->isDefaultKey());
    // The flag serves one request: the next start measures the current backup unless it is set
    // again.
    mIsSnapShot = false;

    // Index 3 gives a name such as "Args_3-aB9xQz.txt", so two controllers with the same index
    // still get separate files.
    mArgumentFile =
        platform::PrivateTempDir::createUniqueFile(QStringLiteral("Args_%1-XXXXXX.txt").arg(mFolderSizeArgumentIndex));
    if (mArgumentFile.isEmpty()) {
        // The run has already begun, so it must be ended through finish. later() keeps the answer
        // out of the caller's own call.
        later([this] { finish(false, QVariantMap(), QStringLiteral("No private folder for the argument file")); });
        return;
    }
    // The runner writes the file (mode 0600) before the launch and removes
    // it at the end.
    arguments << mArgumentFile;
    launch(arguments, OVCommandExcecuter::General, true);
}

QString ZarnFolderSizeController::errorCodeFor(const QString &error, const QString &output)
{
    // A null code means no error, and serverResult relies on it to tell "no error" from "no size".
    if (error.isEmpty())
        return QString();
    for (const ErrorCode &code : errorCodes()) {
        for (const QString &text : code.texts) {
            if (HCUtility::isStringContainsKeyString(error, text))
                return QLatin1String(code.code);
        }
    }
    // This phrase is sought in the output, not in the error text, and only after the table has
    // found nothing. A listed phrase in the error therefore outranks it, and an error that matches
    // neither gives "-1".
    if (HCUtility::isStringContainsKeyString(output, UtilityErrorPhrases::kEncryptionVerificationFailed))
        return QStringLiteral("-5");
    return QStringLiteral("-1");
}

QVariantMap ZarnFolderSizeController::serverResult(const QString &output, const QString &errorCode)
{
    // The code is only the starting value. With code "-1" and a line carrying the size 2048, the
    // result is "2048"; without such a line it stays "-1".
    QString size = errorCode;
    QString count;
    FolderSizeData record;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Lines that do not parse are skipped. If several carry a size, the last one wins, and the
        // same holds for the count.
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 6) != RIDUZAParser::Parsed)
            continue;
        if (!record.folderSize().isNull())
            size = record.folderSize();
        if (!record.totalFilesCount().isNull())
            count = record.totalFilesCount();
    }
    QVariantMap result;
    // Without a size the result stays empty even if a count was read, and zarnTaskFinished takes
    // the empty result as a failure.
    if (size.isNull())
        return result;
    result.insert(QStringLiteral("fileSize"), size);
    if (!count.isNull())
        result.insert(QStringLiteral("FileCount"), count);
    return result;
}

void ZarnFolderSizeController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    if (!mArgumentFile.isEmpty())
        QFile::remove(mArgumentFile);
    // Cleared so that the destructor does not try to remove the file again and argumentFilePath()
    // is empty once the query is over.
    mArgumentFile.clear();
    if (isCancelled()) {
        // The values passed here do not reach the delegate, since finish reports a cancelled run
        // as cancelled whatever it is given.
        finish(false, QVariantMap(), QString());
        return;
    }
    const QString output = runner->outStr();
    const UtilityRunEnd end = runEnd();
    // A size read before a crash or an error is no folder's size: the run's
    // failure is told by its cause's code (the cause is never empty).
    if (!end.isSound()) {
        StorageTrace::appInterface(
            QStringLiteral("Folder size failed (%1): %2").arg(end.kindText(), end.cause()), true);
        // Told as a success that carries a code, so a receiver must check "fileSize" for a
        // negative value before using it as a size. A cause that matches no known phrase arrives
        // as "-1".
        finish(true, QVariantMap{{QStringLiteral("fileSize"), errorCodeFor(end.cause(), output)}}, QString());
        return;
    }
    // A sound run may still have error text. Its code shows only if the output held no size.
    const QVariantMap result = serverResult(output, errorCodeFor(runner->errorStr(), output));
    // No size and no error code: nothing was measured.
    if (result.isEmpty())
        finish(false, result, kNoOutputMessage);
    else
        finish(true, result, QString());
}

QString ZarnFolderSizeController::getNickName()
{
    const QVariantMap info = platform::PropertyList::readDictionary(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::DeviceInfoPath));
    const QVariant root = info.value(QStringLiteral("server_root"));
    // QVariant would turn a number into text; the type check lets only a real string through.
    return root.typeId() == QMetaType::QString ? root.toString() : QString();
}

void ZarnFolderSizeController::startLocalFolderSizeCalculation()
{
    if (!beginRun([this] {
            if (ZarnFolderSizeControllerDelegateProtocol *d = delegate())
                d->FolderSizeCalculationDidFailWithError(kAlreadyRunningMessage, this);
        }))
        return;
    // The flag picks the restore drive's database folder instead of the local one, and below it
    // also decides whose device id is used.
    const ApplicationFile::Number drive =
        mIsCalledFromRemote ? ApplicationFile::LDBLocalRestoreFolder : ApplicationFile::LDBLocalFolder;
    QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(drive);
    QString path = mFilePathValue;
    if (HCUtility::isDedupServer()) {
        QString device = mDeviceId;
        if (!mIsCalledFromRemote) {
            // For the local drive the id comes from the device information file and replaces one
            // set earlier, so deviceId() then returns the id that was used. A remote call keeps
            // the id set by the caller.
            device = getNickName();
            mDeviceId = device;
        }
        if (device.isEmpty()) {
            StorageTrace::appInterface(QStringLiteral("no device id"), true);
            later([this] { finish(false, QVariantMap(), kNoDeviceMessage); });
            return;
        }
        // No separator is added before the device, so the folder has to end with a slash already.
        // With the folder "/db/", the device "D01" and the path "docs", the query opens "/db/D01/"
        // and asks for "/D01/docs"; a path "/docs" gives the same. An empty path stays empty.
        folder = folder + device + QLatin1Char('/');
        if (!path.isEmpty())
            path = QLatin1Char('/') + device + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    }
    // The remote flag serves one query, like the snapshot flag above.
    mIsCalledFromRemote = false;
    const QVariantMap request{{QStringLiteral("pathForInfo"), path}, {QStringLiteral("isFolder"), false}};
    // The request is captured by value because the query may use it after this function has
    // returned.
    DriveQueryThread::start(this, folder, User::sharedUser()->UserName(),
                            [request](LocalOVDatabaseWrapper &wrapper) { wrapper.getProperties(request); });
}

// Takes the answers of both the drive database and the Wi-Fi count. readDriveProperties decides
// whether the output is a success and fills in the result or the error.
void ZarnFolderSizeController::queryFinishedWithOutput(const QVariant &output)
{
    QVariantMap result;
    QString error;
    const bool succeeded = readDriveProperties(output, &result, &error);
    finish(succeeded, result, error);
}

void ZarnFolderSizeController::queryFailedWithError(const QString &error)
{
    finish(false, QVariantMap(), error.isEmpty() ? kDriveFailureMessage : error);
}

void ZarnFolderSizeController::finish(bool succeeded, const QVariantMap &output, const QString &error)
{
    // Lets one answer through per run; a later one finds no run and is dropped.
    if (!isRunning())
        return;
    // The run is released before the delegate is called, so the delegate can start the next one
    // from its callback. A cancel outranks a result that arrived in the meantime.
    const bool cancelled = endRun();
    ZarnFolderSizeControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (cancelled)
        d->FolderSizeCalculationDidCancel(this);
    else if (succeeded)
        d->FolderSizeCalculationDidFinishSuccessfullyWithOutput(this, output);
    else
        d->FolderSizeCalculationDidFailWithError(error, this);
}

// Lives until its walk ends; the controller may go first.
class ZarnFolderSizeController::WifiCount : public folderEnumeratorDelegateProtocol {
public:
    explicit WifiCount(ZarnFolderSizeController *controller) : mController(controller)
    {
        mEnumerator.setDelegate(this);
        mEnumerator.shouldEnumerateFolder(true);
    }

    void start(const QStringList &folders) { mEnumerator.startFolderSizeCalculation(folders); }

    void didFoundFile(const QString &path) override
    {
        const QVariant size = platform::PropertyList::readDictionary(path).value(QStringLiteral("Filesize"));
        // A file without a readable "Filesize" adds 0 bytes but still counts as a file.
        mTotalBytes += size.toULongLong();
        ++mTotalFiles;
    }

    void didEndCalculation() override
    {
        // The totals take the form that queryFinishedWithOutput expects, so this count ends on the
        // same path as a database query.
        const QVariantMap result{{QStringLiteral("fileSize"), QString::number(mTotalBytes)},
                                 {QStringLiteral("FileCount"), QString::number(mTotalFiles)},
                                 {QStringLiteral("Status"), QStringLiteral("Success")}};
        QPointer<ZarnFolderSizeController> controller = mController;
        WifiCount *self = this;
        // Moves from the walking thread to the main thread, where the controller can be tested and
        // called. The counter deletes itself there even if the controller is gone, so nothing may
        // use it afterwards.
        platform::MainThread::run([controller, result, self] {
            if (controller)
                controller->queryFinishedWithOutput(result);
            delete self;
        });
    }

private:
    // Becomes null when the controller is destroyed, which is how a late answer is dropped.
    QPointer<ZarnFolderSizeController> mController;
    FolderEnumerator mEnumerator;
    quint64 mTotalBytes = 0;
    qint64 mTotalFiles = 0;
};

QStringList ZarnFolderSizeController::wifiStructureFolders(const QString &pathForInfo, const QString &userName)
{
    const QString drive = OVSupportFileManager::ovFileManager()->destinationDrive();
    if (!pathForInfo.isEmpty()) {
        // "/D01/docs//a/" splits into "D01", "docs", "", "a" and "". The device is taken before
        // the empty parts are removed, so that in "//docs" the name "docs" is not mistaken for the
        // device.
        QStringList parts = pathForInfo.mid(1).split(QLatin1Char('/'));
        const QString device = parts.takeFirst();
        parts.removeAll(QString());
        if (!TextFormat::isPlainPathComponent(device))
            return {};
        for (const QString &part : std::as_const(parts)) {
            // One refused part empties the whole answer; the path is not shortened to its good
            // parts, which would count a different folder.
            if (!TextFormat::isPlainPathComponent(part))
                return {};
        }
        QString folder = TextFormat::fill(HCLocalizedString(QStringLiteral("TempStructureFolder")), {drive, userName, device});
        if (!parts.isEmpty())
            folder = QDir(folder).filePath(parts.join(QLatin1Char('/')));
        return {folder};
    }
    // With the drive "/D", the application name "App" and the user "u1", the root is
    // "/D/AppLocal/WIFI/u1".
    const QString root = QStringLiteral("%1/%2Local/WIFI/%3")
                             .arg(drive, HCLocalizedString(QStringLiteral("ApplicationName")), userName);
    QStringList folders;
    // Symbolic links are left out, so a linked entry is not counted as a device. A missing root
    // gives an empty list.
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        // An entry "D01" adds the folder root + "/D01/6D8E774E749/"; the "LDBNEW" entry is passed
        // over.
        if (entry != QLatin1String("LDBNEW"))
            folders << root + QStringLiteral("/%1/6D8E774E749/").arg(entry);
    }
    return folders;
}

void ZarnFolderSizeController::calculateFolderSize(const QVariantMap &info)
{
    if (!beginRun([this] {
            if (ZarnFolderSizeControllerDelegateProtocol *d = delegate())
                d->FolderSizeCalculationDidFailWithError(kAlreadyRunningMessage, this);
        }))
        return;
    const QString path = info.value(QStringLiteral("pathForInfo")).toString();
    const QStringList folders = wifiStructureFolders(path, info.value(QStringLiteral("UserName")).toString());
    // An empty list means a refused path only if a path was given. For an empty path it means that
    // no devices were found, and the count goes ahead with nothing to walk.
    if (folders.isEmpty() && !path.isEmpty()) {
        later([this] { finish(false, QVariantMap(), QStringLiteral("The folder is not on the Wi-Fi drive")); });
        return;
    }
    (new WifiCount(this))->start(folders);
}
