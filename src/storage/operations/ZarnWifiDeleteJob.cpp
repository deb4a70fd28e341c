/*
 * Deletes the chosen files locally, lets a walker thread go through the chosen folders, and then
 * sends one list of names to the utility. start() and didFoundFile() both add to mWalkItems;
 * didEndCalculation() hops to the main thread, where onWalkEnded() takes the list and launches the
 * run. The walker uses this job as its delegate, so it has to be stopped before the job goes.
 */
#include "storage/operations/ZarnWifiDeleteJob.h"

#include "storage/operations/FolderEnumerator.h"
#include "storage/operations/WifiStructureTree.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/sqlcipher/StorageTrace.h"

#include "platform/MainThread.h"

#include <QFile>
#include <QPointer>

ZarnWifiDeleteJob::ZarnWifiDeleteJob(const Setup &setup) : ZarnDeleteJob(setup) {}

ZarnWifiDeleteJob::~ZarnWifiDeleteJob()
{
    // The walker calls back into this object and takes its mutex, so the thread must have ended
    // before the members are destroyed.
    stopWalker();
}

void ZarnWifiDeleteJob::start(const QVariantList &rows)
{
    if (!beginJob(true))
        return;
    QStringList folders;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString type = row.value(QStringLiteral("FileType")).toString();
        const QString name = row.value(QStringLiteral("FileName")).toString();
        if (type != QLatin1String("Folder") && type != QLatin1String("File"))
            continue;
        QString base;
        const QString path = WifiStructureTree::recordPathForName(name, &base);
        // A null path means the name was not accepted: it is reported, and the remaining rows
        // still go ahead.
        if (path.isNull()) {
            StorageTrace::appInterface(QStringLiteral("Wi-Fi delete refused for %1").arg(name), true);
            if (ZarnDeleteControllerDelegateProtocol *d = delegate())
                d->deleteDidReceiveErrors(name);
            continue;
        }
        QMutexLocker lock(&mDeleteFileLock);
        mWalkBase = base;
        if (type == QLatin1String("Folder")) {
            folders << path;
        } else {
            QFile::remove(path);
            // A file's name is queued here as given; names from folders come later through
            // didFoundFile().
            mWalkItems << name;
        }
    }
    // The walk is started even with no folders chosen, because the queued file names are sent only
    // from onWalkEnded().
    mDeleteFileListFetcher = std::make_unique<FolderEnumerator>();
    mDeleteFileListFetcher->setDelegate(this);
    mDeleteFileListFetcher->setMIsWifiDeviceDelete(true);
    mDeleteFileListFetcher->shouldEnumerateFolder(true);
    // The thread borrows this pointer; stopWalker() waits for the thread before it frees the
    // enumerator.
    FolderEnumerator *walker = mDeleteFileListFetcher.get();
    mWalkThread = QThread::create([walker, folders] { walker->getFolderSize(folders); });
    mWalkThread->start();
}

// Walker thread: "<device>/<path below the structure mark>".
void ZarnWifiDeleteJob::didFoundFile(const QString &path)
{
    QMutexLocker lock(&mDeleteFileLock);
    const QString name = WifiStructureTree::nameForRecord(path, mWalkBase);
    if (!name.isNull())
        mWalkItems << name;
}

void ZarnWifiDeleteJob::didEndCalculation()
{
    // The job may be deleted between the walker's call and its turn on the main thread, so the
    // pointer is checked there.
    QPointer<ZarnWifiDeleteJob> self(this);
    platform::MainThread::run([self] {
        if (self)
            self->onWalkEnded();
    });
}

void ZarnWifiDeleteJob::onWalkEnded()
{
    // An end that was already queued when the job finished or was stopped is dropped here.
    if (!isRunning())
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
    const QString listPath = workFile(QStringLiteral("DeleteFiles.txt"));
    if (!writeList(listPath, items)) {
        endWithFailure(genericFailure());
        return;
    }
    runDelete(driveDeleteArguments(listPath, remoteTarget(QString()), false), listPath, false);
}

void ZarnWifiDeleteJob::stopWork()
{
    stopWalker();
}

void ZarnWifiDeleteJob::stopWalker()
{
    // The order matters: ask the walk to stop, wait for the thread, then free the enumerator it
    // was using. The caller must not hold mDeleteFileLock, or a walker waiting for it in
    // didFoundFile() would never end. A repeated call finds null pointers and does nothing.
    if (mDeleteFileListFetcher)
        mDeleteFileListFetcher->shouldEnumerateFolder(false);
    if (mWalkThread) {
        mWalkThread->wait();
        delete mWalkThread;
        mWalkThread = nullptr;
    }
    mDeleteFileListFetcher.reset();
}
