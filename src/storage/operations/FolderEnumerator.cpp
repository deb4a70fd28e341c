/*
 * Measures folders by recursive descent and tells a delegate about files, sizes and the end of the
 * walk. Both list walks come down to fastFolderSizeAtFSRef, which reads a folder in batches, calls
 * itself for subfolders and records each file in the shared list. The run flag starts clear, so it
 * must be set before a walk or every folder measures 0. Delegate calls arrive on the thread that
 * runs the walk, which is a worker thread for the two start methods. The file list has its own
 * lock because other threads may read or empty it meanwhile.
 */
#include "storage/operations/FolderEnumerator.h"

#include "platform/PropertyList.h"
#include "platform/WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

struct Entry {
    QString path;
    bool isFolder = false;
    quint64 size = 0;
};

// Lets unique_ptr close the folder on every way out of a walk; it is not called for a null
// pointer, so a failed opendir needs no extra check.
struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

// Up to `limit` entries of an open folder, with their folder flag and
// logical size; false at the end of the entries.
bool readBatch(DIR *dir, const QString &folder, int limit, std::vector<Entry> *batch)
{
    // A false result can still come with entries in the batch, so the caller must process the
    // batch before it stops. With exactly 1000 entries the first call returns true and the second
    // returns false with an empty batch.
    batch->clear();
    const int fd = dirfd(dir);
    while (int(batch->size()) < limit) {
        const dirent *item = readdir(dir);
        if (!item)
            return false;
        const char *name = item->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        struct stat info {};
        // Looks at the link itself, so a link to a folder counts as a file with the link's own
        // size and is not entered. An entry that cannot be examined, for instance because it has
        // just been deleted, is skipped.
        if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        Entry entry;
        entry.path = folder + QLatin1Char('/') + QFile::decodeName(name);
        entry.isFolder = S_ISDIR(info.st_mode);
        entry.size = entry.isFolder ? 0 : quint64(info.st_size);
        batch->push_back(std::move(entry));
    }
    return true;
}

} // namespace

FolderEnumerator::~FolderEnumerator() = default;

// The flag is cleared before the list is emptied; the other way round, a running walk could go on
// filling the emptied list.
void FolderEnumerator::stopEnumeration()
{
    mEnumerateFolder.store(false);
    QMutexLocker lock(&mFileListLock);
    mFileList.clear();
}

QHash<QString, quint64> FolderEnumerator::fileListWithSize() const
{
    QMutexLocker lock(&mFileListLock);
    return mFileList;
}

void FolderEnumerator::pause()
{
    QThread::msleep(kPauseMilliseconds);
}

void FolderEnumerator::recordFile(const QString &path, quint64 size)
{
    QMutexLocker lock(&mFileListLock);
    mFileList.insert(path, size);
}

quint64 FolderEnumerator::fastFolderSizeAtFSRef(const QString &folderPath)
{
    if (folderPath.isEmpty())
        return 0;
    // Takes off one trailing slash, since readBatch adds its own between folder and name. The root
    // keeps its slash for opendir.
    const QString folder = folderPath.size() > 1 && folderPath.endsWith(QLatin1Char('/')) ? folderPath.chopped(1)
                                                                                         : folderPath;
    std::unique_ptr<DIR, DirCloser> dir(opendir(QFile::encodeName(folder).constData()));
    if (!dir || !isEnumerating())
        return 0;

    quint64 total = 0;
    std::vector<Entry> batch;
    batch.reserve(kBatchSize);
    bool more = true;
    while (more && isEnumerating()) {
        // The root is passed as an empty prefix, so its entries become "/name" and not "//name".
        more = readBatch(dir.get(), folder == QLatin1String("/") ? QString() : folder, kBatchSize, &batch);
        for (int i = 0; i < int(batch.size()) && isEnumerating(); ++i) {
            const Entry &entry = batch[size_t(i)];
            if (entry.isFolder) {
                // The subfolder is walked while this folder stays open, so a deep tree holds one
                // open folder per level.
                total += fastFolderSizeAtFSRef(entry.path);
            } else {
                if (mDelegate)
                    mDelegate->didFoundFile(entry.path);
                total += entry.size;
                recordFile(entry.path, entry.size);
            }
            // A stop inside the subfolder or the delegate call skips the pause; the total so far
            // is still returned.
            if (!isEnumerating())
                break;
            // Index 0 counts as well, so each non-empty batch pauses after its first entry: 250
            // entries pause at 0, 100 and 200, about 30 ms together.
            if (i % kPauseEvery == 0)
                pause();
        }
    }
    return total;
}

// A path that is not a folder, including a link to one, is measured and recorded directly. If it
// cannot be examined it gives 0 and is not recorded.
quint64 FolderEnumerator::itemSize(const QString &path, bool *isFolder)
{
    QFileInfo info(path);
    *isFolder = info.isDir() && !info.isSymLink();
    if (*isFolder)
        return fastFolderSizeAtFSRef(path);
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) == 0) {
        recordFile(path, quint64(st.st_size));
        return quint64(st.st_size);
    }
    return 0;
}

void FolderEnumerator::removeItem(const QString &path)
{
    QFileInfo info(path);
    // A link is removed itself; its target is left alone.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void FolderEnumerator::getFolderSize(const QStringList &paths)
{
    // Read once at the start, so changing the mode during the walk does not affect it.
    const bool removeAfter = mIsWifiDeviceDelete();
    bool complete = true;
    for (const QString &path : paths) {
        if (!isEnumerating()) {
            complete = false;
            break;
        }
        if (mDelegate)
            mDelegate->willStartSizeCalculationForFolder(path);
        bool isFolder = false;
        const quint64 size = itemSize(path, &isFolder);
        if (!isFolder && mDelegate)
            mDelegate->didFoundFile(path);
        if (mDelegate)
            mDelegate->didCalculateSizeofFolder(QVariantMap{{path, size}});
        // Checked again after measuring, because a stop during the last path would otherwise pass
        // as a complete walk and allow the removal.
        if (!isEnumerating()) {
            complete = false;
            break;
        }
    }
    // Removing only after a complete walk keeps a stopped delete from
    // leaving the tree half gone while the caller believes nothing happened.
    if (removeAfter && complete) {
        for (const QString &path : paths)
            removeItem(path);
    }
    // Sent after any removal, and also after a stopped walk.
    if (mDelegate)
        mDelegate->didEndCalculation();
}

// Paths go straight to the folder walk, so one that names a plain file gives 0. A stopped walk
// still reports the partial size of its current path once before it returns.
void FolderEnumerator::FolderSize(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (mDelegate)
            mDelegate->willStartSizeCalculationForFolder(path);
        const quint64 size = fastFolderSizeAtFSRef(path);
        if (mDelegate)
            mDelegate->didCalculateSizeofFolder(QVariant::fromValue(size));
        if (!isEnumerating())
            return;
        if (mDelegate)
            mDelegate->didCalculateSizeofFolder(QVariant::fromValue(size), paths.first(), this);
    }
    if (mDelegate)
        mDelegate->didEndCalculation();
}

void FolderEnumerator::runDetached(std::function<void()> work)
{
    platform::WorkerThreads::start(std::move(work));
}

// The list is captured by value because the caller's may be gone when the walk runs.
void FolderEnumerator::startFolderSizeCalculation(const QStringList &paths)
{
    runDetached([this, paths] { FolderSize(paths); });
}

// The property list is read on the calling thread; only the walk moves to the worker. An empty
// list leads straight to didEndCalculation. This walk honours delete mode, unlike
// startFolderSizeCalculation.
void FolderEnumerator::startEnumeratorForBackupSetPath(const QString &plistPath)
{
    QStringList paths;
    for (const QVariant &value : platform::PropertyList::read(plistPath).toList())
        paths << value.toString();
    runDetached([this, paths] { getFolderSize(paths); });
}
