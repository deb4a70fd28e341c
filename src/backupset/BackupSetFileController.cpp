/*
 * Keeps the tree's set of chosen paths in step with the files on disk: it picks files by owner
 * kind, turns saved paths into tree paths, and writes lists and flags at once or as one batch. A
 * background save runs the ordinary saveDataToDisk while mBackgroundSave is filled, so the write
 * helpers append to the batch and the read helpers look there first. The batch then goes to the
 * account files, whose answer runs the follow-up callbacks and everyone waiting under the same
 * key. Paths of set files that could not be read stay in mUnreadSetFiles, and set writes to them
 * are refused until the user changes the set or a load succeeds.
 */
#include "backupset/BackupSetFileController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"
#include "platform/MountRoot.h"
#include "platform/MountWatcher.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"
#include "platform/VolumeSource.h"
#include "session/Session.h"
#include "storage/operations/FolderEnumerator.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kHistoryFileKey = QStringLiteral("BackupSetHistoryFileName");
const QString kHistoryFileDefault = QStringLiteral("BackupSetHistory.archive");

} // namespace

BackupSetFileController::BackupSetFileController()
    : mProbe(std::make_unique<NetworkDiskProbe>([this] {
        // Rows and size lists may have been made before the probe had its facts, so its answer
        // refreshes both. The outline is null until setOutline is called.
        if (mOutline)
            mOutline->reloadData();
        rerunSizeLists();
    }))
{
    mTree.setDelegate(this);
    // A load may sit on a slow mount; others must not queue behind it.
    mLoadPool.setMaxThreadCount(256);
    // A single thread runs the expansion steps one at a time, so two of them never overlap.
    mSerialQueue.setMaxThreadCount(1);
}

BackupSetFileController::~BackupSetFileController()
{
    stopBackgroundWork();
    // The tree is a member and outlives this body; without a delegate it cannot call back into a
    // controller that is half gone.
    mTree.setDelegate(nullptr);
}

void BackupSetFileController::stopBackgroundWork()
{
    // The flags go up before any thread is stopped, woken or waited for, so that whatever wakes
    // below already finds them set.
    mCancel.store(true);
    mDestroying.store(true);
    mCancelSizes.store(true);
    {
        QMutexLocker sizes(&mSizeLock);
        for (FolderEnumerator *walk : std::as_const(mSizeWalks))
            walk->stopEnumeration();
    }
    {
        // The generation changes under the mutex that belongs to the condition variables;
        // otherwise a waiter could test the old value and then sleep through the notify that
        // follows.
        std::lock_guard<std::mutex> locker(mLoadCount);
        ++mGeneration;
    }
    mOlderLoadsEnded.notify_all();
    mLoadsEnded.notify_all();
    // Both locks are released by now. Holding one here would hang the wait if a running task
    // needed it to finish.
    mLoadPool.waitForDone();
    mSerialQueue.waitForDone();
}

BackupSetOwnerKind BackupSetFileController::ownerKind() const
{
    // Without an owner the kind is Other, which gives an empty data path, and the set writers
    // refuse an empty path.
    return mOwner ? mOwner->ownerKind() : BackupSetOwnerKind::Other;
}

QString BackupSetFileController::applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

QString BackupSetFileController::pathForDataFile() const
{
    switch (ownerKind()) {
    case BackupSetOwnerKind::OnlineBackupView:
        return applicationFile(ApplicationFile::BackupsetPath);
    case BackupSetOwnerKind::LocalBackupSetWindow:
        return applicationFile(ApplicationFile::LocalBackupsetPath);
    case BackupSetOwnerKind::Other:
        break;
    }
    return QString();
}

// The archive lives in the user's folder under a configured name, never in
// the working directory.
QString BackupSetFileController::pathForHistoryFile() const
{
    // A text equal to its own key counts as not configured. A slash, "." or ".." would point
    // outside the user's folder or at a folder, so "a/b" falls back to the default name as well.
    QString name = HCLocalizedString(kHistoryFileKey);
    if (name.isEmpty() || name == kHistoryFileKey || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        name = kHistoryFileDefault;
    // An empty folder gives an empty path; joining it anyway would put the archive at the root of
    // the disk.
    const QString folder = applicationFile(ApplicationFile::UserFolder);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

void BackupSetFileController::saveHistoryDataToDisk()
{
    if (HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist())
        return;
    const QString path = pathForHistoryFile();
    // The folder is not created here: if it does not exist, the history is not saved and nothing
    // is reported.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).path()).isDir())
        return;
    // The reader accepts only a variant list whose entries are all strings, so the set is stored
    // in that form.
    QVariantList history;
    for (const QString &entry : mTree.getHistorySet())
        history.append(entry);
    platform::KeyedArchive::archiveToFile(path, history, QStringLiteral("root"), platform::FileAccess::Secret);
}

QSet<QString> BackupSetFileController::readHistoryArchive() const
{
    const QString path = pathForHistoryFile();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QVariant root = platform::KeyedArchive::unarchiveFile(path, {});
    // A set of texts only; anything else adds nothing.
    if (root.metaType().id() != QMetaType::QVariantList)
        return {};
    QSet<QString> paths;
    for (const QVariant &entry : root.toList()) {
        // One entry that is not a string discards the whole archive, those already collected
        // included: "/a" followed by a number gives an empty set.
        if (entry.metaType().id() != QMetaType::QString)
            return {};
        paths.insert(entry.toString());
    }
    return paths;
}

void BackupSetFileController::clearBackupSet()
{
    mTree.setMBackupSet({});
}

void BackupSetFileController::addPathForBackup(const QString &path, bool shouldSave)
{
    (void)shouldSave; // the drop handlers save afterwards
    QString treePath = path;
    if (!platform::StartupVolume::isAtOrBelow(path, platform::MountRoot::path()))
        treePath = platform::StartupVolume::treePath(path);
    // The tree path need not exist on disk, so the date is read through its disk path. A missing
    // file gives an invalid date.
    const QDateTime modified = QFileInfo(platform::StartupVolume::diskPath(treePath)).lastModified();
    mTree.addNodeWithPath(treePath, 1, true, QStringLiteral("-"), QString(), modified);
}

QString BackupSetFileController::usedBytesText(const QString &volumePath)
{
    const std::optional<platform::VolumeSpace> space = platform::VolumeSource::space(volumePath);
    if (!space || space->total == 0)
        return QStringLiteral("0");
    return QString::number(space->used);
}

bool BackupSetFileController::isVolumePath(const QString &path, const QStringList &mountedVolumes)
{
    // The root counts as a volume even when the list lacks it. Other paths must match an entry
    // exactly, so a trailing slash makes the difference.
    return path == QLatin1String("/") || mountedVolumes.contains(path);
}

AccountFiles &BackupSetFileController::files() const
{
    return AccountFiles::of(mSession);
}

namespace {

// The content the save in progress gives the file, the last one given.
const QVariant *collected(const QList<AccountFiles::FileWrite> *writes, const QString &path)
{
    if (!writes)
        return nullptr;
    // A save can write the same path twice, so the search runs from the end and the later content
    // wins. Raw writes hold bytes, not a list, and are passed over. The pointer leads into the
    // batch, so callers must copy the content before anything more is appended.
    for (auto write = writes->crbegin(); write != writes->crend(); ++write) {
        if (write->path == path && !write->raw)
            return &write->content;
    }
    return nullptr;
}

} // namespace

QStringList BackupSetFileController::readPathArray(const QString &path, bool *ok) const
{
    // A later step of the same save must see what an earlier step decided, which is not on disk
    // yet.
    if (const QVariant *content = collected(mBackgroundSave ? &mBackgroundSave->writes : nullptr, path)) {
        if (ok)
            *ok = true;
        return content->toStringList();
    }
    // A failed read and an empty set both return an empty list; only ok tells them apart.
    const std::optional<QStringList> paths = files().readSet(path);
    if (ok)
        *ok = paths.has_value();
    return paths.value_or(QStringList());
}

QSet<QString> BackupSetFileController::readPathSet(const QString &path) const
{
    // Duplicates collapse here, and a file that could not be read looks like an empty set.
    const QStringList paths = readPathArray(path);
    return QSet<QString>(paths.cbegin(), paths.cend());
}

QVariantMap BackupSetFileController::readDictionary(const QString &path) const
{
    if (const QVariant *content = collected(mBackgroundSave ? &mBackgroundSave->writes : nullptr, path))
        return content->toMap();
    return files().readList(path).value_or(QVariantMap());
}

bool BackupSetFileController::writeSetFile(const QString &path, const QStringList &paths)
{
    if (path.isEmpty() || keepsUnreadSetFile(path))
        return false;
    if (mBackgroundSave) {
        // Marked as required, which makes this path the key of the save. True only means that the
        // write was collected; whether it reached the disk is told later through afterSetSaved.
        mBackgroundSave->writes.append({path, AccountFiles::setContent(paths), true, false});
        return true;
    }
    return files().writeSet(path, paths);
}

bool BackupSetFileController::writePathArray(const QString &path, const QStringList &paths)
{
    if (path.isEmpty() || keepsUnreadSetFile(path))
        return false;
    if (mBackgroundSave) {
        // Unlike writeSetFile, this write is not marked as required, so it does not name the save.
        mBackgroundSave->writes.append({path, AccountFiles::setContent(paths), false, false});
        return true;
    }
    return files().writeSet(path, paths);
}

bool BackupSetFileController::writeDictionary(const QString &path, const QVariantMap &dictionary)
{
    if (path.isEmpty())
        return false;
    if (mBackgroundSave) {
        mBackgroundSave->writes.append({path, dictionary, false, false});
        return true;
    }
    return files().writeList(path, dictionary);
}

void BackupSetFileController::pauseAfterFailure() const
{
    if (mRetryDelayMs > 0)
        QThread::msleep(static_cast<unsigned long>(mRetryDelayMs));
}

bool BackupSetFileController::writeDictionaryWithRetries(const QString &path, const QVariantMap &dictionary)
{
    // The pause follows the last failure too, so at the default 1000 ms a complete failure takes
    // about three seconds. While a batch is collected, the first attempt succeeds for any path
    // that is not empty.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (writeDictionary(path, dictionary))
            return true;
        pauseAfterFailure();
    }
    return false;
}

void BackupSetFileController::writeFlagFile(const QString &path)
{
    if (mUserNameText.isEmpty() || path.isEmpty())
        return;
    if (mBackgroundSave) {
        // Marked as raw, so the bytes are never handed back as a list or dictionary by the read
        // helpers.
        mBackgroundSave->writes.append({path, mUserNameText.toUtf8(), false, true});
        return;
    }
    platform::AtomicFile::write(path, mUserNameText.toUtf8());
}

void BackupSetFileController::writeExpandFlags(bool networkListEmpty, bool setExpanded)
{
    QVariantMap changes;
    changes.insert(QStringLiteral("IsMappedDriveSelectedForBackup"),
                   networkListEmpty ? QStringLiteral("NO") : QStringLiteral("YES"));
    // Without setExpanded the stored IsExpanded value stays untouched. With it, an empty network
    // list gives "NO" for the mapped drive and "YES" for IsExpanded; a list with entries gives the
    // reverse.
    if (setExpanded)
        changes.insert(QStringLiteral("IsExpanded"), networkListEmpty ? QStringLiteral("YES") : QStringLiteral("NO"));
    if (!mBackgroundSave) {
        files().updateExpandFlags(changes);
        return;
    }
    const QString path = applicationFile(ApplicationFile::ExpendCollapse);
    if (path.isEmpty())
        return;
    // Flags already collected replace those from the file, so two calls within one save build on
    // each other.
    std::optional<QVariantMap> flags = files().readList(path);
    if (const QVariant *content = collected(&mBackgroundSave->writes, path))
        flags = content->toMap();
    // Writing only the changes would lose the other entries of a file that could not be read, so
    // it is left alone.
    if (!flags)
        return;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        flags->insert(it.key(), it.value());
    mBackgroundSave->writes.append({path, *flags, false, false});
}

void BackupSetFileController::afterSetSaved(std::function<void()> saved, std::function<void()> failed)
{
    // A second call during the same save replaces both callbacks. Outside a background save only
    // saved is run, at once, and failed is not used.
    if (mBackgroundSave) {
        mBackgroundSave->saved = std::move(saved);
        mBackgroundSave->failed = std::move(failed);
        return;
    }
    if (saved)
        saved();
}

void BackupSetFileController::saveDataToDiskInBackground()
{
    saveDataToDiskInBackground(nullptr);
}

void BackupSetFileController::saveDataToDiskInBackground(std::function<void(bool written)> done)
{
    // Until the reset below, the write helpers append here instead of writing. A nested background
    // save would replace this batch, so saveDataToDisk must not start one.
    mBackgroundSave.emplace();
    const bool made = saveDataToDisk();
    // The batch is taken out and the member reset before any callback runs, so a callback may
    // write directly or start a save of its own.
    BackgroundSave save = std::move(*mBackgroundSave);
    mBackgroundSave.reset();
    // A save that stopped halfway is dropped whole, so none of its collected lists reaches the
    // disk. One that succeeded without any writes answers true at once.
    if (!made || save.writes.isEmpty()) {
        if (done)
            done(made);
        return;
    }
    // A save is known by its set file: a newer save of the same set wins.
    QString key = save.writes.constLast().path;
    // The first required write names the save. For A, B (required), C the key is B; with none
    // required it stays C, the last one.
    for (const AccountFiles::FileWrite &write : std::as_const(save.writes)) {
        if (write.required) {
            key = write.path;
            break;
        }
    }
    // Registered before the save is handed over, so that its answer finds the waiter in place.
    if (done)
        mSaveWaiters[key].append(std::move(done));
    files().saveLater(
        key, save.writes, &mMainContext,
        [this, key, saved = std::move(save.saved), failed = std::move(save.failed)](bool written, const QString &) {
            // The save's own follow-up runs before the waiters hear. Their list is taken out of
            // the hash first, so a waiter that saves the same set again joins a new list.
            if (written && saved)
                saved();
            else if (!written && failed)
                failed();
            // Those waiting for an older save of the set that this one
            // replaced hear with it.
            for (const std::function<void(bool)> &waiting : mSaveWaiters.take(key))
                waiting(written);
        },
        mRetryDelayMs);
}

std::optional<NetworkDiskProbe::Facts> BackupSetFileController::entryFacts(const QString &path,
                                                                          const QStringList &mountedVolumes) const
{
    // A direct read could block on a slow server, so network paths get only what the probe knows.
    // An empty result is made good when the probe answers and the size lists are run again.
    if (HCUtility::IsNetworkDrive(path))
        return mProbe->facts(path);
    return NetworkDiskProbe::read(path, mountedVolumes);
}

void BackupSetFileController::traceUnreadableSetFile(const QString &path)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("The backup set file %1 could not be read; it is left as it is.\n").arg(path), true);
}

void BackupSetFileController::setFileUnread(const QString &path)
{
    traceUnreadableSetFile(path);
    // Remembered even without an outline; setOutline shows the notice once there is one.
    mUnreadSetFiles.insert(path);
    if (mOutline)
        mOutline->showSetNotice(unreadSetNotice());
}

QString BackupSetFileController::unreadSetNotice()
{
    return HCLocalizedString(
        QStringLiteral("The backup set could not be read. It is left as it is until you choose what to back up."));
}

void BackupSetFileController::setOutline(TreeOutline *outline)
{
    mOutline = outline;
    if (mOutline && !mUnreadSetFiles.isEmpty())
        mOutline->showSetNotice(unreadSetNotice());
}

bool BackupSetFileController::keepsUnreadSetFile(const QString &path) const
{
    // The path must be spelled just as setFileUnread received it, since the lookup compares plain
    // text.
    if (!mUnreadSetFiles.contains(path))
        return false;
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("The backup set file %1 is not written: it could not be read and the set was not changed.\n")
            .arg(path),
        true);
    return true;
}

void BackupSetFileController::userChangedSet()
{
    if (mUnreadSetFiles.isEmpty())
        return;
    // Call this before saving the user's change, or keepsUnreadSetFile still refuses the write. It
    // releases all unread files together, not just one.
    mUnreadSetFiles.clear();
    if (mOutline)
        mOutline->showSetNotice(QString());
}

void BackupSetFileController::reportFailedSetWrite(const QStringList &list, const QString &path)
{
    // All three texts go into one arg call, which fills the places in a single pass; with chained
    // calls a "%2" inside a path would be replaced too.
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Failed to store array : %1 \n for path : %2 state is : %3")
            .arg(list.join(QStringLiteral(", ")), path, QStringLiteral("0")),
        true);
    // Without a session the failure is only traced.
    if (mSession) {
        mSession->askUser(
            HCLocalizedString(QStringLiteral("The backup set could not be saved to %1. Check that its folder can be written."))
                .arg(path),
            {HCLocalizedString(QStringLiteral("OK"))});
    }
}

QString BackupSetFileController::toTreePath(const QString &savedPath, bool remote)
{
    const QString mountRoot = platform::MountRoot::path();
    // Tested first so that a path already in tree form does not get the volume prefix twice.
    if (platform::StartupVolume::isAtOrBelow(savedPath, mountRoot))
        return savedPath;
    // If the startup volume were "/Volumes/Disk", "/" would become exactly that, without the
    // trailing slash that plain joining leaves. "/Users/a" would become "/Volumes/Disk/Users/a",
    // and a local "Users/a" would become "/Users/a".
    if (savedPath == QLatin1String("/"))
        return platform::StartupVolume::path();
    if (savedPath.startsWith(QLatin1Char('/')) || remote)
        return platform::StartupVolume::path() + savedPath;
    return QLatin1Char('/') + savedPath;
}

void BackupSetFileController::handOverSavedSet(const QSet<QString> &treePaths)
{
    // The files read this time hold the set the tree now has.
    if (!mUnreadSetFiles.isEmpty()) {
        // Must come before saveDataToDisk below, whose set write would otherwise be refused.
        mUnreadSetFiles.clear();
        if (mOutline)
            mOutline->showSetNotice(QString());
    }
    // The tree gets the set before the saves, because the history is written from what the tree
    // holds.
    mTree.setMBackupSet(SavedPathSet(treePaths.cbegin(), treePaths.cend()));
    if (!mLoadOnlyReads) {
        saveHistoryDataToDisk();
        saveDataToDisk();
    }
    // The exclusion lists are rebuilt after a load that only reads as well, since this touches the
    // lists in memory and not the saved set.
    initializePartialExlusion();
    initializeUserExlusion();
    populateProfileSpecificDefaultExcludeArrary();
}
