/*
 * Queues backed-up files and deletions by path in memory and writes them in batches to a drive
 * database. A periodic tick empties the queues under their locks and passes the contents to
 * short-lived threads, each of which opens its own temporary database, writes its rows and
 * commits. Whatever a batch could not commit goes back into the queues for a later tick. Deletions
 * on a dedup server are sent to the main controller as a message instead. The remaining methods
 * look paths up in the drive database and convert them to the form stored there.
 */
#include "storage/sqlcipher/LocalOrvaneDBManager.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/config/User.h"
#include "storage/sqlcipher/DataBaseWrapper.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>


namespace {

constexpr int kDriveTickMilliseconds = 10000;
constexpr int kDrivePacingEvery = 2;
constexpr int kDrivePacingMilliseconds = 2;
constexpr int kBackupDriveFolder = ApplicationFile::LDBLocalFolder;
constexpr int kRestoreDriveFolder = ApplicationFile::LDBLocalRestoreFolder;
constexpr int kDetailsFile = ApplicationFile::LDBDetailsLocalFilePath;
// During a local backup the queue waits for this many files.
constexpr int kRunningBackupBatch = 1000;

// Set by the constructor and cleared by the destructor, so it does not own the manager.
std::atomic<LocalOrvaneDBManager *> gSharedLocalManager{nullptr};

} // namespace

// Returns the registered manager or creates one. The first load avoids the mutex in the usual
// case; the second, under the mutex, catches a manager that another thread created while this one
// waited.
LocalOrvaneDBManager *LocalOrvaneDBManager::sharedDBManager()
{
    if (LocalOrvaneDBManager *manager = gSharedLocalManager.load())
        return manager;
    static QMutex creation;
    QMutexLocker locker(&creation);
    if (LocalOrvaneDBManager *manager = gSharedLocalManager.load())
        return manager;
    // Nothing is stored here because the constructor registers the new object itself.
    return new LocalOrvaneDBManager();
}

LocalOrvaneDBManager::LocalOrvaneDBManager(QObject *parent)
    : DBManagerWorker(kDriveTickMilliseconds, kDrivePacingEvery, kDrivePacingMilliseconds)
    , commonDatabaseHandler(std::make_unique<DataBaseWrapper>())
{
    setParent(parent);
    gSharedLocalManager.store(this);
    setPathToUpdate();
    startDBOperation();
}

LocalOrvaneDBManager::~LocalOrvaneDBManager()
{
    // What the queues hold is written before the immediate stop, within a
    // bound: a deletion lost here shows a gone file next session.
    finishQueuedWrites(QDeadlineTimer(kEndWritesMs));
    shutDownWorker();
    // The batch threads captured this object and use its queues and locks, so they must be
    // finished before the members are destroyed.
    waitForBatches();
    LocalOrvaneDBManager *self = this;
    // Clears the shared pointer only if it still names this object, so a manager constructed later
    // stays registered.
    gSharedLocalManager.compare_exchange_strong(self, nullptr);
}

void LocalOrvaneDBManager::setMainController(QObject *controller)
{
    DBManagerWorker::setMainController(controller);
    setLDBDetailsPList();
}

void LocalOrvaneDBManager::setPathToUpdate()
{
    setPathToUpdateFromApplicationFile(kBackupDriveFolder);
}

void LocalOrvaneDBManager::setPathToUpdateForLocalRestore()
{
    setPathToUpdateFromApplicationFile(kRestoreDriveFolder);
}

void LocalOrvaneDBManager::setLDBDetailsPList()
{
    User *user = User::sharedUser();
    DetailsFileValues values;
    values.userName = user->UserName();
    values.password = user->Password();
    values.privateKeyName = QStringLiteral("key");
    writeDetailsFile(kDetailsFile, values);
}

// Queues one file under its path; a second record for the same path replaces the first. A path
// under /private/, or a record without a VersionNumber, enters mZarnInfo only. Since batches walk
// mFilesToBackup, such a record produces no row and is dropped at the next drain.
void LocalOrvaneDBManager::addBackedUpFile(const QVariantMap &record)
{
    const QString path = record.value(QStringLiteral("filename")).toString();
    if (record.isEmpty() || path.isEmpty())
        return;
    // One lock covers both maps, so a tick cannot take a version without its record.
    QMutexLocker locker(&mBLock);
    mZarnInfo[path] = record;
    if (!path.startsWith(QStringLiteral("/private/")) && record.contains(QStringLiteral("VersionNumber")))
        mFilesToBackup[path] = record.value(QStringLiteral("VersionNumber"));
}

// A null path is ignored, while adding the same path twice leaves one entry.
void LocalOrvaneDBManager::addFileToDelete(const QString &path)
{
    if (path.isNull())
        return;
    QMutexLocker locker(&mDLock);
    mFilesToDelete.insert(path);
}

// Counts what is waiting now; entries already handed to a running batch are not included.
int LocalOrvaneDBManager::queuedBackupCount() const
{
    QMutexLocker locker(&mBLock);
    return int(mFilesToBackup.size());
}

int LocalOrvaneDBManager::queuedDeleteCount() const
{
    QMutexLocker locker(&mDLock);
    return int(mFilesToDelete.size());
}

// Puts entries of a failed or interrupted batch back without overwriting newer ones. If version 3
// of a file failed to commit and version 4 was queued meanwhile, version 4 stays and 3 is dropped.
void LocalOrvaneDBManager::requeueBackups(const QVariantMap &versions, const QVariantMap &records)
{
    QMutexLocker locker(&mBLock);
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        if (!mFilesToBackup.contains(it.key()))
            mFilesToBackup[it.key()] = it.value();
        if (!mZarnInfo.contains(it.key()) && records.contains(it.key()))
            mZarnInfo[it.key()] = records.value(it.key());
    }
}

void LocalOrvaneDBManager::requeueDeletions(const QStringList &paths)
{
    QMutexLocker locker(&mDLock);
    for (const QString &path : paths)
        mFilesToDelete.insert(path);
}

// Runs the work on a new thread and keeps the pointer so the thread can be joined later. Finished
// threads are deleted here first, which keeps the list from growing with every tick.
void LocalOrvaneDBManager::startBatch(std::function<void()> work)
{
    QMutexLocker locker(&mBatchLock);
    for (auto it = mBatches.begin(); it != mBatches.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = mBatches.erase(it);
        } else {
            ++it;
        }
    }
    QThread *thread = QThread::create(std::move(work));
    mBatches << thread;
    // Started while the lock is held, so waitForBatches cannot pick up an unstarted thread, for
    // which wait() would return at once.
    thread->start();
}

void LocalOrvaneDBManager::afterLastTick()
{
    waitForBatches();
}

// Takes the list under the lock but waits outside it, so startBatch is not blocked by a long
// write. A batch started after the swap is not waited for.
void LocalOrvaneDBManager::waitForBatches()
{
    QList<QThread *> batches;
    {
        QMutexLocker locker(&mBatchLock);
        batches.swap(mBatches);
    }
    for (QThread *thread : batches) {
        thread->wait();
        delete thread;
    }
}

void LocalOrvaneDBManager::updaterTimer()
{
    QVariantMap batch;
    {
        QMutexLocker locker(&mBLock);
        // With a local backup running, 999 queued files are left for a later tick and 1000 are
        // taken; when ending, any number is taken. The return also leaves the deletions queued
        // until a later tick.
        if (mIsLocalBackupRunning() && mFilesToBackup.size() < kRunningBackupBatch && !isEnding())
            return;
        batch[QStringLiteral("ZarnInfo")] = mZarnInfo;
        batch[QStringLiteral("backupFileSet")] = mFilesToBackup;
        mZarnInfo.clear();
        mFilesToBackup.clear();
    }
    const bool haveBackups = !batch.value(QStringLiteral("backupFileSet")).toMap().isEmpty();
    // The batch is captured by value because the thread outlives this call.
    if (haveBackups)
        startBatch([this, batch] { threadToUpDateBackupFiles(batch); });

    QStringList deletions;
    {
        QMutexLocker locker(&mDLock);
        deletions = QStringList(mFilesToDelete.begin(), mFilesToDelete.end());
        mFilesToDelete.clear();
    }
    // Deletions are already out of the queue at this point, so each branch must hand them on or
    // put them back.
    if (!deletions.isEmpty()) {
        if (HCUtility::isDedupServer()) {
            OVMainControllerInterface *c = controller();
            const QVariantMap data{{QStringLiteral("deleteArray"), deletions},
                                   {QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                   {QStringLiteral("mpcName"), c ? c->mpcName() : QString()},
                                   {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                                   {QStringLiteral("JobType"), QStringLiteral("IntBackup")},
                                   {QStringLiteral("State"), QStringLiteral("Start")},
                                   {QStringLiteral("isRemoteStart"), QStringLiteral("0")},
                                   {QStringLiteral("Location"), QStringLiteral("Local")}};
            const QVariantMap message{{QStringLiteral("type"), QStringLiteral("DeleteFilesFromDB")},
                                      {QStringLiteral("data"), data}};
            // With no controller object there is nobody to receive the message, so the paths are
            // queued again for the next tick.
            if (controllerObject())
                postToController([message](OVMainControllerInterface *target) {
                    target->sendDataTag(message, QStringLiteral("BackupRestore"));
                });
            else
                requeueDeletions(deletions);
        } else {
            startBatch([this, deletions] { threadToUpDateDeleteFiles(deletions); });
        }
    } else if (isStopRequested() && !haveBackups) {
        endWorkerLoop();
    }
}

// Opens a new temporary database in the given folder, which the caller then owns. A null result
// means nothing was opened, and the batch methods answer it by requeueing everything they were
// given.
std::unique_ptr<LocalOVDatabaseWrapper> LocalOrvaneDBManager::openTemporaryIn(int applicationFile)
{
    // Each batch takes its own folder, so concurrent batches never move
    // each other's temporary to the other drive.
    const QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(applicationFile);
    if (folder.isEmpty())
        return nullptr;
    auto wrapper = std::make_unique<LocalOVDatabaseWrapper>();
    if (!wrapper->initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), 0, nullptr))
        return nullptr;
    return wrapper;
}

std::unique_ptr<LocalOVDatabaseWrapper> LocalOrvaneDBManager::openTempDB()
{
    return openTemporaryIn(kBackupDriveFolder);
}

// The deletion batches use this folder, while the backup batches use the one from openTempDB.
std::unique_ptr<LocalOVDatabaseWrapper> LocalOrvaneDBManager::openTempDBForLocalRestore()
{
    return openTemporaryIn(kRestoreDriveFolder);
}

// Commits and closes the batch. False means that nothing from it may be counted as written, so
// callers must requeue the whole batch, not just the tail.
bool LocalOrvaneDBManager::closeTempDB(LocalOVDatabaseWrapper *wrapper)
{
    if (!wrapper)
        return false;
    if (!wrapper->commitTransaction()) {
        const QString path = wrapper->tempFilePath();
        StorageTrace::appInterface(QStringLiteral("Drive database batch not committed: %1").arg(wrapper->lastErrorMessage()),
                                   true);
        wrapper->removeDataBaseAtPath(path);
        return false;
    }
    wrapper->unInitializeDatabase();
    return true;
}

// Writes one row for each queued file that still exists and is not a directory; other paths are
// passed over and not requeued. Runs on a batch thread, with its own copies of the maps, so no
// queue lock is held during the writes.
bool LocalOrvaneDBManager::threadToUpDateBackupFiles(const QVariantMap &batch)
{
    const QVariantMap versions = batch.value(QStringLiteral("backupFileSet")).toMap();
    const QVariantMap records = batch.value(QStringLiteral("ZarnInfo")).toMap();
    if (versions.isEmpty())
        return true;
    std::unique_ptr<LocalOVDatabaseWrapper> wrapper = openTempDB();
    if (!wrapper) {
        StorageTrace::appInterface(QStringLiteral("Drive database temporary not created; %1 files kept").arg(versions.size()),
                                   true);
        requeueBackups(versions, records);
        return false;
    }
    OVMainControllerInterface *c = controller();
    const QString backupFolder = c ? c->currentBackupPath() : QString();
    QVariantMap notWritten;
    int index = 0;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it, ++index) {
        // After an immediate stop the loop goes on only to collect the remaining entries, which
        // are requeued once the rows written so far are committed.
        if (isImmediateStopRequested()) {
            notWritten.insert(it.key(), it.value());
            continue;
        }
        const QString path = it.key();
        const QFileInfo info(path);
        if (info.exists() && !info.isDir()) {
            QString drivePath = path;
            // An index list inside the backup folder is stored relative to it: with the folder
            // /Vol/B, /Vol/B/a.idxlist becomes /a.idxlist.
            if (path.endsWith(QStringLiteral(".idxlist")) && !backupFolder.isEmpty() && drivePath.startsWith(backupFolder))
                drivePath.remove(0, backupFolder.size());
            QDateTime modified = info.lastModified();
            if (!modified.isValid())
                modified = QDateTime::currentDateTime();
            const QVariantMap record = records.value(path).toMap();
            const QString na = QStringLiteral("NA");
            // The values are positional, so their order must match what the insert expects.
            const QVariantList values{ldbWindowsPathWithStringForBackup(drivePath, true),
                                      LocalDatabaseSupport::driveDateText(modified),
                                      qint64(info.size()), na, na, false, na, na, it.value(),
                                      record.value(QStringLiteral("folderID")), record.value(QStringLiteral("mpcName")),
                                      record.value(QStringLiteral("encFilename"))};
            // A single missing value drops the row. A record without folderID, for instance,
            // yields an invalid QVariant here and the file is not inserted.
            bool complete = true;
            for (const QVariant &value : values)
                complete = complete && value.isValid() && !value.isNull();
            if (complete)
                wrapper->insertRecordShouldEncryptListingCGIError(values, false, 0, nullptr);
        }
        if ((index + 1) % 2 == 0)
            paceAfterEntry(0);
    }
    // Read before the close, but reported only after a successful commit, since a failed batch is
    // requeued and would be counted again.
    const int unrecorded = wrapper->unrecordedNames();
    if (!closeTempDB(wrapper.get())) {
        // The full map already contains the entries in notWritten, so they need no separate
        // requeue here.
        requeueBackups(versions, records);
        return false;
    }
    if (unrecorded > 0) {
        mUnrecordedFiles += unrecorded;
        StorageTrace::appInterface(QStringLiteral("%1 backed-up files not recorded in the drive database: each has a "
                                                  "name that differs only by case from one in its folder")
                                       .arg(unrecorded),
                                   true);
    }
    if (!notWritten.isEmpty())
        requeueBackups(notWritten, records);
    return true;
}

bool LocalOrvaneDBManager::threadToUpDateDeleteFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    std::unique_ptr<LocalOVDatabaseWrapper> wrapper = openTempDBForLocalRestore();
    if (!wrapper) {
        StorageTrace::appInterface(QStringLiteral("Drive database temporary not created; %1 deletions kept").arg(paths.size()),
                                   true);
        requeueDeletions(paths);
        return false;
    }
    // Declared outside the loop because its final value marks the first path not handled.
    int index = 0;
    for (; index < paths.size(); ++index) {
        if (isImmediateStopRequested())
            break;
        QString error;
        // A failed deletion is traced and the loop moves on; the path counts as handled and is not
        // requeued if the commit succeeds.
        if (!wrapper->deleteRecordShouldEncryptListingCGIError(paths.at(index), false, 0, &error))
            StorageTrace::appInterface(QStringLiteral("deleteFilesFromLDB Error : %1").arg(error), false);
        if ((index + 1) % 2 == 0)
            paceAfterEntry(0);
    }
    const bool closed = closeTempDB(wrapper.get());
    // With five paths and a stop at index 3, a successful commit requeues the last two. After a
    // full run mid() yields an empty list, and a failed commit requeues all five.
    requeueDeletions(closed ? paths.mid(index) : paths);
    return closed;
}

QStringList LocalOrvaneDBManager::getAllEntriesFromMainDB()
{
    // The drive database offers no listing of every path; nothing asks.
    return {};
}

QStringList LocalOrvaneDBManager::getAllEntriesFromMainDBForMPC(const QString &)
{
    return {};
}

// Lists the stored files below a directory, or returns the path itself if it is recorded as a
// file. An empty list stands both for no match and for a database that could not be opened.
QStringList LocalOrvaneDBManager::getAllEntriesFromMainDBWithPathLike(const QString &path)
{
    // The path may still point at the restore folder after setPathToUpdateForLocalRestore, so it
    // is set back before opening.
    setPathToUpdate();
    LocalOVDatabaseWrapper wrapper;
    if (!wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(pathToUpdate(), User::sharedUser()->UserName(), 1, nullptr))
        return {};
    // The first component is removed only to test for a directory on this disk; the database is
    // queried with the full path.
    const QString local = TextExtensions::removeFirstPathComponent(path);
    if (!local.isEmpty() && HCUtility::isDirectory(local))
        return wrapper.getAllFilesInside(path).value_or(QStringList());
    return wrapper.doesFileExistOnPortable(path) ? QStringList{path} : QStringList();
}

// Puts the machine folder in front of a path unless it is already there. A null path asks for the
// folder alone, in backslash form with single quotes doubled: a/b'c gives \a\b''c.
QString LocalOrvaneDBManager::ldbWindowsPathWithStringForBackup(const QString &path, bool forBackup) const
{
    OVMainControllerInterface *c = controller();
    QString machineFolder = c ? c->mpcName() : QString();
    if (path.isNull()) {
        if (machineFolder.isEmpty())
            return QStringLiteral("");
        machineFolder.replace(u'/', u'\\');
        machineFolder.replace(QStringLiteral("'"), QStringLiteral("''"));
        return u'\\' + machineFolder;
    }
    if (!forBackup)
        return path;
    if (mIsWifiDevice())
        machineFolder = machineFolder.toUpper();
    if (machineFolder.isEmpty())
        return path;
    // Matches whole components only: the folder /mac matches /mac and /mac/x but not /macbook/x.
    const auto beginsWith = [](const QString &text, const QString &folder) {
        return text.startsWith(folder) && (text.size() == folder.size() || text.at(folder.size()) == u'/');
    };
    if (beginsWith(path, machineFolder))
        return path;
    // Handles a path that has the machine folder without its first character: for /mac, the path
    // mac/x becomes /mac/x, whereas /Users/a falls through and becomes /mac/Users/a.
    const QString bare = machineFolder.mid(1);
    if (!bare.isEmpty() && beginsWith(path, bare))
        return u'/' + path;
    return machineFolder + path;
}
