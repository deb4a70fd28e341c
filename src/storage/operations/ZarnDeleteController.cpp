#include "storage/operations/ZarnDeleteController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "platform/AtomicFile.h"
#include "platform/FileModes.h"
#include "platform/MainThread.h"
#include "platform/PrivateTempDir.h"
#include "platform/PropertyList.h"
#include "storage/utility/DeleteHandlerData.h"
#include "storage/operations/FolderEnumerator.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/OutputChunkFiles.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/operations/ZarnSearchController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <sys/stat.h>

namespace {

enum DeleteType { ServerDelete = 21, TrashDelete = 22 };

const QStringList kThumbnailSuffixes = {QStringLiteral("_THINT"), QStringLiteral("_THSML"), QStringLiteral("_THTIN"),
                                        QStringLiteral("_THVID")};

bool contains(const QString &text, const QString &key)
{
    return HCUtility::isStringContainsKeyString(text, key);
}

bool isThumbnail(const QString &name)
{
    for (const QString &suffix : kThumbnailSuffixes) {
        if (name.endsWith(suffix))
            return true;
    }
    return false;
}

// The text between the first "[" and the last "]"; null without them.
QString bracketedItem(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close <= open)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

void trace(const QString &text)
{
    StorageTrace::appInterface(text, true);
}

bool writeList(const QString &path, const QStringList &items)
{
    return platform::AtomicFile::write(path, items.join(QLatin1Char('\n')).toUtf8());
}

const QString kConnectError =
    QStringLiteral("Unable to continue the delete operation. Reason : Unable to connect to server.");

} // namespace

ZarnDeleteController::ZarnDeleteController(QObject *parent)
    : QObject(parent), mCommandExe(new OVCommandExcecuter(this)), timeTaken(QDateTime::currentDateTime())
{
}

ZarnDeleteController::~ZarnDeleteController()
{
    stopBatchWriter();
    stopWalker();
    discardLookups();
    mCommandExe->setDelegate(nullptr);
    mCommandExe->stopProcess();
}

void ZarnDeleteController::setProxyObjectWithSettingsFile(const QString &path)
{
    mProxyObject = ProxyController::initWithProxyDetailsFilePath(path);
}

QString ZarnDeleteController::outputFolder() const
{
    return mRunFolder ? mRunFolder->filePath(QStringLiteral("output")) : QString();
}

bool ZarnDeleteController::createRunFolder()
{
    removeRunFolder();
    const QString base = platform::PrivateTempDir::path();
    if (base.isEmpty())
        return false;
    mRunFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/delete-XXXXXX"));
    return mRunFolder->isValid();
}

void ZarnDeleteController::removeRunFolder()
{
    mRunFolder.reset();
}

QString ZarnDeleteController::batchFilePath(int number) const
{
    return mBatchFolder.isEmpty() ? QString() : QStringLiteral("%1/file_%2.txt").arg(mBatchFolder).arg(number);
}

// The daemon reads a cleanup's batch files after it hears of them, so they
// live where it can read them and stay when the cleanup ends; the previous
// cleanup's files go here, when the next one starts.
bool ZarnDeleteController::prepareBatchFolder()
{
    mBatchFolder.clear();
    const QString userFolder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(57);
    if (userFolder.isEmpty())
        return false;
    const QString operation = userFolder + QStringLiteral("/Operation");
    const QString folder = operation + QStringLiteral("/ArchiveCleanup");
    if (!QDir().mkpath(operation)) {
        trace(QStringLiteral("Error:%1 during creating directory for archive cleanup at path: %2")
                  .arg(QStringLiteral("mkdir failed"), operation));
        return false;
    }
    if (!platform::FileModes::apply(operation, platform::FileAccess::Shared))
        trace(QStringLiteral("Unable to set the mode of %1").arg(operation));
    const QFileInfo old(folder);
    // A link in its place is removed, never followed.
    if (old.isSymLink() ? !QFile::remove(folder) : (old.exists() && !QDir(folder).removeRecursively()))
        trace(QStringLiteral("Unable to remove the previous archive cleanup files at path: %1").arg(folder));
    if (!QDir().mkpath(folder) || QFileInfo(folder).isSymLink()) {
        trace(QStringLiteral("Error:%1 during creating directory for archive cleanup at path: %2")
                  .arg(QStringLiteral("mkdir failed"), folder));
        return false;
    }
    platform::FileModes::apply(folder, platform::FileAccess::Shared);
    mBatchFolder = folder;
    return true;
}

QStringList ZarnDeleteController::batchFilePaths() const
{
    QStringList paths;
    for (int i = 0; i < mBatchesWritten.load(); ++i)
        paths << batchFilePath(i);
    return paths;
}

// One pass: items that would change the shape of the list file are refused
// one by one, repeated items are sent once.
QStringList ZarnDeleteController::acceptedItems(const QStringList &items)
{
    QStringList accepted;
    QSet<QString> seen;
    accepted.reserve(items.size());
    for (const QString &item : items) {
        if (item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\r')) || item.contains(QChar(0))) {
            if (ZarnDeleteControllerDelegateProtocol *d = delegate())
                d->deleteDidReceiveErrors(item);
            continue;
        }
        if (seen.contains(item))
            continue;
        seen.insert(item);
        accepted << item;
    }
    return accepted;
}

void ZarnDeleteController::startDelete(const QStringList &items)
{
    trace(QStringLiteral("Start Delete Operation for count"));
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    stopBatchWriter();
    isDeletionSuccesful = true;
    mDeletionCancel = false;
    isOperationTerminated = false;
    isCLURunning = false;
    currentFileIndexForDelete = 0;
    mBatchesWritten = 0;
    isFileListCreationComplete = false;
    mBatchWriteFailed = false;
    mDriveMode = DriveMode::None;
    mDeleteItems = items;
    _isRunning = true;
    mEnded = false;

    const bool cleanup = remoteOperationRoleOf(delegate()) == RemoteOperationView::Role::BackupView;
    QStringList list = items;
    if (cleanup) {
        // The thumbnails chosen by the cleanup go with its list, once.
        const QString thumbnails = TextFormat::standardizedPath(TextFormat::fill(
            HCLocalizedString(QStringLiteral("ArchiveCleanupTotalThumbnailList")), {User::sharedUser()->UserName()}));
        QStringList lines;
        QFile file(thumbnails);
        if (file.open(QIODevice::ReadOnly)) {
            lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
        }
        trace(QStringLiteral("Thumbnail files count: %1").arg(lines.size()));
        list << lines;
    }
    trace(QStringLiteral("Deleted files added: %1").arg(list.size()));
    list = acceptedItems(list);

    if (!createRunFolder() || (cleanup && !prepareBatchFolder())) {
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        });
        return;
    }
    if (cleanup) {
        mIsArchiveCleanup = true;
        deleteStartForArchiveCleanup(list);
        trace(QStringLiteral("startDelete for Archive cleanup"));
        return;
    }
    mIsArchiveCleanup = false;
    const QString listPath = mRunFolder->filePath(QStringLiteral("DeleteFiles.txt"));
    if (!writeList(listPath, list)) {
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        });
        return;
    }
    fireDeleteProcessForEngine(listPath);
}

void ZarnDeleteController::deleteStartForArchiveCleanup(const QStringList &list)
{
    mBatchWriter = QThread::create([this, list] { writeBatches(list); });
    mBatchWriter->start();
}

// Runs on the writer thread: batches of 4999 while more than 5000 remain,
// then the rest; each file is whole before the count that names it rises.
void ZarnDeleteController::writeBatches(QStringList list)
{
    trace(QStringLiteral("Start creating file list for deletion"));
    int number = 0;
    qsizetype from = 0;
    auto publish = [this](int written) {
        mBatchesWritten = written;
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->onBatchWritten();
        });
    };
    while (list.size() - from > kSingleBatchLimit && !mStopBatchWriter) {
        const QString path = batchFilePath(number);
        if (!writeList(path, list.mid(from, kBatchSize))) {
            trace(QStringLiteral("Error:%1 during creating delete file list for Archive cleanup at path: %2")
                      .arg(QStringLiteral("write failed"), path));
            mBatchWriteFailed = true;
            publish(number);
            return;
        }
        from += kBatchSize;
        publish(++number);
        QThread::msleep(100);
    }
    if (mStopBatchWriter)
        return;
    if (!writeList(batchFilePath(number), list.mid(from))) {
        mBatchWriteFailed = true;
        publish(number);
        return;
    }
    isFileListCreationComplete = true;
    publish(number + 1);
    trace(QStringLiteral("File list completed: %1").arg(number + 1));
}

void ZarnDeleteController::stopBatchWriter()
{
    if (!mBatchWriter)
        return;
    mStopBatchWriter = true;
    mBatchWriter->wait();
    delete mBatchWriter;
    mBatchWriter = nullptr;
    mStopBatchWriter = false;
}

// Main thread: starts the next batch when no run is under way. A run that
// ended before its next batch was written waits here, without blocking.
void ZarnDeleteController::onBatchWritten()
{
    if (mEnded || isCLURunning || !mIsArchiveCleanup)
        return;
    if (mBatchWriteFailed) {
        endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        return;
    }
    if (currentFileIndexForDelete < mBatchesWritten.load()) {
        trace(QStringLiteral("Run delete CLU command"));
        fireDeleteProcessForEngine(batchFilePath(currentFileIndexForDelete++));
    } else if (isFileListCreationComplete && currentFileIndexForDelete > 0) {
        endSuccessfully();
    }
}

void ZarnDeleteController::fireDeleteProcessForEngine(const QString &listPath)
{
    isDeletionSuccesful = true;
    timeTaken = QDateTime::currentDateTime();
    mCurrentListPath = listPath;
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("filesfrom"), listPath}};
    RemoteOperationView *view = remoteOperationViewOf(delegate());
    const bool cleanup = remoteOperationRoleOf(delegate()) == RemoteOperationView::Role::BackupView;
    if (HCUtility::isDedupServer() && view)
        options.insert(QStringLiteral("deviceid"), view->mRestoreDeviceId());
    int type = TrashDelete;
    if (!mDeleteFromTrash) {
        type = ServerDelete;
        options.insert(QStringLiteral("poratbleDest"), mDestinationPath);
        const QString deviceFile = OVSupportFileManager::ovFileManager()->pathForApplicationFile(122);
        if (cleanup && QFileInfo::exists(deviceFile))
            options.insert(QStringLiteral("deviceid"),
                           platform::PropertyList::readDictionary(deviceFile).value(QStringLiteral("device_id")));
    }
    const QStringList arguments =
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            type, false, options, true);
    mCommandExe->setCommandString(mHalcoveExecutorPath);
    mCommandExe->setCommandArguments(arguments);
    mCommandExe->setDelegate(this);
    isCLURunning = true;
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidStart(this);
    invalidateDeleteTimer();
    deleteIntervalTimer = new QTimer(this);
    deleteIntervalTimer->setInterval(mWatchdogIntervalMs);
    connect(deleteIntervalTimer, &QTimer::timeout, this, &ZarnDeleteController::terminateDeleteOperationForPath);
    deleteIntervalTimer->start();
    isOperationTerminated = false;
    trace(QStringLiteral("Start delete process for file path %1").arg(listPath));
    mCommandExe->performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::Delete, outputFolder());
}

void ZarnDeleteController::invalidateDeleteTimer()
{
    if (deleteIntervalTimer) {
        deleteIntervalTimer->stop();
        deleteIntervalTimer->deleteLater();
        deleteIntervalTimer = nullptr;
    }
}

// A run that has not ended within the limit is stopped and reported as
// failed, whether the utility still runs or not.
void ZarnDeleteController::terminateDeleteOperationForPath()
{
    if (mEnded || !isCLURunning)
        return;
    isOperationTerminated = true;
    trace(QStringLiteral("Terminating delete because no response has been recieved from server for file path %1")
              .arg(mCurrentListPath));
    invalidateDeleteTimer();
    mCommandExe->stopProcess();
    endWithFailure(HCLocalizedString(QStringLiteral("Unable to continue the delete operation.Try later")));
}

void ZarnDeleteController::cancelDelete()
{
    mDeletionCancel = true;
    if (mCommandExe->isRunning()) {
        mCommandExe->stopProcess();
        return;
    }
    // Between two batches nothing runs: the cancel ends the delete now.
    if (!mEnded) {
        finishDelete();
        if (ZarnDeleteControllerDelegateProtocol *d = delegate())
            d->deleteDidCancel(this);
    }
}

void ZarnDeleteController::setCancel(bool)
{
    if (mCommandExe->isRunning())
        mCommandExe->stopProcess();
}

QString ZarnDeleteController::failureTextForError(const QString &e, const QString &o, bool *countsAsDone)
{
    *countsAsDone = false;
    const auto timeout = [](const QString &text) {
        return HCUtility::isStringContainsKeyStringCaseInsesitive(text, QStringLiteral("io timeout after"))
            || HCUtility::isStringContainsKeyStringCaseInsesitive(text, QStringLiteral("Connection timed out"));
    };
    if (!e.isEmpty()) {
        isDeletionSuccesful = false;
        trace(QStringLiteral("Delete (ZarnDeleteController) failed with error = %1\n").arg(e));
        const QString upload = QStringLiteral(
            "Unable to perform the delete operation. Reason: Data upload is in progress for this account. Try later");
        if (contains(e, QStringLiteral("account is under maintenance")))
            return HCLocalizedString(QStringLiteral("Your account is under maintenance. Try later."));
        if (contains(e, upload))
            return HCLocalizedString(upload);
        if (contains(e, QStringLiteral("account has been cancelled")))
            return HCLocalizedString(QStringLiteral("account has been cancelled"));
        if (contains(e, QStringLiteral("failed to get the device information")) || contains(e, QStringLiteral("Invalid device id")))
            return HCLocalizedString(QStringLiteral("failed to get the device information"));
        if (contains(e, QStringLiteral("device is deleted/removed")))
            return QStringLiteral("Unable to proceed as device is deleted/removed");
        if (contains(e, QStringLiteral("encryption verification failed")))
            return QStringLiteral("encryption verification failed");
        if (contains(e, QStringLiteral("password mismatch")))
            return HCLocalizedString(QStringLiteral("password mismatch"));
        if (contains(e, QStringLiteral("unauthorized user")))
            return QStringLiteral("unauthorized user");
        if (timeout(e))
            return HCLocalizedString(kConnectError);
        if (!o.isEmpty())
            ParseDeleteOperation(o.split(QLatin1Char('\n')));
        ParseDeleteOperation(e.split(QLatin1Char('\n')));
        for (const QString &suffix : kThumbnailSuffixes) {
            if (contains(e, suffix))
                return QStringLiteral("");
        }
        if (!contains(e, QStringLiteral("No such file or directory")))
            return HCLocalizedString(QStringLiteral("Unable to perform the delete operation."));
        isDeletionSuccesful = true;
        *countsAsDone = true;
        return QString();
    }
    if (contains(o, QStringLiteral("account has been cancelled")))
        return HCLocalizedString(QStringLiteral("Your account has been cancelled."));
    if (contains(o, QStringLiteral("failed to get the device information")) || contains(o, QStringLiteral("Invalid device id")))
        return HCLocalizedString(QStringLiteral("failed to get the device information"));
    if (contains(o, QStringLiteral("device is deleted/removed")))
        return QStringLiteral("Unable to proceed as device is deleted/removed");
    if (contains(o, QStringLiteral("encryption verification failed")))
        return QStringLiteral("encryption verification failed");
    if (contains(o, QStringLiteral("password mismatch")))
        return QStringLiteral("password mismatch");
    if (contains(o, QStringLiteral("unauthorized user")))
        return QStringLiteral("unauthorized user");
    if (timeout(o))
        return HCLocalizedString(kConnectError);
    isDeletionSuccesful = true;
    *countsAsDone = true;
    return QString();
}

void ZarnDeleteController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    trace(QStringLiteral("delete task finished"));
    invalidateDeleteTimer();
    isCLURunning = false;
    if (isOperationTerminated || mEnded)
        return;
    if (mDeletionCancel) {
        trace(QStringLiteral("mDeletionCancel so retruning"));
        finishDelete();
        if (ZarnDeleteControllerDelegateProtocol *d = delegate())
            d->deleteDidCancel(this);
        return;
    }
    const QString e = runner->errorStr();
    const QString o = runner->outStr();
    bool done = false;
    const QString failure = failureTextForError(e, o, &done);
    if (!done) {
        endWithFailure(failure);
        return;
    }
    if (e.isEmpty()) {
        readOutPut(runner);
        ParseDeleteOperation(o.split(QLatin1Char('\n')));
    }
    runSucceeded();
}

void ZarnDeleteController::runSucceeded()
{
    if (mDriveMode == DriveMode::Drive) {
        driveRunSucceeded();
        return;
    }
    if (!mIsArchiveCleanup) {
        endSuccessfully();
        return;
    }
    const QString finished = batchFilePath(currentFileIndexForDelete - 1);
    trace(QStringLiteral("Delete task successfully for file path %1 time taken is : %2")
              .arg(finished)
              .arg(timeTaken.msecsTo(QDateTime::currentDateTime()) / 60000.0));
    if (auto *view = remoteOperationViewOf(delegate()))
        view->deleteFilesFromCleanupTablesForFilePath(finished);
    onBatchWritten();
}

void ZarnDeleteController::endSuccessfully()
{
    if (mEnded)
        return;
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidFinishSuccessfully(this);
    finishDelete();
}

void ZarnDeleteController::endWithFailure(const QString &message)
{
    if (mEnded)
        return;
    isDeletionSuccesful = false;
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidFailWithError(message, this);
    finishDelete();
}

void ZarnDeleteController::finishDelete()
{
    mEnded = true;
    stopBatchWriter();
    stopWalker();
    discardLookups();
    mDeleteSetWithMPC.clear();
    mDeleteEngineCount = 0;
    invalidateDeleteTimer();
    trace(QStringLiteral("currentFileIndexForDelete: %1 : exiting operation").arg(currentFileIndexForDelete));
    mIsArchiveCleanup = false;
    isCLURunning = false;
    _isRunning = false;
    removeRunFolder();
}

void ZarnDeleteController::readOutPut(OVCommandExcecuter *)
{
    OutputChunkFiles::consume(
        outputFolder(), [this] { return isCanceled(); },
        [this](const QStringList &lines) { ParseDeleteOperation(lines); });
}

void ZarnDeleteController::ParseDeleteOperation(const QStringList &lines)
{
    ZarnDeleteControllerDelegateProtocol *d = delegate();
    DeleteHandlerData record;
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 4) == RIDUZAParser::Parsed) {
            if (line.contains(QLatin1String("deleted")) && !line.contains(QLatin1String("tot_items_deleted"))
                && record.operationStatus() == QLatin1String("deleted") && !isThumbnail(record.fileName()) && d)
                d->deleteDidReceiveData(record.fileName());
        } else if (line.startsWith(QLatin1String("IOERROR"))) {
            const QStringList parts = line.split(QStringLiteral("Reason:"));
            const QString item = parts.size() >= 2 ? bracketedItem(parts.first()) : QString();
            if (!item.isNull() && d) {
                if (parts.at(1) == QLatin1String(" No such file or directory"))
                    d->deleteDidReceiveData(item);
                else
                    d->deleteDidReceiveErrors(item);
            }
        } else if (line.startsWith(QLatin1String("ovzarn: push_dir"))) {
            const QString item = bracketedItem(line);
            if (!item.isNull() && remoteOperationRoleOf(d) == RemoteOperationView::Role::BackupView)
                remoteOperationViewOf(d)->deleteFilesForRenamedmpc(item);
        }
        if (HCUtility::isStringContainsKeyStringCaseInsesitive(line, QStringLiteral("error")))
            trace(QStringLiteral("(ZarnDeleteController Error in output string) =%1\n").arg(line));
    }
}

// ------------------------------------------------------------ drive delete

namespace {

bool holdsLineBreak(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.contains(QChar(0));
}

bool isLink(const QString &path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// Common start of the two drive deletes; false when the delete has already
// been ended (and reported).
bool ZarnDeleteController::beginDelete()
{
    stopBatchWriter();
    stopWalker();
    discardLookups();
    isDeletionSuccesful = true;
    mDeletionCancel = false;
    isOperationTerminated = false;
    isCLURunning = false;
    mIsArchiveCleanup = false;
    mDeleteItems.clear();
    mDeleteSetWithMPC.clear();
    mRunningGroup = DriveGroup();
    mDeleteEngineCount = 0;
    mFolderCountForDelete = 0;
    mFileCountForDelete = 0;
    mFolderLookupItems.clear();
    mFileLookupItems.clear();
    mLookupError.clear();
    _isRunning = true;
    mEnded = false;
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidStart(this);
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    if (!createRunFolder()) {
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        });
        return false;
    }
    return true;
}

// A value that would break the one-per-line list file is an item failure.
bool ZarnDeleteController::refuseValue(const QString &value)
{
    if (!holdsLineBreak(value))
        return false;
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidReceiveErrors(value);
    return true;
}

void ZarnDeleteController::startLocalDelete()
{
    mDriveMode = DriveMode::Drive;
    mDeviceId.clear();
    if (HCUtility::isDedupServer())
        if (const RemoteOperationView *view = remoteOperationViewOf(delegate()))
            mDeviceId = view->mRestoreDeviceId();
    if (!beginDelete())
        return;
    QStringList folders;
    for (const QString &folder : std::as_const(mFolders))
        if (!refuseValue(folder))
            folders << folder;
    mFolders = folders;
    QVariantList groups;
    for (const QVariant &group : std::as_const(mFileGroups)) {
        QVariantMap kept;
        const QVariantMap map = group.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (refuseValue(it.key()))
                continue;
            QVariantList names;
            for (const QVariant &name : it.value().toList())
                if (!refuseValue(name.toString()))
                    names << name;
            if (!names.isEmpty())
                kept.insert(it.key(), names);
        }
        if (!kept.isEmpty())
            groups << kept;
    }
    mFileGroups = groups;
    mDeleteMaxEngineCount = int(mFolders.size() + mFileGroups.size());
    if (mDeleteMaxEngineCount == 0) {
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->endDriveDeleteIfDone();
        });
        return;
    }
    startFolderLookup();
    startFileLookup();
}

ZarnSearchController *ZarnDeleteController::newLookup(int opType)
{
    auto *lookup = new ZarnSearchController(this);
    lookup->setDelegate(this);
    lookup->setExecutorPath(mHalcoveExecutorPath);
    lookup->setProxyDetails(mProxyObject);
    lookup->setOpType(opType);
    return lookup;
}

void ZarnDeleteController::startFolderLookup()
{
    if (mFolderCountForDelete >= mFolders.size())
        return;
    if (!fetchFilesForLocalFolder)
        fetchFilesForLocalFolder = newLookup(1);
    const QString folder = mFolders.at(mFolderCountForDelete);
    fetchFilesForLocalFolder->setPathRoot(folder == QLatin1String("/") ? QString() : QStringLiteral("/") + folder);
    fetchFilesForLocalFolder->setSearchKey(QString());
    mFolderLookupItems.clear();
    mFolderLookupMpc.clear();
    fetchFilesForLocalFolder->startLocalSearch();
}

void ZarnDeleteController::startFileLookup()
{
    if (mFileCountForDelete >= mFileGroups.size())
        return;
    if (!fetchFilesForLocalFiles)
        fetchFilesForLocalFiles = newLookup(2);
    const QVariantMap group = mFileGroups.at(mFileCountForDelete).toMap();
    fetchFilesForLocalFiles->setPathRoot(group.isEmpty() ? QString() : group.firstKey());
    fetchFilesForLocalFiles->setSearchKey(QString());
    mFileLookupItems.clear();
    mFileLookupMpc.clear();
    fetchFilesForLocalFiles->startLocalSearchForFiles(group);
}

void ZarnDeleteController::discardLookups()
{
    for (QPointer<ZarnSearchController> *lookup : {&fetchFilesForLocalFolder, &fetchFilesForLocalFiles}) {
        if (!*lookup)
            continue;
        // Its answers may still be on their way; they go nowhere.
        (*lookup)->setDelegate(nullptr);
        (*lookup)->deleteLater();
        *lookup = nullptr;
    }
}

void ZarnDeleteController::searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *lookup)
{
    const bool folderLookup = lookup == fetchFilesForLocalFolder;
    if (mEnded || (!folderLookup && lookup != fetchFilesForLocalFiles))
        return;
    QStringList &items = folderLookup ? mFolderLookupItems : mFileLookupItems;
    QString &mpc = folderLookup ? mFolderLookupMpc : mFileLookupMpc;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString item = QStringLiteral("/%1/%2").arg(row.value(QStringLiteral("folderID")).toString(),
                                                          row.value(QStringLiteral("encFilename")).toString());
        if (refuseValue(item))
            continue;
        if (mpc.isNull())
            mpc = row.value(QStringLiteral("mpcName")).toString();
        items << item;
    }
}

void ZarnDeleteController::searchDidFinishSuccessfully(ZarnSearchController *lookup)
{
    const bool folderLookup = lookup == fetchFilesForLocalFolder;
    if (mEnded || (!folderLookup && lookup != fetchFilesForLocalFiles))
        return;
    DriveGroup group;
    group.items = folderLookup ? mFolderLookupItems : mFileLookupItems;
    group.mpcName = folderLookup ? mFolderLookupMpc : mFileLookupMpc;
    if (folderLookup)
        group.folder = mFolders.value(mFolderCountForDelete);
    if (group.items.isEmpty() || refuseValue(group.mpcName)) {
        // Nothing to hand to the utility: one expected run less.
        trace(QStringLiteral("No objects in delete set (ZarnDeleteController searchDidFinishSuccessfully)"));
        --mDeleteMaxEngineCount;
    } else {
        mDeleteSetWithMPC << group;
    }
    lookupSeriesEnded(lookup);
    callZarn();
    endDriveDeleteIfDone();
}

void ZarnDeleteController::searchDidFailWithError(const QString &error, ZarnSearchController *lookup)
{
    const bool folderLookup = lookup == fetchFilesForLocalFolder;
    if (mEnded || (!folderLookup && lookup != fetchFilesForLocalFiles))
        return;
    // Rows already found are still deleted; the delete ends failed.
    searchDidReceiveDataWithObject({}, lookup);
    if (mLookupError.isNull())
        mLookupError = error;
    const QStringList found = folderLookup ? mFolderLookupItems : mFileLookupItems;
    if (!found.isEmpty()) {
        mDeleteSetWithMPC << DriveGroup{folderLookup ? mFolderLookupMpc : mFileLookupMpc, found, QString()};
    } else {
        --mDeleteMaxEngineCount;
    }
    lookupSeriesEnded(lookup);
    callZarn();
    endDriveDeleteIfDone();
}

void ZarnDeleteController::searchDidCancel(ZarnSearchController *lookup)
{
    searchDidFailWithError(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")), lookup);
}

// Moves on to the next lookup of the same series.
void ZarnDeleteController::lookupSeriesEnded(ZarnSearchController *lookup)
{
    if (lookup == fetchFilesForLocalFolder) {
        ++mFolderCountForDelete;
        startFolderLookup();
    } else {
        ++mFileCountForDelete;
        startFileLookup();
    }
}

void ZarnDeleteController::addFolderToDelete(const QString &folderPath)
{
    if (folderPath.isNull() || mEnded)
        return;
    RemoteOperationView *view = remoteOperationViewOf(delegate());
    if (!view)
        return;
    if (view->remoteOperationRole() == Role::RestoreView)
        view->shouldAddFolderToDelete(folderPath);
    else
        view->addMListOfFolderDeleteResult(folderPath);
}

void ZarnDeleteController::callZarn()
{
    if (mEnded || mDeleteEngineCount > 0 || mDeleteSetWithMPC.isEmpty())
        return;
    mDeleteEngineCount = 1;
    mRunningGroup = mDeleteSetWithMPC.takeFirst();
    mRelativeFolder = mRunningGroup.mpcName;
    ZarnfireDeleteEngineForFiles(mRunningGroup.items);
}

QStringList ZarnDeleteController::driveDeleteArguments(const QString &listPath, const QString &target,
                                                       bool maskNames) const
{
    const User *user = User::sharedUser();
    QStringList arguments{QStringLiteral("--delete-items"), QStringLiteral("--timeout=900"),
                          QStringLiteral("--xml-output"), QStringLiteral("--encode"), QStringLiteral("--enc-opt")};
    if (maskNames)
        arguments << QStringLiteral("--mask-name");
    arguments << QStringLiteral("--portable");
    if (HCUtility::validateCheckSums(user->UserName()))
        arguments << QStringLiteral("--def-local=%1").arg(user->isDefaultKey() ? 1 : 0);
    arguments << QStringLiteral("--portable-dest=%1").arg(mDestinationPath);
    for (const QString &optional : {mProxyObject.proxyArgument(), user->Port()})
        if (!optional.isEmpty())
            arguments << optional;
    arguments << QStringLiteral("--password-file=%1").arg(user->EncodedPwd())
              << QStringLiteral("--pvt-key=%1").arg(user->EncodedPrivKey())
              << QStringLiteral("--files-from=%1").arg(listPath) << target;
    return arguments;
}

void ZarnDeleteController::startDriveRun(const QStringList &arguments)
{
    isDeletionSuccesful = true;
    timeTaken = QDateTime::currentDateTime();
    mCommandExe->setCommandString(mHalcoveExecutorPath);
    mCommandExe->setCommandArguments(arguments);
    mCommandExe->setDelegate(this);
    isCLURunning = true;
    QDir().mkpath(outputFolder());
    mCommandExe->performAsynchronousExecutionForWriteOutPutAt(OVCommandExcecuter::Delete, outputFolder());
}

void ZarnDeleteController::ZarnfireDeleteEngineForFiles(const QStringList &items)
{
    setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    // Each group has a list file of its own, removed with the run folder.
    mCurrentListPath =
        mRunFolder->filePath(QStringLiteral("Delete") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!writeList(mCurrentListPath, items)) {
        endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        return;
    }
    const QString userName = User::sharedUser()->UserName();
    HCUtility::createTempCheckSums(userName);
    const QString target = QStringLiteral("%1@%2::home/%3/%4")
                               .arg(userName.toLower(), User::sharedUser()->ZarnServerIP(), mDestinationPath,
                                    mRelativeFolder);
    startDriveRun(driveDeleteArguments(mCurrentListPath, target, true));
}

// A folder counts as deleted once the run of its group has succeeded.
void ZarnDeleteController::driveRunSucceeded()
{
    QFile::remove(mCurrentListPath);
    if (!mRunningGroup.folder.isNull()) {
        const QString folder = mRunningGroup.folder;
        if (ZarnDeleteControllerDelegateProtocol *d = delegate())
            d->deleteDidReceiveData(folder == QLatin1String("/") ? folder : QStringLiteral("/%1/").arg(folder));
    }
    mRunningGroup = DriveGroup();
    mDeleteEngineCount = 0;
    --mDeleteMaxEngineCount;
    callZarn();
    endDriveDeleteIfDone();
}

void ZarnDeleteController::endDriveDeleteIfDone()
{
    if (mEnded || mDriveMode != DriveMode::Drive || mDeleteEngineCount > 0 || !mDeleteSetWithMPC.isEmpty()
        || mFolderCountForDelete < mFolders.size() || mFileCountForDelete < mFileGroups.size())
        return;
    if (!mLookupError.isNull())
        endWithFailure(mLookupError);
    else
        endSuccessfully();
}

// ------------------------------------------------------- Wi-Fi drive delete

// The structure-tree path of a stored name: the device folder, upper-cased,
// then the rest. Null when the name could climb out of its device folder or
// passes through a link.
QString ZarnDeleteController::wifiPathForName(const QString &name, QString *structureBase) const
{
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || holdsLineBreak(name))
        return QString();
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QString();
    const QString drive = OVSupportFileManager::ovFileManager()->destinationDrive();
    const QString userName = User::sharedUser()->UserName();
    const QString root = TextFormat::fill(HCLocalizedString(QStringLiteral("TempStructureFolder")),
                                          {drive, userName, parts.first().toUpper()});
    const QString path = root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root;
    // The user's tree: two levels above the structure mark of a device.
    *structureBase = QDir::cleanPath(path + QStringLiteral("/../.."));
    // Every step below the drive is checked, so that no link leads elsewhere.
    const QStringList rootSteps = path.mid(drive.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = drive;
    for (const QString &step : rootSteps + parts.mid(1)) {
        walked += QLatin1Char('/') + step;
        if (isLink(walked))
            return QString();
    }
    return walked;
}

void ZarnDeleteController::startWifiLocalDelete(const QVariantList &rows)
{
    mDriveMode = DriveMode::Wifi;
    if (!beginDelete())
        return;
    {
        QMutexLocker lock(&mDeleteFileLock);
        mWalkItems.clear();
    }
    QStringList folders;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString type = row.value(QStringLiteral("FileType")).toString();
        const QString name = row.value(QStringLiteral("FileName")).toString();
        if (type != QLatin1String("Folder") && type != QLatin1String("File"))
            continue;
        QString base;
        const QString path = wifiPathForName(name, &base);
        if (path.isNull()) {
            trace(QStringLiteral("Wi-Fi delete refused for %1").arg(name));
            if (ZarnDeleteControllerDelegateProtocol *d = delegate())
                d->deleteDidReceiveErrors(name);
            continue;
        }
        mWalkBase = base;
        if (type == QLatin1String("Folder")) {
            folders << path;
        } else {
            QFile::remove(path);
            QMutexLocker lock(&mDeleteFileLock);
            mWalkItems << name;
        }
    }
    mDeleteFileListFetcher = std::make_unique<FolderEnumerator>();
    mDeleteFileListFetcher->setDelegate(this);
    mDeleteFileListFetcher->setMIsWifiDeviceDelete(true);
    mDeleteFileListFetcher->shouldEnumerateFolder(true);
    FolderEnumerator *walker = mDeleteFileListFetcher.get();
    mWalkThread = QThread::create([walker, folders] { walker->getFolderSize(folders); });
    mWalkThread->start();
}

// Walker thread: "<device>/<path below the structure mark>".
void ZarnDeleteController::didFoundFile(const QString &path)
{
    QMutexLocker lock(&mDeleteFileLock);
    const QString prefix = mWalkBase.endsWith(QLatin1Char('/')) ? mWalkBase : mWalkBase + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return;
    const QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
    if (parts.size() < 3)
        return;
    mWalkItems << parts.first() + QLatin1Char('/') + parts.mid(2).join(QLatin1Char('/'));
}

void ZarnDeleteController::didEndCalculation()
{
    QPointer<ZarnDeleteController> self(this);
    platform::MainThread::run([self] {
        if (self)
            self->onWalkEnded();
    });
}

void ZarnDeleteController::onWalkEnded()
{
    if (mEnded || mDriveMode != DriveMode::Wifi)
        return;
    QStringList items;
    {
        QMutexLocker lock(&mDeleteFileLock);
        items = mWalkItems;
        mWalkItems.clear();
    }
    items = acceptedItems(items);
    if (items.isEmpty()) {
        // Nothing was found to delete: no run.
        endSuccessfully();
        return;
    }
    mDeleteItems = items;
    mCurrentListPath = mRunFolder->filePath(QStringLiteral("DeleteFiles.txt"));
    if (!writeList(mCurrentListPath, items)) {
        endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        return;
    }
    const QString userName = User::sharedUser()->UserName();
    const QString target = QStringLiteral("%1@%2::home/%3/")
                               .arg(userName.toLower(), User::sharedUser()->ZarnServerIP(), mDestinationPath);
    startDriveRun(driveDeleteArguments(mCurrentListPath, target, false));
}

void ZarnDeleteController::stopWalker()
{
    if (mDeleteFileListFetcher)
        mDeleteFileListFetcher->shouldEnumerateFolder(false);
    if (mWalkThread) {
        mWalkThread->wait();
        delete mWalkThread;
        mWalkThread = nullptr;
    }
    mDeleteFileListFetcher.reset();
}
