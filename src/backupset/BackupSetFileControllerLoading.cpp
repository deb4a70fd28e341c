// Lazy child loading: one folder listed per load, on a thread of its own;
// the children installed on the main thread; partly selected folders below
// an opened one expanded by a worker on the serial queue.

#include "backupset/BackupSetFileController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/HomeFolders.h"
#include "platform/MainThread.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"
#include "session/AccountFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kPacingEvery = 5000;


bool endsWithAny(const QString &path, const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (!entry.isEmpty() && path.endsWith(entry))
            return true;
    }
    return false;
}

bool existsOnDisk(const QString &treePath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(platform::StartupVolume::diskPath(treePath)).constData(), &info) == 0;
}

// Every entry but "." and "..", in the folder's own order: what QDir lists
// with all entries, hidden and system ones included, without the file
// information it makes per entry. A name that is not valid text is shown
// decoded as well as it can be; its own bytes go into unkept, if given.
QStringList entryNames(const QByteArray &folder, QHash<QString, QByteArray> *unkept)
{
    QStringList names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const QString decoded = QFile::decodeName(name);
        if (unkept && QFile::encodeName(decoded) != QByteArrayView(name))
            unkept->insert(decoded, QByteArray(name));
        names.append(decoded);
    }
    ::closedir(dir);
    return names;
}

// The home folder's tree path and every ancestor of it.
bool isHomeOrAncestor(const QString &treePath)
{
    const QString home = TreeViewController::homeFolderNodePath();
    return platform::StartupVolume::isAtOrBelow(home, treePath);
}

} // namespace

struct BackupSetFileController::LoadContext {
    TreeViewNodePtr folder;
    QString folderPath;
    quint64 generation = 0;
    qint64 inheritedState = 0;
    bool folderExcluded = false;
    bool folderIsRoot = false;
    bool folderIsVolume = false;
    bool readAttributes = true;
    // The saved set below the folder as the load starts, by entry name.
    TreeViewController::SavedEntries savedEntries;
    QStringList homeTopPaths;
    // The saved entries listed, by their place in the saved set's order.
    std::vector<std::pair<qsizetype, QString>> savedChildren;
    // The listed folder, open once: each entry is read relative to it.
    int folderFd = -1;
    // Listed names that are not valid text, with their own bytes.
    QHash<QString, QByteArray> unkeptNames;
    // The folder's path on disk. When its tree path does not name it (a
    // name above it is not valid text), every entry's does not either.
    QByteArray folderBytes;
    bool folderUnkept = false;
    ~LoadContext()
    {
        if (folderFd >= 0)
            ::close(folderFd);
    }
};

QString BackupSetFileController::rootPath() const
{
    return platform::MountRoot::path();
}

void BackupSetFileController::setUpRoot()
{
    mTree.setDelegate(this);
    mTree.setRootNodeWithPath(rootPath());
    if (!mTree.mDummyNode())
        mTree.setDummyNodeWithMessage(HCLocalizedString(QStringLiteral("Loading...")));
}

void BackupSetFileController::setSortOrder(qint64 key, bool ascending)
{
    mSortDirectionKey.store(key);
    mSortAscending.store(ascending);
    mTree.setSortKey(key);
}

void BackupSetFileController::setMDefaultExcludeFilesArray(const QStringList &paths)
{
    QMutexLocker locker(&mDefaultExcludeLock);
    mDefaultExclude = paths;
}

QStringList BackupSetFileController::mDefaultExcludeFilesArray() const
{
    QMutexLocker locker(&mDefaultExcludeLock);
    return mDefaultExclude;
}

qint64 BackupSetFileController::isThreadRunning() const
{
    std::lock_guard<std::mutex> locker(mLoadCount);
    return mRunning;
}

bool BackupSetFileController::isParentNodeExistForNode(const QString &path, const QList<TreeViewNodePtr> &nodes)
{
    bool absent = true;
    for (const TreeViewNodePtr &node : nodes) {
        if (node->fullPath() == path)
            absent = false;
    }
    return absent;
}

void BackupSetFileController::onMainThread(quint64 generation, std::function<void()> work)
{
    QMetaObject::invokeMethod(
        &mMainContext,
        [this, generation, work = std::move(work)] {
            if (generation == mGeneration.load())
                work();
        },
        Qt::QueuedConnection);
}

void BackupSetFileController::reloadData()
{
    const quint64 current = mGeneration.load();
    onMainThread(current, [this] {
        if (mOutline)
            mOutline->reloadData();
    });
}

void BackupSetFileController::fetchchildrenForItem(const TreeViewNodePtr &folder)
{
    if (mCancel.load() || !folder)
        return;
    const std::optional<quint64> current = reserveLoad(folder);
    if (!current)
        return;
    mLoadPool.start([this, folder, current] { fetchAndProcessChildInBackground(folder, *current); });
}

bool BackupSetFileController::isLoading(const TreeViewNodePtr &folder) const
{
    std::lock_guard<std::mutex> locker(mLoadCount);
    return mLoading.contains(folder.get());
}

bool BackupSetFileController::endLoad(const TreeViewNodePtr &folder, quint64 generation)
{
    std::lock_guard<std::mutex> locker(mLoadCount);
    if (generation == mGeneration.load()) {
        mLoading.remove(folder.get());
        if (--mRunning == 0)
            mLoadsEnded.notify_all();
        return mRunning == 0;
    }
    if (--mOlderRunning == 0)
        mOlderLoadsEnded.notify_all();
    return false;
}

void BackupSetFileController::startNewGeneration()
{
    std::lock_guard<std::mutex> locker(mLoadCount);
    mOlderRunning += mRunning;
    mRunning = 0;
    mLoading.clear();
    {
        // A new tree lists its names again.
        QMutexLocker unkeptLocker(&mUnkeptLock);
        mUnkeptNamePaths.clear();
    }
    ++mGeneration;
    mLoadsEnded.notify_all();
    // A root load already waiting is now one of the older loads: it must
    // wake and end, or it would wait for a count that includes itself.
    mOlderLoadsEnded.notify_all();
}

std::optional<quint64> BackupSetFileController::reserveLoad(const TreeViewNodePtr &folder)
{
    std::lock_guard<std::mutex> locker(mLoadCount);
    // A second load of a folder would build its children twice, the second
    // time without the saved ticks the first one took.
    if (mLoading.contains(folder.get()))
        return std::nullopt;
    mLoading.insert(folder.get());
    ++mRunning;
    return mGeneration.load();
}

void BackupSetFileController::startReservedLoad(const TreeViewNodePtr &folder, quint64 generation)
{
    if (mCancel.load() || generation != mGeneration.load()) {
        endLoad(folder, generation);
        return;
    }
    mLoadPool.start([this, folder, generation] { fetchAndProcessChildInBackground(folder, generation); });
}

void BackupSetFileController::waitForLoadsThen(std::function<void()> work)
{
    const auto runOnMain = [this](std::function<void()> step) {
        QMetaObject::invokeMethod(&mMainContext, std::move(step), Qt::QueuedConnection);
    };
    if (isThreadRunning() == 0) {
        runOnMain(std::move(work));
        return;
    }
    mLoadPool.start([this, work = std::move(work), runOnMain]() mutable {
        std::unique_lock<std::mutex> locker(mLoadCount);
        while (mRunning > 0 && !mDestroying.load()) {
            if (!mLoadsEnded.wait_for(locker, std::chrono::seconds(1),
                                      [this] { return mRunning == 0 || mDestroying.load(); })) {
                HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
                    QStringLiteral("addDefaultBackupset isThreadRunnin = %1\n").arg(mRunning), true);
            }
        }
        locker.unlock();
        if (!mDestroying.load())
            runOnMain(std::move(work));
    });
}

// The new root's listing waits for the loads of trees thrown away, on its
// own thread; the main thread never waits.
void BackupSetFileController::waitForOlderLoads(quint64 generation)
{
    std::unique_lock<std::mutex> locker(mLoadCount);
    mOlderLoadsEnded.wait(locker, [this, generation] {
        return mOlderRunning == 0 || mCancel.load() || generation != mGeneration.load();
    });
}

std::optional<QByteArray> BackupSetFileController::unkeptDiskBytes(const QString &treePath) const
{
    QMutexLocker locker(&mUnkeptLock);
    if (mUnkeptNamePaths.isEmpty())
        return std::nullopt;
    // The nearest listed entry at or above the path whose name is not text.
    for (QString above = treePath; above.size() > 1; above = treeParentPath(above)) {
        if (const auto found = mUnkeptNamePaths.constFind(above); found != mUnkeptNamePaths.constEnd())
            return *found + QFile::encodeName(treePath.mid(above.size()));
    }
    return std::nullopt;
}

QByteArray BackupSetFileController::diskBytes(const QString &treePath) const
{
    if (std::optional<QByteArray> unkept = unkeptDiskBytes(treePath))
        return *std::move(unkept);
    return QFile::encodeName(platform::StartupVolume::diskPath(treePath));
}

std::optional<QStringList> BackupSetFileController::listFolder(const QString &folderPath, QString *error,
                                                               QHash<QString, QByteArray> *unkeptNames) const
{
    if (const QString refused = mListingRefusal ? mListingRefusal(folderPath) : QString(); !refused.isEmpty()) {
        if (error)
            *error = refused;
        return std::nullopt;
    }
    QStringList names;
    QByteArray diskFolder;
    if (folderPath == rootPath()) {
        // The startup disk under its name, then the volumes of the mount root.
        names << platform::StartupVolume::name();
        diskFolder = QFile::encodeName(platform::MountRoot::path());
    } else {
        diskFolder = diskBytes(folderPath);
    }
    struct stat info {};
    const bool exists = ::stat(diskFolder.constData(), &info) == 0;
    if (!names.isEmpty() && !(exists && S_ISDIR(info.st_mode)))
        return names;
    if (!exists || !S_ISDIR(info.st_mode) || ::access(diskFolder.constData(), R_OK) != 0) {
        if (error)
            *error = exists ? QStringLiteral("Permission denied") : QStringLiteral("No such file or directory");
        return std::nullopt;
    }
    const QStringList entries = entryNames(diskFolder, unkeptNames);
    if (names.isEmpty())
        return entries;
    // Only the startup disk's name can appear twice (a volume named like it).
    names.reserve(entries.size() + 1);
    for (const QString &entry : entries) {
        if (entry != names.first())
            names << entry;
    }
    return names;
}

QVariantMap BackupSetFileController::historyList() const
{
    switch (ownerKind()) {
    case BackupSetOwnerKind::OnlineBackupView: {
        // Through the account files: a save still on the worker is what
        // the lists hold. Unreadable reads as empty, as before.
        QVariantMap list = files().readList(applicationFile(ApplicationFile::DedupBackupsetSize)).value_or(QVariantMap());
        const QVariantMap network =
            files().readList(applicationFile(ApplicationFile::networkDriveSizePath)).value_or(QVariantMap());
        for (auto it = network.cbegin(); it != network.cend(); ++it)
            list.insert(it.key(), it.value());
        return list;
    }
    case BackupSetOwnerKind::LocalBackupSetWindow:
        return files().readList(applicationFile(ApplicationFile::LocalBackupsetSizePath)).value_or(QVariantMap());
    case BackupSetOwnerKind::Other:
        break;
    }
    return {};
}

QString BackupSetFileController::historyTreePath(const QString &key) const
{
    if (!key.startsWith(QLatin1Char('/')))
        return QLatin1Char('/') + key;
    if (platform::StartupVolume::isAtOrBelow(key, platform::MountRoot::path()))
        return key;
    return platform::StartupVolume::path() + key;
}

bool BackupSetFileController::historyNodeIsFile(const QString &key, const QVariant &entry) const
{
    if (ownerKind() == BackupSetOwnerKind::LocalBackupSetWindow)
        return !QFileInfo(key).suffix().isEmpty();
    return entrySaysFile(entry);
}

bool BackupSetFileController::entrySaysFile(const QVariant &entry)
{
    return entry.metaType().id() == QMetaType::QVariantMap
           && entry.toMap().value(QStringLiteral("IsFile")).toString() == QLatin1String("1");
}

QList<TreeViewNodePtr> BackupSetFileController::historyNodes(LoadContext &load)
{
    QList<TreeViewNodePtr> nodes;
    const QVariantMap list = historyList();
    const QString &folderPath = load.folderPath;
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const QString path = historyTreePath(it.key());
        QString parent = treeParentPath(path);
        const QString parentName = parent.section(QLatin1Char('/'), -1);
        if (const qsizetype dot = parentName.lastIndexOf(QLatin1Char('.')); dot > 0)
            parent.chop(parentName.size() - dot);
        if (existsOnDisk(path))
            continue;
        QString nodePath;
        bool isFile = false;
        if (parent == folderPath) {
            nodePath = path;
            isFile = historyNodeIsFile(it.key(), it.value());
        } else if (!existsOnDisk(parent) && parent.startsWith(folderPath + QLatin1Char('/'))) {
            const QString first = parent.mid(folderPath.size() + 1).section(QLatin1Char('/'), 0, 0);
            nodePath = treePathJoin(folderPath, first);
            if (existsOnDisk(nodePath))
                continue;
        } else {
            continue;
        }
        if (!isParentNodeExistForNode(nodePath, nodes))
            continue;
        QMutexLocker locker(&mTree.mutex());
        if (load.generation != mGeneration.load())
            return {};
        const TreeViewNodePtr node =
            TreeViewNode::create(nodePath, load.folder, 1, false, QString(), QString(), QVariant(), &mTree.mMapTable());
        node->setMSize(0);
        node->setIsExcluded(false);
        node->setIsAFile(isFile);
        node->setIsExpanded(!isFile && nodePath != path);
        node->setIsHistorySet(true);
        nodes.append(node);
    }
    return nodes;
}

// One listed entry as a node; nothing when it is skipped, a null node when
// the load must end (a newer tree took over).
std::optional<TreeViewNodePtr> BackupSetFileController::buildChild(LoadContext &load, const QString &name,
                                                                   const QString &path)
{
    if (!load.folderIsRoot && load.folderIsVolume && endsWithAny(path, mDefaultExcludeFilesArray())
        && !isHomeOrAncestor(path))
        return std::nullopt;
    const bool excluded = mExclusions.isExcluded(path, load.folderExcluded);
    struct stat info {};
    bool haveAttributes = false;
    // By the entry's own bytes: the text shown may not name it.
    const auto unkeptName = load.unkeptNames.constFind(name);
    const QByteArray nameBytes = unkeptName != load.unkeptNames.constEnd() ? *unkeptName : QFile::encodeName(name);
    std::optional<QByteArray> unkeptPath;
    if (load.folderUnkept || unkeptName != load.unkeptNames.constEnd())
        unkeptPath = (load.folderBytes.endsWith('/') ? load.folderBytes : load.folderBytes + '/') + nameBytes;
    const auto diskPath = [&] {
        return unkeptPath ? *unkeptPath : QFile::encodeName(platform::StartupVolume::diskPath(path));
    };
    if (load.readAttributes) {
        haveAttributes = load.folderFd >= 0
                             ? ::fstatat(load.folderFd, nameBytes.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                             : ::lstat(diskPath().constData(), &info) == 0;
        if (!haveAttributes) {
            struct stat folderInfo {};
            if (::lstat(load.folderBytes.constData(), &folderInfo) == 0)
                return std::nullopt;
            load.readAttributes = false;
        }
    }
    // The one lstat answers for anything but a link, which is followed.
    struct stat followed {};
    const bool isFolder = haveAttributes && !S_ISLNK(info.st_mode)
                              ? S_ISDIR(info.st_mode)
                              : ::stat(diskPath().constData(), &followed) == 0 && S_ISDIR(followed.st_mode);
    const qint64 bytes = haveAttributes && !isFolder ? static_cast<qint64>(info.st_size) : 0;
    // A file's size text is made from its bytes when its row is drawn, not
    // for every entry of a large folder here.
    const QString sizeText = isFolder ? QStringLiteral("-") : QString();
    const QVariant modified =
        // In UTC: the time zone is applied once a row is drawn, not per entry.
        haveAttributes ? QVariant(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC)) : QVariant();

    QMutexLocker locker(&mTree.mutex());
    if (load.generation != mGeneration.load())
        return TreeViewNodePtr();
    qint64 state = load.inheritedState;
    if (const auto saved = load.savedEntries.saved.constFind(name); saved != load.savedEntries.saved.constEnd()) {
        // Taken out of the saved set when the node is installed.
        load.savedChildren.emplace_back(*saved, path);
        state = 1;
    } else if (load.savedEntries.holding.contains(name)) {
        state = -1;
    }
    const TreeViewNodePtr node =
        TreeViewNode::createChild(name, path, load.folder, state, false, sizeText, modified, &mTree.mMapTable());
    if (unkeptPath) {
        QMutexLocker unkeptLocker(&mUnkeptLock);
        mUnkeptNamePaths.insert(path, *unkeptPath);
    }
    if (isFolder)
        node->setMSize(bytes);
    else
        node->setSizeShownFromBytes(bytes);
    node->setIsExcluded(excluded);
    node->setIsExpanded(false);
    node->setIsAFile(!isFolder);
    return node;
}

void BackupSetFileController::fetchAndProcessChildInBackground(const TreeViewNodePtr &folder, quint64 generation)
{
    bool installed = false;
    [&] {
        if (mCancel.load())
            return;
        LoadContext load;
        load.folder = folder;
        load.folderPath = folder->fullPath();
        load.generation = generation;
        load.folderIsRoot = folder == mTree.mRootItem();
        if (load.folderIsRoot)
            waitForOlderLoads(generation);
        if (mLoadHook)
            mLoadHook(load.folderPath);
        if (mCancel.load() || generation != mGeneration.load() || !shouldListFolder(load.folderPath))
            return;
        QString error;
        std::optional<QStringList> names = listFolder(load.folderPath, &error, &load.unkeptNames);
        if (!names) {
            if (tracesListingFailure()) {
                HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
                    QStringLiteral(" fetchAndProcessChildInBackground-FilePath:%1 :errorInfo: %2\n")
                        .arg(load.folderPath, error),
                    true);
            }
            names = QStringList();
            if (tracesListingFailure() && error.contains(QLatin1String("Permission denied")) && load.folderIsRoot)
                names = QStringList{platform::StartupVolume::name()};
        }
        load.inheritedState = folder->checkState() == 1 ? 1 : 0;
        load.folderExcluded = folder->isExcluded();
        load.folderIsVolume = !load.folderIsRoot && HCUtility::isVolume(platform::StartupVolume::diskPath(load.folderPath));
        const bool showHidden = HCUtility::ShowHiddenFilesKey();
        const QString home = TreeViewController::homeFolderNodePath();
        for (const QString &top : platform::HomeFolders::standardFolders())
            load.homeTopPaths << home + QLatin1Char('/') + top;

        // The root mixes the startup disk in under its name: its entries are
        // read by their paths.
        const std::optional<QByteArray> unkeptFolder = unkeptDiskBytes(load.folderPath);
        load.folderUnkept = unkeptFolder.has_value();
        load.folderBytes =
            unkeptFolder ? *unkeptFolder : QFile::encodeName(platform::StartupVolume::diskPath(load.folderPath));
        if (!load.folderIsRoot)
            load.folderFd = ::open(load.folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        load.savedEntries = mTree.savedEntriesOf(load.folderPath);
        QList<TreeViewNodePtr> children = historyNodes(load);
        children.reserve(children.size() + names->size());
        mTree.mMapTable().reserveMore(names->size());
        qsizetype counted = 0;
        for (const QString &name : std::as_const(*names)) {
            const QString path = treePathJoin(load.folderPath, name);
            if (!listsEntry(path))
                continue;
            if (mCancel.load())
                return;
            if (!showHidden && name.startsWith(QLatin1Char('.')))
                continue;
            if (++counted % kPacingEvery == 0) {
                if (mPacingPause)
                    mPacingPause();
                else
                    QThread::sleep(1);
            }
            const std::optional<TreeViewNodePtr> child = buildChild(load, name, path);
            if (!child)
                continue;
            if (!*child)
                return;
            if (!load.homeTopPaths.contains(path))
                children.append(*child);
        }
        if (mCancel.load())
            return;
        if (mShouldExpandDefaultSet.load())
            fetchDefaultBackupSet(folder);
        sortLoadedChildren(children);
        // In the saved set's order, for the one ordered pass that takes them:
        // their places are known, no names are compared.
        std::sort(load.savedChildren.begin(), load.savedChildren.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList savedChildren;
        savedChildren.reserve(static_cast<qsizetype>(load.savedChildren.size()));
        for (auto &entry : load.savedChildren)
            savedChildren.append(std::move(entry.second));
        const qsizetype listed = names->size();
        onMainThread(generation, [this, folder, children, listed, generation,
                                  saved = std::make_shared<const QStringList>(std::move(savedChildren))] {
            takeSavedPaths(saved, 0, generation);
            installChildren(folder, children, listed);
        });
        installed = true;
    }();
    if (endLoad(folder, generation) && installed)
        reloadData();
}

// The nodes hold the listed folder's saved paths now: they leave the saved
// set, a slice per turn of the event loop, as taking a large folder's at once
// would freeze the window. Until then a path is in both, which every reader
// allows and every toggle clears (it erases the paths at and below the node).
void BackupSetFileController::takeSavedPaths(const std::shared_ptr<const QStringList> &saved, qsizetype from,
                                             quint64 generation)
{
    constexpr qsizetype kSlice = 20000;
    const qsizetype to = std::min(saved->size(), from + kSlice);
    auto taken = std::make_shared<std::vector<SavedPathSet::node_type>>(
        mTree.takeSavedPaths(from == 0 && to == saved->size() ? *saved : saved->mid(from, to - from)));
    // Freeing a large folder's paths is left to a load thread.
    if (!taken->empty())
        mLoadPool.start([taken = std::move(taken)]() mutable { taken.reset(); });
    if (to < saved->size())
        onMainThread(generation, [this, saved, to, generation] { takeSavedPaths(saved, to, generation); });
}

// By name first, then by the outline's column: the name order breaks the
// column's ties. One pass when the outline sorts by name.
void BackupSetFileController::sortLoadedChildren(QList<TreeViewNodePtr> &children) const
{
    const qint64 key = mSortDirectionKey.load();
    const bool ascending = mSortAscending.load();
    sortSiblingsByName(children, key != TreeViewController::SortByName || ascending);
    if (key == TreeViewController::SortByName)
        return;
    if (const auto sorted = TreeViewController::sortArray(children, ascending, key))
        children = *sorted;
}

void BackupSetFileController::installChildren(const TreeViewNodePtr &folder, QList<TreeViewNodePtr> children,
                                              qsizetype listed)
{
    if (listed == 1 && !children.isEmpty() && children.first()->checkState() == 1) {
        folder->setCheckBoxState(1);
        TreeViewNodePtr node = folder;
        for (TreeViewNodePtr ancestor = node->parent(); ancestor && ancestor->numberOfChildren() == 1;
             ancestor = ancestor->parent()) {
            ancestor->setCheckBoxState(1);
            node = ancestor;
        }
    }
    folder->children();
    folder->setChildren(children);
    if (!children.isEmpty()) {
        const quint64 current = mGeneration.load();
        const QStringList expandItems = mExpandItems;
        mSerialQueue.start([this, folder, children, expandItems, current] {
            runExpansionWorker(folder, children, expandItems, current);
        });
    }
}

void BackupSetFileController::runExpansionWorker(const TreeViewNodePtr &folder, const QList<TreeViewNodePtr> &children,
                                                 const QStringList &expandItems, quint64 generation)
{
    (void)folder;
    const QString startup = platform::StartupVolume::path();
    const QString homePath = QDir::homePath();
    const QString usrPath = startup + QLatin1Char('/') + homePath.section(QLatin1Char('/'), 1, 1);
    const QString usersPath = startup + homePath;
    const QStringList special = {usrPath, startup, usersPath};
    const TreeViewNodePtr placeholder = mTree.mDummyNode();
    QStringList skippedFolders = platform::HomeFolders::standardFolders();
    if (const QString mail = platform::HomeFolders::mailFolder(); !mail.isEmpty())
        skippedFolders << mail;
    for (const TreeViewNodePtr &child : children) {
        if (child->checkState() != -1 || child == placeholder)
            continue;
        const QString path = child->fullPath();
        bool insideHomeFolder = false;
        for (const QString &skipped : skippedFolders) {
            if (platform::StartupVolume::isAtOrBelow(path, usersPath + QLatin1Char('/') + skipped))
                insideHomeFolder = true;
        }
        for (const QString &expanded : expandItems) {
            if (special.contains(expanded) && insideHomeFolder)
                continue;
            if (!platform::StartupVolume::isAtOrBelow(path, expanded))
                continue;
            onMainThread(generation, [this, child] {
                if (child->numberOfChildren() > 0 || !mOutline)
                    return;
                mCallFromDelegate = true;
                mOutline->expandItem(child);
                mCallFromDelegate = false;
            });
        }
    }
}

void BackupSetFileController::refreshLocalView()
{
    mExpandItems.clear();
    mCollapseItems.clear();
    rebuildHomeChain();
    setSortOrder(TreeViewController::SortByName, true);
    mCancel.store(true);
    mShouldExpandDefaultSet.store(true);
    startNewGeneration();
    mTree.clearAllNodes();
    mCancel.store(false);
    setUpRoot();
    if (mOutline)
        mOutline->resetData();
}

void BackupSetFileController::RefreshWithoutinitialize()
{
    mCancel.store(true);
    startNewGeneration();
    mTree.clearAllNodes();
    if (mOutline)
        mOutline->resetData();
}

void BackupSetFileController::RefreshWithinitialize()
{
    mCancel.store(false);
    setUpRoot();
    if (mOutline)
        mOutline->resetData();
}
