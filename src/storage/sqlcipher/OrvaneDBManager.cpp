/*
 * Collects paths of backed-up and deleted files and records them as change rows for the account's
 * listing database. Callers add paths to two sets, each behind its own lock; a worker pass empties
 * each set, sorts it and writes it as one transaction into a new temporary database, which becomes
 * visible to the merge only once committed and completed. A batch that cannot be opened or
 * committed goes back to its set, so its paths are tried again. The read queries don't touch the
 * queues: each one opens its own wrapper on the main listing file, with prefixes converted to the
 * same stored path form that the rows use.
 */
#include "storage/sqlcipher/OrvaneDBManager.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

#include <atomic>

namespace {

constexpr int kListingTickMilliseconds = 3000;
constexpr int kListingPacingEvery = 50;
constexpr int kListingPacingMilliseconds = 50;
constexpr int kDetailsFile = ApplicationFile::LDBDetailsFilePath;
constexpr int kListingFolder = ApplicationFile::LDBFolder;

// Not owning. The constructor sets it and the destructor clears it, so it follows the manager
// built last.
std::atomic<OrvaneDBManager *> gSharedManager{nullptr};

// Adds the time since the last count to a field of the clock, if one is set.
class BatchLap {
public:
    explicit BatchLap(OrvaneDBManager::BatchClock *clock) : mClock(clock)
    {
        if (mClock)
            mWatch.start();
    }
    // Adds to the field rather than replacing it, then restarts the watch, so successive counts
    // split the elapsed time without overlap.
    void count(qint64 OrvaneDBManager::BatchClock::*field)
    {
        if (mClock)
            mClock->*field += mWatch.nsecsElapsed();
        restart();
    }
    void restart()
    {
        if (mClock)
            mWatch.restart();
    }

private:
    OrvaneDBManager::BatchClock *mClock;
    QElapsedTimer mWatch;
};

// The machine folder starts the path as a whole component.
bool beginsWithFolder(const QString &path, const QString &folder)
{
    // With folder "/Mac1", both "/Mac1" and "/Mac1/a" match, but "/Mac10/a" doesn't, because the
    // character after the folder must be a slash. The size test comes first so that at() is never
    // asked for a position past the end.
    return path.startsWith(folder) && (path.size() == folder.size() || path.at(folder.size()) == u'/');
}

} // namespace

OrvaneDBManager *OrvaneDBManager::sharedDBManager()
{
    if (OrvaneDBManager *manager = gSharedManager.load())
        return manager;
    static QMutex creation;
    QMutexLocker locker(&creation);
    // Asked again under the lock: another thread may have created the manager between the first
    // look and getting the lock.
    if (OrvaneDBManager *manager = gSharedManager.load())
        return manager;
    // Nothing is stored here because the constructor registers the new object itself.
    return new OrvaneDBManager();
}

OrvaneDBManager::OrvaneDBManager(QObject *parent)
    : DBManagerWorker(kListingTickMilliseconds, kListingPacingEvery, kListingPacingMilliseconds)
{
    setParent(parent);
    gSharedManager.store(this);
    // The folder has to be known before the worker starts, since each batch creates its temporary
    // there.
    setPathToUpdate();
    startDBOperation();
}

OrvaneDBManager::~OrvaneDBManager()
{
    // What the queues hold is written before the immediate stop, within a bound.
    finishQueuedWrites(QDeadlineTimer(kEndWritesMs));
    // The worker's pass uses this class's queues and locks, so it has to end here, while those
    // members still exist.
    shutDownWorker();
    OrvaneDBManager *self = this;
    // Clears the shared pointer only if it still names this object; a manager built later stays
    // registered. The local copy is needed because the exchange writes to its first argument when
    // it fails.
    gSharedManager.compare_exchange_strong(self, nullptr);
}

void OrvaneDBManager::setMainController(QObject *controller)
{
    DBManagerWorker::setMainController(controller);
    setLDBDetailsPList();
}

void OrvaneDBManager::setPathToUpdate()
{
    setPathToUpdateFromApplicationFile(kListingFolder);
}

void OrvaneDBManager::setLDBDetailsPList()
{
    User *user = User::sharedUser();
    const bool zarn = user->isZarnUser();
    DetailsFileValues values;
    values.userName = zarn ? user->UserName() : user->LoggedUserName();
    values.password = zarn ? user->EncodedPwd() : user->LoggedPassword();
    values.privateKeyName = QStringLiteral("pvtkey");
    // Another program of the product marks the file while it works on the
    // listing.
    values.keepInProgressFileOf = user->LoggedUserName();
    // Only accounts that are not of the zarn kind get the two recalculation entries.
    if (!zarn)
        values.more = {{QStringLiteral("Should perform listing for recalculate"), true},
                       {QStringLiteral("Is listing done for recalculate"), false}};
    writeDetailsFile(kDetailsFile, values);
}

void OrvaneDBManager::addBackedUpFile(const QString &path)
{
    // Only a null path is refused here; an empty one that is not null passes. Adding a path twice
    // before the next pass leaves one entry.
    if (path.isNull() || path.startsWith(QStringLiteral("/private/")))
        return;
    QMutexLocker locker(&mBLock);
    mFilesToBackup.insert(path);
}

void OrvaneDBManager::addFileToDelete(const QString &path)
{
    if (path.isNull())
        return;
    QMutexLocker locker(&mDLock);
    mFilesToDelete.insert(path);
}

QStringList OrvaneDBManager::queuedDeletes() const
{
    // Sorted because a QSet has no dependable order. Paths the worker has already taken for a
    // batch are not included unless they are requeued.
    QMutexLocker locker(&mDLock);
    QStringList paths(mFilesToDelete.begin(), mFilesToDelete.end());
    paths.sort();
    return paths;
}

int OrvaneDBManager::queuedBackupCount() const
{
    QMutexLocker locker(&mBLock);
    return int(mFilesToBackup.size());
}

int OrvaneDBManager::queuedDeleteCount() const
{
    QMutexLocker locker(&mDLock);
    return int(mFilesToDelete.size());
}

void OrvaneDBManager::requeue(QSet<QString> &queue, QMutex &lock, const QStringList &paths)
{
    // Inserting into the set merges a returned path with the same path queued again meanwhile. An
    // empty list changes nothing.
    QMutexLocker locker(&lock);
    for (const QString &path : paths)
        queue.insert(path);
}

void OrvaneDBManager::updaterTimer()
{
    BatchLap lap(mClock);
    QStringList backups;
    {
        // The set is copied and emptied under one lock, so a path added meanwhile is either in
        // this batch or left for the next. The lock is released before the file work, so callers
        // that add paths don't wait for the disk.
        QMutexLocker locker(&mBLock);
        backups = QStringList(mFilesToBackup.begin(), mFilesToBackup.end());
        mFilesToBackup.clear();
    }
    // In path order the rows go into the tables' indexes in order too.
    std::sort(backups.begin(), backups.end());
    lap.count(&BatchClock::takeNs);
    if (!backups.isEmpty())
        threadToUpDateBackupFiles(backups);

    QStringList deletions;
    {
        // Deletions are taken after the backup batch has been written. Temporaries are replayed
        // oldest first, so a path found in both queues in one pass is inserted and then deleted.
        QMutexLocker locker(&mDLock);
        deletions = QStringList(mFilesToDelete.begin(), mFilesToDelete.end());
        mFilesToDelete.clear();
    }
    std::sort(deletions.begin(), deletions.end());
    if (!deletions.isEmpty())
        threadToUpDateDeleteFiles(deletions);

    // A requested stop takes effect only after a pass that found both queues empty. A batch that
    // failed and was requeued therefore gets another pass before the loop ends.
    if (backups.isEmpty() && deletions.isEmpty() && isStopRequested())
        endWorkerLoop();
}

std::unique_ptr<OVDatabaseWrapper> OrvaneDBManager::openTempDB()
{
    auto wrapper = std::make_unique<OVDatabaseWrapper>();
    QString error;
    // The empty name with false for listingCGI asks for a new temporary that stays open, not for
    // the main file.
    if (!wrapper->initializeDatabaseAtPathMainDBNameListingCGIError(pathToUpdate(), QString(), false, &error)) {
        StorageTrace::appInterface(QStringLiteral("Listing database temporary not created: %1").arg(error), true);
        return nullptr;
    }
    // One transaction around the whole batch lets closeTempDB keep all of its rows or none.
    wrapper->beginTransaction();
    return wrapper;
}

bool OrvaneDBManager::closeTempDB(OVDatabaseWrapper *wrapper)
{
    if (!wrapper)
        return false;
    SqlCipherDatabase *db = wrapper->dataBaseHandle();
    // Commits through the handle because the wrapper's commitTransaction returns nothing, and the
    // result decides whether the file is kept.
    const bool committed = db && db->commit();
    if (!committed) {
        // Nothing of the batch is in the file: drop the temporary so that a
        // retry does not write its rows twice.
        const QString path = wrapper->tempFilePath();
        StorageTrace::appInterface(QStringLiteral("Listing database batch not committed: %1")
                                       .arg(wrapper->lastErrorMessage()),
                                   true);
        wrapper->closeDatabase();
        QFile::remove(path);
        return false;
    }
    // Completing the file renames it from ".hct.progress" to ".hct", which is what the merge looks
    // for, so this must come after the commit.
    wrapper->unInitializeDatabase();
    return true;
}

bool OrvaneDBManager::threadToUpDateBackupFiles(const QStringList &paths)
{
    BatchLap lap(mClock);
    std::unique_ptr<OVDatabaseWrapper> wrapper = openTempDB();
    lap.count(&BatchClock::rowsNs);
    if (!wrapper) {
        requeue(mFilesToBackup, mBLock, paths);
        return false;
    }
    // Taken once, so every row of the batch uses the same machine folder and account kind.
    const ListingPathForm form = listingPathForm();
    // One row, refilled for every file: the INSERT change row of the
    // temporary.
    const QString na = QStringLiteral("NA");
    QVariantList row{QString(), QString(), qint64(0), na, na, false, QStringLiteral("INSERT"), na, na};
    int index = 0;
    for (; index < paths.size(); ++index) {
        // Rows written so far are still committed below. With 100 paths and a stop at index 40,
        // paths 0 to 39 stay in the temporary and 40 to 99 return to the queue.
        if (isImmediateStopRequested())
            break;
        const QString &path = paths.at(index);
        struct stat info {};
        // stat follows links, so a link to a file is recorded with its target's size and date.
        // Folders and paths that have vanished get no row and simply leave the queue.
        const bool isFile = ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
        lap.count(&BatchClock::fileChecksNs);
        if (isFile) {
            row[0] = form.of(path, true);
            row[1] = LocalDatabaseSupport::defaultDateText(qint64(info.st_mtim.tv_sec));
            row[2] = qint64(info.st_size);
            wrapper->insertValuesIntoTableError(row, OVDatabaseWrapper::kFileTableTemp, nullptr);
            lap.count(&BatchClock::rowsNs);
        }
        paceAfterEntry(index);
    }
    updateQuotaIfDue();
    // Drops the time spent since the last row, the quota check included, so that commitsNs covers
    // only closing the temporary.
    lap.restart();
    const bool closed = closeTempDB(wrapper.get());
    lap.count(&BatchClock::commitsNs);
    if (!closed) {
        // The whole list goes back, not just the rest, because closeTempDB keeps no row of a batch
        // that failed to commit.
        requeue(mFilesToBackup, mBLock, paths);
        return false;
    }
    // An immediate stop leaves the rest for the next start.
    requeue(mFilesToBackup, mBLock, paths.mid(index));
    return true;
}

// Writes one delete record per path into a temporary, with the same stop and requeue rules as the
// backup batch. On deduplicated accounts the paths are dropped and the result is still true.
bool OrvaneDBManager::threadToUpDateDeleteFiles(const QStringList &paths)
{
    // On deduplicated accounts the daemon keeps the listing itself.
    if (HCUtility::isDedupServer())
        return true;
    std::unique_ptr<OVDatabaseWrapper> wrapper = openTempDB();
    if (!wrapper) {
        requeue(mFilesToDelete, mDLock, paths);
        return false;
    }
    int index = 0;
    int written = 0;
    for (; index < paths.size(); ++index) {
        if (isImmediateStopRequested())
            break;
        const QString &path = paths.at(index);
        // An empty path skips the conversion, which would otherwise turn it into the machine
        // folder itself, such as "\\Mac1" for "/Mac1".
        const QString stored = path.isEmpty() ? path : ldbWindowsPathWithStringForBackup(path, true);
        QString error;
        if (!wrapper->deleteRecordShouldEncryptListingCGIError(stored, false, false, &error))
            StorageTrace::appInterface(QStringLiteral("deleteFilesFromLDB Error : %1").arg(error), false);
        ++written;
        if (written % kListingPacingEvery == 0)
            paceAfterEntry(0);
    }
    updateQuotaIfDue();
    if (!closeTempDB(wrapper.get())) {
        requeue(mFilesToDelete, mDLock, paths);
        return false;
    }
    requeue(mFilesToDelete, mDLock, paths.mid(index));
    return true;
}

void OrvaneDBManager::updateQuotaIfDue()
{
    if (User::sharedUser()->isZarnUser())
        return;
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(kDetailsFile);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // A missing entry reads as false, so the quota request is held back only while the file says
    // that an operation is in progress.
    if (platform::PropertyList::readDictionary(path).value(QStringLiteral("isLDBOperationInProgress")).toBool())
        return;
    postToController([](OVMainControllerInterface *c) { c->updateQuotaAfterBackupUsingLDB(); });
}

OrvaneDBManager::ListingPathForm OrvaneDBManager::listingPathForm() const
{
    OVMainControllerInterface *c = controller();
    // Without a controller the machine folder is empty, and paths are then converted without a
    // folder in front.
    return {c ? c->mpcName() : QString(), User::sharedUser()->isZarnUser()};
}

// For folder "/Mac1", the backup path "/Users/o'b/a.txt" becomes "\\Mac1\Users\o''b\a.txt": one
// leading backslash, then folder and path with their slashes turned. A path already inside the
// folder doesn't get it twice. A null path gives the folder alone, whatever forBackup says, or an
// empty string when there is no folder.
QString OrvaneDBManager::ListingPathForm::of(const QString &path, bool forBackup) const
{
    if (path.isNull() && machineFolder.isEmpty())
        return QStringLiteral("");
    const bool withFolder = path.isNull()
        || (forBackup && !machineFolder.isEmpty() && !beginsWithFolder(path, machineFolder));
    // One pass: storage-service accounts turn backslashes into "!%", every
    // "/" becomes a backslash and apostrophes are doubled.
    QString text(1 + 2 * ((withFolder ? machineFolder.size() : 0) + path.size()), Qt::Uninitialized);
    // The buffer is written without bounds checks. Its size covers the worst case: the leading
    // backslash plus two characters for each input character, so 31 for a folder of 5 and a path
    // of 10. A new replacement longer than two characters would need a larger buffer.
    QChar *out = text.data();
    *out++ = u'\\';
    auto append = [this, &out](const QString &part) {
        for (const QChar c : part) {
            if (c == u'\\' && isZarnAccount) {
                *out++ = u'!';
                *out++ = u'%';
            } else if (c == u'/') {
                *out++ = u'\\';
            } else if (c == u'\'') {
                *out++ = c;
                *out++ = c;
            } else {
                *out++ = c;
            }
        }
    };
    if (withFolder)
        append(machineFolder);
    append(path);
    // Cuts the buffer to what was written; the rest of it was never initialized.
    text.truncate(out - text.constData());
    return text;
}

QString OrvaneDBManager::ldbWindowsPathWithStringForBackup(const QString &path, bool forBackup) const
{
    return listingPathForm().of(path, forBackup);
}

QStringList OrvaneDBManager::getAllEntriesFromMainDB()
{
    OVDatabaseWrapper wrapper;
    return wrapper.SelectAllFilesUser(pathToUpdate(), User::sharedUser()->UserName());
}

QStringList OrvaneDBManager::getAllEntriesFromMainDBForRsyncWithPathLike(const QString &localPrefix)
{
    return listingScan().entriesForRsyncWithPathLike(localPrefix);
}

void OrvaneDBManager::setScanPaging(int rowsPerPage, int pauseMilliseconds)
{
    // Applies to scans taken from now on; a ListingScan already handed out keeps its own copy of
    // both values.
    mScanRowsPerPage = rowsPerPage;
    mScanPauseMilliseconds = pauseMilliseconds;
}

void OrvaneDBManager::getAllEntriesFromMainDBWithPathLike(const QString &localPrefix, const std::atomic<bool> *cancel)
{
    listingScan().entriesWithPathLike(localPrefix, cancel);
}

OrvaneDBManager::ListingScan OrvaneDBManager::listingScan() const
{
    // Copies everything a scan needs, so its methods run without reading the manager or the
    // controller again.
    ListingScan scan;
    scan.mFolder = pathToUpdate();
    scan.mUserName = User::sharedUser()->UserName();
    scan.mForm = listingPathForm();
    scan.mRowsPerPage = mScanRowsPerPage;
    scan.mPauseMilliseconds = mScanPauseMilliseconds;
    return scan;
}

QStringList OrvaneDBManager::ListingScan::entriesForRsyncWithPathLike(const QString &localPrefix) const
{
    OVDatabaseWrapper wrapper;
    return wrapper.SelectAllFilesForRsyncUserWithPathLike(mFolder, mUserName, mForm.of(localPrefix, true));
}

void OrvaneDBManager::ListingScan::entriesWithPathLike(const QString &localPrefix, const std::atomic<bool> *cancel) const
{
    OVDatabaseWrapper wrapper;
    wrapper.setScanPaging(mRowsPerPage, mPauseMilliseconds);
    // The flag is not owned and is read between rows, so it must outlive this call.
    wrapper.setCancelFlag(cancel);
    wrapper.setMpcName(mForm.machineFolder);
    // Returns nothing: the wrapper writes the scan's results to list files. The prefix gets the
    // machine folder in front, as the rows of backed-up files do.
    wrapper.SelectAllFilesUserWithPathLike(mFolder, mUserName, mForm.of(localPrefix, true));
}

QStringList OrvaneDBManager::getAllEntriesFromMainDBForMPC(const QString &)
{
    OVDatabaseWrapper wrapper;
    // The argument is not used. The null path makes the prefix the machine folder alone, so the
    // query is given this computer's folder.
    return wrapper.SelectAllFilesUserForMPC(pathToUpdate(), User::sharedUser()->UserName(),
                                            ldbWindowsPathWithStringForBackup(QString(), false));
}
