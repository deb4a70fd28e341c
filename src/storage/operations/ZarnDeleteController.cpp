/*
 * Gives each kind of delete a job of its own and passes cancels, stops and queries on to the
 * current one. A start goes through newJob, which silences and retires the previous job, so mJob
 * points to one job at most. mIsArchiveCleanup is set before the job starts and is cleared through
 * jobEnded before the delegate hears of the ending.
 */
#include "storage/operations/ZarnDeleteController.h"

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnArchiveCleanupJob.h"
#include "storage/operations/ZarnServerDeleteJob.h"
#include "storage/operations/ZarnWifiDeleteJob.h"
#include "storage/sqlcipher/StorageTrace.h"

#include "foundation/config/HCUtilityAccount.h"

ZarnDeleteController::ZarnDeleteController(QObject *parent) : QObject(parent) {}

// A job still under way ends with its controller, without a word.
ZarnDeleteController::~ZarnDeleteController()
{
    if (mJob)
        mJob->detach();
}

template <typename Job, typename... Args>
Job *ZarnDeleteController::newJob(Args &&...args)
{
    if (mJob) {
        mJob->detach();
        // Deletion waits for the event loop, since a delegate may start the next delete from
        // inside a call made by the old job.
        mJob->deleteLater();
    }
    mDeletionCancel = false;
    const ZarnDeleteJob::Setup setup{this, mHalcoveExecutorPath, mDestinationPath, mWatchdogIntervalMs};
    auto *job = new Job(setup, std::forward<Args>(args)...);
    mJob = job;
    return job;
}

bool ZarnDeleteController::isRunning() const
{
    return mJob && mJob->isRunning();
}

void ZarnDeleteController::jobEnded(ZarnDeleteJob *job)
{
    // A replaced job has already dropped its controller and does not report here, so the flag set
    // for the new start survives newJob.
    if (job == mJob)
        mIsArchiveCleanup = false;
}

void ZarnDeleteController::startDelete(const QStringList &items, Kind kind)
{
    StorageTrace::appInterface(QStringLiteral("Start Delete Operation for count"), true);
    mIsArchiveCleanup = kind == Kind::ArchiveCleanup;
    if (mIsArchiveCleanup)
        newJob<ZarnArchiveCleanupJob>()->start(items);
    else
        newJob<ZarnServerDeleteJob>(mDeleteFromTrash)->start(items);
}

void ZarnDeleteController::startLocalDelete(FoundFolders foundFolders)
{
    QString deviceId;
    if (HCUtility::isDedupServer())
        if (const RemoteOperationView *view = remoteOperationViewOf(delegate()))
            deviceId = view->mRestoreDeviceId();
    mIsArchiveCleanup = false;
    newJob<ZarnDriveDeleteJob>(foundFolders)->start(mFolders, mFileGroups, deviceId);
}

void ZarnDeleteController::startWifiLocalDelete(const QVariantList &rows)
{
    mIsArchiveCleanup = false;
    newJob<ZarnWifiDeleteJob>()->start(rows);
}

void ZarnDeleteController::cancelDelete()
{
    // The flag is raised even without a job and stays up until the next newJob clears it.
    mDeletionCancel = true;
    if (mJob)
        mJob->cancelJob();
}

void ZarnDeleteController::setCancel(bool)
{
    // The argument is ignored, and isCanceled() stays as it was.
    if (mJob)
        mJob->stopRun();
}

void ZarnDeleteController::callZarn()
{
    if (auto *drive = qobject_cast<ZarnDriveDeleteJob *>(mJob.data()))
        drive->callZarn();
}

QString ZarnDeleteController::mFolderForRelativeDelete() const
{
    auto *drive = qobject_cast<ZarnDriveDeleteJob *>(mJob.data());
    return drive ? drive->relativeFolder() : QString();
}

QStringList ZarnDeleteController::batchFilePaths() const
{
    auto *cleanup = qobject_cast<ZarnArchiveCleanupJob *>(mJob.data());
    return cleanup ? cleanup->batchFilePaths() : QStringList();
}
