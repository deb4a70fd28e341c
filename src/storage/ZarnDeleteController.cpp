/*
 * Deletes items of an account by running an external command that reads its items from a list
 * file, and reports to a delegate. startDelete filters the items, makes a temporary run folder and
 * takes one of two ways. An ordinary delete writes one list and runs once. For a delegate in the
 * BackupView role, a writer thread cuts the list into batch files, and onBatchWritten, called
 * after a written batch and after a successful run, starts the next one. zarnTaskFinished judges
 * each run, and mEnded keeps late callbacks from reporting a delete that is already over.
 */
#include "storage/ZarnDeleteController.h"

#include "foundation/HCLocalizedString.h"
#include "foundation/HCUtility.h"
#include "foundation/OVSupportFileManager.h"
#include "foundation/TextFormat.h"
#include "foundation/User.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"
#include "platform/PrivateTempDir.h"
#include "platform/PropertyList.h"
#include "storage/DeleteHandlerData.h"
#include "storage/OVCommandExcecuter.h"
#include "storage/OutputChunkFiles.h"
#include "storage/RIDUZAParser.h"
#include "storage/RemoteOperationView.h"
#include "storage/StorageTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace {

// Handed over as the operation type when the command's arguments are built; mDeleteFromTrash
// chooses between the two.
enum DeleteType { ServerDelete = 21, TrashDelete = 22 };

// Names with these endings are not reported to the delegate as deleted, and an error text that
// mentions one ends the delete with an empty message.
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
    // Taking the outermost brackets keeps those inside a name: "[a[1].txt]" gives "a[1].txt".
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
    // The writer thread uses this object, so it must have ended before any member goes. The
    // delegate is cleared before the process is stopped, so that the stop cannot call back into an
    // object being destroyed.
    stopBatchWriter();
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
    // QTemporaryDir puts random characters in place of the X's, so each delete gets a folder of
    // its own under the base path.
    mRunFolder = std::make_unique<QTemporaryDir>(base + QStringLiteral("/delete-XXXXXX"));
    return mRunFolder->isValid();
}

void ZarnDeleteController::removeRunFolder()
{
    // Destroying the QTemporaryDir deletes the folder with its lists and output. Paths handed out
    // earlier by batchFilePath or outputFolder are useless from then on.
    mRunFolder.reset();
}

QString ZarnDeleteController::batchFilePath(int number) const
{
    return mRunFolder ? mRunFolder->filePath(QStringLiteral("file_%1.txt").arg(number)) : QString();
}

QStringList ZarnDeleteController::batchFilePaths() const
{
    QStringList paths;
    // Goes by the published count, so a file the writer is still working on is not listed.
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
        // The list file holds one item per line: an item "a\nb" would be read as two items, "a"
        // and "b", and delete something that was never chosen. A refused item is reported as an
        // error and the others go on.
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
    // A writer left from an earlier delete has to end before the counters and flags below are
    // reset, because it changes them too.
    stopBatchWriter();
    isDeletionSuccesful = true;
    mDeletionCancel = false;
    isOperationTerminated = false;
    isCLURunning = false;
    currentFileIndexForDelete = 0;
    mBatchesWritten = 0;
    isFileListCreationComplete = false;
    mBatchWriteFailed = false;
    // Keeps the caller's list as it came, without the cleanup's thumbnails and before refused or
    // repeated items are dropped.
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
        // When the thumbnail list cannot be opened, the cleanup goes on with the caller's items
        // alone.
        if (file.open(QIODevice::ReadOnly)) {
            lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            // A closing newline leaves an empty last element: "a\nb\n" splits into three parts, of
            // which two are kept. An empty file splits into one empty part and so adds nothing.
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
        }
        trace(QStringLiteral("Thumbnail files count: %1").arg(lines.size()));
        list << lines;
    }
    trace(QStringLiteral("Deleted files added: %1").arg(list.size()));
    list = acceptedItems(list);

    if (!createRunFolder()) {
        // The guard covers a controller that is destroyed before the main thread gets to the call.
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        });
        return;
    }
    if (cleanup) {
        // Must be set before the writer starts, since onBatchWritten ignores batches while it is
        // false.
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
    // The thread works on its own copy of the list but on this very object, so whoever ends the
    // delete has to go through stopBatchWriter first.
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
        // The count is stored before the main thread is called, so that onBatchWritten finds the
        // new file when it looks.
        mBatchesWritten = written;
        QPointer<ZarnDeleteController> self(this);
        platform::MainThread::run([self] {
            if (self)
                self->onBatchWritten();
        });
    };
    // With 12000 items, file_0 takes 4999 and leaves 7001, file_1 takes 4999 and leaves 2002, and
    // the rest goes into file_2. Exactly 5000 items make a single file, and an empty list still
    // makes one empty file.
    while (list.size() - from > kSingleBatchLimit && !mStopBatchWriter) {
        const QString path = batchFilePath(number);
        if (!writeList(path, list.mid(from, kBatchSize))) {
            trace(QStringLiteral("Error:%1 during creating delete file list for Archive cleanup at path: %2")
                      .arg(QStringLiteral("write failed"), path));
            // The count is published unchanged, only to make the main thread look at the flag. If
            // a run is under way at that moment, the failure is noticed after it, when
            // runSucceeded calls onBatchWritten.
            mBatchWriteFailed = true;
            publish(number);
            return;
        }
        from += kBatchSize;
        publish(++number);
        QThread::msleep(100);
    }
    // A stopped writer leaves without marking the list complete, so nothing takes the batches
    // written so far for the whole list.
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
    // Blocks the caller until the writer leaves its loop, at the latest after the file in hand and
    // the short pause. The stop flag is lowered only after that, ready for the next writer.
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
    // Tested before the next batch is chosen: after a write error, batches already on disk but not
    // yet started are not run either.
    if (mBatchWriteFailed) {
        endWithFailure(HCLocalizedString(QStringLiteral("Unable to perform the delete operation.")));
        return;
    }
    if (currentFileIndexForDelete < mBatchesWritten.load()) {
        trace(QStringLiteral("Run delete CLU command"));
        // The index moves on as the run starts, so during a run it names the next batch and the
        // running one is index - 1.
        fireDeleteProcessForEngine(batchFilePath(currentFileIndexForDelete++));
    } else if (isFileListCreationComplete && currentFileIndexForDelete > 0) {
        endSuccessfully();
    }
}

// Called once for an ordinary delete and once per batch for a cleanup, so everything set here, the
// time limit included, belongs to a single run.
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
    // Only a delete outside the trash gets a destination path.
    if (!mDeleteFromTrash) {
        type = ServerDelete;
        options.insert(QStringLiteral("poratbleDest"), mDestinationPath);
        const QString deviceFile = OVSupportFileManager::ovFileManager()->pathForApplicationFile(122);
        // Inserting an existing key replaces its value, so for a cleanup the id from this file
        // takes the place of the view's. Without the file the view's id stands, if there was one.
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
    // Raised before the process starts, so that a batch published in the meantime does not start a
    // second run beside this one.
    isCLURunning = true;
    // The delegate hears this for each batch, not just once per delete.
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidStart(this);
    invalidateDeleteTimer();
    // The limit counts from the start of the run, and output arriving in between does not extend
    // it. A new timer for each batch gives each one the full time.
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
        // deleteLater is needed because this can be called from the timer's own timeout, through
        // terminateDeleteOperationForPath, where deleting it at once would destroy the sender of
        // the running signal.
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
    // Set before the process is stopped: if the stop leads to zarnTaskFinished, that returns early
    // and the failure is reported only here.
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
    // With a run under way only the process is stopped here. zarnTaskFinished then sees
    // mDeletionCancel, cleans up and tells the delegate.
    if (mCommandExe->isRunning()) {
        mCommandExe->stopProcess();
        return;
    }
    // Between two batches nothing runs: the cancel ends the delete now.
    if (!mEnded) {
        stopBatchWriter();
        // Set before the delegate is told, so a batch notice still waiting for the main thread
        // finds the delete over and starts nothing.
        mEnded = true;
        _isRunning = false;
        invalidateDeleteTimer();
        removeRunFolder();
        if (ZarnDeleteControllerDelegateProtocol *d = delegate())
            d->deleteDidCancel(this);
    }
}

void ZarnDeleteController::setCancel(bool)
{
    if (mCommandExe->isRunning())
        mCommandExe->stopProcess();
}

// Turns the texts of a run into a message, with the first matching phrase deciding. A non-empty
// error text is judged alone; the output is searched for known causes only when there is none.
// Callers must go by countsAsDone and not by the returned text, since an empty text can also stand
// for a failure.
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
        // No known cause matched, so the run may have handled part of its items. Both texts are
        // parsed here to report those, because zarnTaskFinished skips its own parsing when there
        // is an error text.
        if (!o.isEmpty())
            ParseDeleteOperation(o.split(QLatin1Char('\n')));
        ParseDeleteOperation(e.split(QLatin1Char('\n')));
        for (const QString &suffix : kThumbnailSuffixes) {
            // countsAsDone is still false here, so the delete fails, but with an empty message.
            if (contains(e, suffix))
                return QStringLiteral("");
        }
        // An item that no longer exists needs no deleting, so such an error counts as done. Items
        // that failed for another reason were already reported one by one by the parsing above.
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
    // A run stopped by the time limit, or a delete that is already over, has been reported before.
    // The timer and the running flag are still put right first.
    if (isOperationTerminated || mEnded)
        return;
    if (mDeletionCancel) {
        trace(QStringLiteral("mDeletionCancel so retruning"));
        stopBatchWriter();
        mEnded = true;
        _isRunning = false;
        removeRunFolder();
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
    // Results can come from the files in the output folder and from the runner's own text, so both
    // are parsed. With an error text failureTextForError has done the parsing, and a second pass
    // would report items twice.
    if (e.isEmpty()) {
        readOutPut(runner);
        ParseDeleteOperation(o.split(QLatin1Char('\n')));
    }
    runSucceeded();
}

void ZarnDeleteController::runSucceeded()
{
    if (!mIsArchiveCleanup) {
        endSuccessfully();
        return;
    }
    // After the first batch has run the index is 1, so the finished file is file_0.
    const QString finished = batchFilePath(currentFileIndexForDelete - 1);
    trace(QStringLiteral("Delete task successfully for file path %1 time taken is : %2")
              .arg(finished)
              .arg(timeTaken.msecsTo(QDateTime::currentDateTime()) / 60000.0));
    // The view gets the path of the batch file, so it is called while the run folder exists.
    // onBatchWritten comes after it because it may end the delete, which removes that folder.
    if (auto *view = remoteOperationViewOf(delegate()))
        view->deleteFilesFromCleanupTablesForFilePath(finished);
    onBatchWritten();
}

void ZarnDeleteController::endSuccessfully()
{
    if (mEnded)
        return;
    // The delegate is told before the cleanup, so the run folder is still there during the call. A
    // delegate must not start another delete from inside it, since finishDelete would then clear
    // the new one's state.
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
    // The writer has to be gone before the run folder is removed at the end, because it builds its
    // paths from that folder and writes into it.
    stopBatchWriter();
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

// Sorts the lines of a run into deleted items, failed items and folders for the backup view. It
// can run several times for one run, so it keeps nothing from one call to the next and passes each
// result straight to the delegate.
void ZarnDeleteController::ParseDeleteOperation(const QStringList &lines)
{
    ZarnDeleteControllerDelegateProtocol *d = delegate();
    DeleteHandlerData record;
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 4) == RIDUZAParser::Parsed) {
            // The total line's "tot_items_deleted" also contains "deleted" and so has to be ruled
            // out by name.
            if (line.contains(QLatin1String("deleted")) && !line.contains(QLatin1String("tot_items_deleted"))
                && record.operationStatus() == QLatin1String("deleted") && !isThumbnail(record.fileName()) && d)
                d->deleteDidReceiveData(record.fileName());
        } else if (line.startsWith(QLatin1String("IOERROR"))) {
            // "IOERROR [docs/a.txt] Reason: No such file or directory" splits into two parts. The
            // item is docs/a.txt, and the second part, leading space included, equals the text
            // compared below, so the item is reported as deleted. Any other reason reports it as
            // an error. Without "Reason:" or brackets the delegate is told nothing.
            const QStringList parts = line.split(QStringLiteral("Reason:"));
            const QString item = parts.size() >= 2 ? bracketedItem(parts.first()) : QString();
            if (!item.isNull() && d) {
                if (parts.at(1) == QLatin1String(" No such file or directory"))
                    d->deleteDidReceiveData(item);
                else
                    d->deleteDidReceiveErrors(item);
            }
        } else if (line.startsWith(QLatin1String("ovzarn: push_dir"))) {
            // The folder named in the brackets concerns only a cleanup, so it is passed on just
            // for a delegate in the BackupView role.
            const QString item = bracketedItem(line);
            if (!item.isNull() && remoteOperationRoleOf(d) == RemoteOperationView::Role::BackupView)
                remoteOperationViewOf(d)->deleteFilesForRenamedmpc(item);
        }
        // Done in addition to the handling above and without regard to case, so IOERROR lines are
        // traced too, and so is a deleted file called Errors.txt.
        if (HCUtility::isStringContainsKeyStringCaseInsesitive(line, QStringLiteral("error")))
            trace(QStringLiteral("(ZarnDeleteController Error in output string) =%1\n").arg(line));
    }
}
