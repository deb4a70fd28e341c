#include "storage/operations/ZarnArchiveCleanupJob.h"

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/sqlcipher/StorageTrace.h"

#include "foundation/config/OVSupportFileManager.h"
#include "platform/FileModes.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace {

void trace(const QString &text)
{
    StorageTrace::appInterface(text, true);
}

} // namespace

ZarnArchiveCleanupJob::ZarnArchiveCleanupJob(const Setup &setup) : ZarnServerDeleteJob(setup, false) {}

ZarnArchiveCleanupJob::~ZarnArchiveCleanupJob()
{
    stopBatchWriter();
}

// The list is the one the view showed, thumbnails and all. It may hold a
// million lines: checking it, clearing the previous cleanup's files and
// writing the batches all happen on the writer thread, so the window keeps
// answering.
void ZarnArchiveCleanupJob::start(const QStringList &items)
{
    if (!beginJob(false))
        return;
    const QString userFolder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::UserFolder);
    if (userFolder.isEmpty()) {
        failLater();
        return;
    }
    mOperationFolder = userFolder + QStringLiteral("/Operation");
    mBatchFolder = mOperationFolder + QStringLiteral("/ArchiveCleanup");
    mBatchWriter = QThread::create([this, items] {
        const QStringList list = checkedItems(traced(items));
        if (!prepareBatchFolder()) {
            mBatchWriteFailed = true;
            publishBatches(0);
            return;
        }
        writeBatches(list);
    });
    mBatchWriter->start();
    trace(QStringLiteral("startDelete for Archive cleanup"));
}

// Writer thread: each item once, and only a path a cleanup may delete; the
// others are told to the delegate, on the main thread, as failed items.
QStringList ZarnArchiveCleanupJob::checkedItems(const QStringList &items)
{
    QStringList accepted;
    QStringList refused;
    QSet<QString> seen;
    accepted.reserve(items.size());
    for (const QString &item : items) {
        if (const char *reason = UtilityListItems::deletePathRefusal(QStringView(item))) {
            trace(QStringLiteral("Refused for archive cleanup (%1)").arg(QString::fromLatin1(reason)));
            refused << item;
            continue;
        }
        if (seen.contains(item))
            continue;
        seen.insert(item);
        accepted << item;
    }
    if (!refused.isEmpty()) {
        QPointer<ZarnArchiveCleanupJob> self(this);
        platform::MainThread::run([self, refused] {
            if (!self || !self->isRunning())
                return;
            if (ZarnDeleteControllerDelegateProtocol *d = self->delegate())
                for (const QString &item : refused)
                    d->deleteDidReceiveErrors(item);
        });
    }
    return accepted;
}

// Writer thread. The previous cleanup's files go here, when the next one
// starts; the daemon may read this cleanup's files after it has ended.
bool ZarnArchiveCleanupJob::prepareBatchFolder()
{
    const QString &operation = mOperationFolder;
    const QString &folder = mBatchFolder;
    const auto creationFailed = [](const QString &path) {
        trace(QStringLiteral("Error:%1 during creating directory for archive cleanup at path: %2")
                  .arg(QStringLiteral("mkdir failed"), path));
        return false;
    };
    if (!QDir().mkpath(operation))
        return creationFailed(operation);
    if (!platform::FileModes::apply(operation, platform::FileAccess::Shared))
        trace(QStringLiteral("Unable to set the mode of %1").arg(operation));
    const QFileInfo old(folder);
    // A link in its place is removed, never followed.
    if (old.isSymLink() ? !QFile::remove(folder) : (old.exists() && !QDir(folder).removeRecursively()))
        trace(QStringLiteral("Unable to remove the previous archive cleanup files at path: %1").arg(folder));
    if (!QDir().mkpath(folder) || QFileInfo(folder).isSymLink())
        return creationFailed(folder);
    platform::FileModes::apply(folder, platform::FileAccess::Shared);
    return true;
}

void ZarnArchiveCleanupJob::publishBatches(int written)
{
    mBatchesWritten = written;
    QPointer<ZarnArchiveCleanupJob> self(this);
    platform::MainThread::run([self] {
        if (self)
            self->onBatchWritten();
    });
}

QString ZarnArchiveCleanupJob::batchFilePath(int number) const
{
    return mBatchFolder.isEmpty() ? QString() : QStringLiteral("%1/file_%2.txt").arg(mBatchFolder).arg(number);
}

QStringList ZarnArchiveCleanupJob::batchFilePaths() const
{
    QStringList paths;
    for (int i = 0; i < mBatchesWritten.load(); ++i)
        paths << batchFilePath(i);
    return paths;
}

// Runs on the writer thread: batches of 4999 while more than 5000 remain,
// then the rest.
void ZarnArchiveCleanupJob::writeBatches(QStringList list)
{
    trace(QStringLiteral("Start creating file list for deletion"));
    int number = 0;
    qsizetype from = 0;
    while (list.size() - from > kSingleBatchLimit && !mStopBatchWriter) {
        const QString path = batchFilePath(number);
        if (!writeList(path, list.mid(from, kBatchSize))) {
            trace(QStringLiteral("Error:%1 during creating delete file list for Archive cleanup at path: %2")
                      .arg(QStringLiteral("write failed"), path));
            mBatchWriteFailed = true;
            publishBatches(number);
            return;
        }
        from += kBatchSize;
        publishBatches(++number);
        QThread::msleep(100);
    }
    if (mStopBatchWriter)
        return;
    if (!writeList(batchFilePath(number), list.mid(from))) {
        mBatchWriteFailed = true;
        publishBatches(number);
        return;
    }
    isFileListCreationComplete = true;
    publishBatches(number + 1);
    trace(QStringLiteral("File list completed: %1").arg(number + 1));
}

void ZarnArchiveCleanupJob::stopBatchWriter()
{
    if (!mBatchWriter)
        return;
    mStopBatchWriter = true;
    mBatchWriter->wait();
    delete mBatchWriter;
    mBatchWriter = nullptr;
    mStopBatchWriter = false;
}

void ZarnArchiveCleanupJob::stopWork()
{
    stopBatchWriter();
    trace(QStringLiteral("currentFileIndexForDelete: %1 : exiting operation").arg(currentFileIndexForDelete));
}

// Main thread: starts the next batch when no run is under way. A run that
// ended before its next batch was written waits here, without blocking.
void ZarnArchiveCleanupJob::onBatchWritten()
{
    if (!isRunning() || runUnderway())
        return;
    if (mBatchWriteFailed) {
        endWithFailure(genericFailure());
        return;
    }
    if (currentFileIndexForDelete < mBatchesWritten.load()) {
        trace(QStringLiteral("Run delete CLU command"));
        fireDeleteProcessForEngine(batchFilePath(currentFileIndexForDelete++));
    } else if (isFileListCreationComplete && currentFileIndexForDelete > 0) {
        endSuccessfully();
    }
}

void ZarnArchiveCleanupJob::runSucceeded()
{
    const QString finished = batchFilePath(currentFileIndexForDelete - 1);
    trace(QStringLiteral("Delete task successfully for file path %1 time taken is : %2")
              .arg(finished)
              .arg(minutesOfRun()));
    if (RemoteOperationView *view = remoteOperationViewOf(delegate()))
        view->deleteFilesFromCleanupTablesForFilePath(finished);
    onBatchWritten();
}

void ZarnArchiveCleanupJob::renamedFolderItemPushed(const QString &item)
{
    if (RemoteOperationView *view = remoteOperationViewOf(delegate()))
        view->deleteFilesForRenamedmpc(item);
}
