#pragma once

#include "backupset/BackupSetOwner.h"
#include "backupset/ExclusionLists.h"
#include "backupset/NetworkDiskProbe.h"
#include "backupset/TreeOutline.h"
#include "backupset/TreeViewController.h"
#include "session/AccountFiles.h"
#include "platform/NotificationCenter.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What the online, local and network-drive tree controllers share: the tree
// model they own, the files their owner picks, the history archive, the
// conversion of saved real paths into tree paths, and whole atomic writes
// with the retries the daemon's readers expect.
class AccountFiles;
class FolderEnumerator;
class Session;
namespace platform {
class MountWatcher;
}

class BackupSetFileController : public TreeViewControllerProtocol,
                                public LocalTreeDelegate,
                                public folderEnumeratorDelegateProtocol {
public:
    // What the user reads where a saved set that could not be read is shown.
    static QString unreadSetNotice();
    BackupSetFileController();
    ~BackupSetFileController() override;

    TreeViewController &mController() { return mTree; }
    void setOwner(BackupSetOwner *owner) { mOwner = owner; }
    BackupSetOwner *owner() const { return mOwner; }
    // Asks the user about failures; handed over by the view that owns the
    // tree, from its own session (which outlives the tree).
    void setSession(Session *session) { mSession = session; }
    Session *session() const { return mSession; }
    void setMUserName(const QString &userName) { mUserNameText = userName; }
    QString mUserName() const { return mUserNameText; }
    // Pause between attempts at a size or dedup list.
    void setRetryDelayMs(int milliseconds) { mRetryDelayMs = milliseconds; }

    // 20 or 22 by owner; empty for any other owner.
    QString pathForDataFile() const;
    QString pathForHistoryFile() const;
    void saveHistoryDataToDisk() override;
    // saveDataToDisk with its files written on the account files' worker:
    // the lists are made now, the writes leave the main thread, the last
    // save asked for wins and the owner hears of it once it is on disk.
    void saveDataToDiskInBackground() override;
    // The same; done hears whether the set file was written, once it is on
    // disk (at once when the save could not start). A save replaced by a
    // newer one of the same set before it ran answers with the newer one.
    void saveDataToDiskInBackground(std::function<void(bool written)> done);
    void clearBackupSet();
    void addPathForBackup(const QString &path, bool shouldSave);
    void isDummyNodePresent() override {}

    // Rebuilt from the exclusion store at each load of the set.
    virtual void initializePartialExlusion() { mExclusions.initializePartialExlusion(mUserNameText); }
    virtual void initializeUserExlusion() { mExclusions.initializeUserExlusion(mUserNameText); }
    virtual void populateProfileSpecificDefaultExcludeArrary()
    {
        mExclusions.populateProfileSpecificDefaultExcludeArrary(mUserNameText);
    }
    ExclusionLists &exclusions() { return mExclusions; }
    // The context menu's exclude item: toggles the exclusion of the clicked
    // row, store first (BackupSetFileControllerExclusions.cpp).
    void excludefilePath(const TreeViewNodePtr &clickedNode);
    // The settings view's edits ("Remove", "add", the pattern set).
    void ExlucdeFiles(const platform::Notification &notification);

    // --- The outline's questions (main thread).
    void initialize();
    void awakeFromNib();
    // A new, empty tree and fresh lists.
    void initializeTreeView();
    // The set was reset from outside: every tick goes.
    virtual void changePermission();
    // Null item: the top level.
    qsizetype numberOfChildrenOfItem(const TreeViewNodePtr &item);
    bool isItemExpandable(const TreeViewNodePtr &item) const;
    // By column identifier: "FileName", "Size", "Date Modified", else the
    // check state, brought in line with a checked or unchecked parent.
    QVariant objectValueForColumn(const QString &column, const TreeViewNodePtr &node) const;
    bool isItemNotExcluded(const TreeViewNodePtr &node) const;
    struct RowLook {
        enum Text { Black, White, Red, DarkGrey };
        Text text = Black;
        bool placeholder = false;
        bool historyFolder = false;
        bool checkBoxEnabled = true;
    };
    // How a row is drawn; clears a stale exclusion mark, marks a row under
    // an excluded parent.
    RowLook rowLook(const TreeViewNodePtr &node, bool selected) const;
    void outlineViewItemDidCollapse(const TreeViewNodePtr &item);
    void outlineViewItemDidExpand(const TreeViewNodePtr &item);
    // Double click: opens or closes a row that is not excluded.
    void expandeNode(const TreeViewNodePtr &node);
    void outlineViewSortDescriptorsDidChange(qint64 key, bool ascending);
    // The check box of a row was clicked; the toggle runs on the main thread.
    virtual void toggleCheckBoxState(const TreeViewNodePtr &node);
    // Dropped file paths join the set; false when refused.
    bool acceptDrop(const QStringList &paths);
    QStringList currentPath() const { return mCurrentPath; }
    void setContextMenuPresented(bool presented) { mContextMenuPresented = presented; }
    bool isContextMenuPresented() const { return mContextMenuPresented; }

    // --- Volumes, context menu, node refresh and folder sizes.
    virtual void loadDataFromDisk() {}
    // A volume was mounted or unmounted at devicePath.
    virtual void volumesChanged(const QString &devicePath, bool mounted);
    enum class MenuItem { Refresh, Exclude, Other };
    struct MenuItemState {
        QString title;
        bool enabled = false;
    };
    static QString exclusionItemTitle(const TreeViewNodePtr &node);
    // The exclusion item for the clicked row; nothing when it stays as it is.
    std::optional<MenuItemState> menuNeedsUpdate(const QString &menuTitle, const TreeViewNodePtr &clicked) const;
    bool validateMenuItem(MenuItem item, const TreeViewNodePtr &clicked, bool outlineEnabled,
                          bool *visible = nullptr) const;
    // Without a title: the title of the outline's own menu.
    void resetView(const QString &menuTitle = QString());
    // The title of the outline's context menu ("LocalMenu" in the local
    // backup-set window, whose exclusion item stays as it is).
    QString contextMenuTitle() const { return mContextMenuTitle; }
    void setContextMenuTitle(const QString &title) { mContextMenuTitle = title; }
    // The context menu's actions, for the row clicked when it opened (null:
    // outside any row).
    void performMenuItem(MenuItem item, const TreeViewNodePtr &clicked);
    // Watches mounts and unmounts with volumesChanged; once.
    virtual void monitorVolumes();
    // The in-process "TimeMachineFileBackup" notice: "add" puts a checked
    // folder into the tree, anything else takes the "Remove" path out.
    void addRemoveTimeMachineFilesToBackupSet(const QString &object, const QVariantMap &userInfo);
    bool isExclusionItemHidden() const { return mExclusionItemHidden; }
    void setIsLibExpended(bool expanded) { mLibExpanded.store(expanded); }
    // Null node: the whole set again from disk.
    void refreshNode(const TreeViewNodePtr &node);
    void reload();
    void Delete(const QString &path);
    void DeleteFullNode(const QString &path);
    void getFolderSize(const TreeViewNodePtr &node);
    void didCalculateSizeofFolder(const QVariant &size, const QString &path, FolderEnumerator *enumerator) override;

    // --- Lazy loading: each folder is listed on a thread of its own and its
    // children installed on the main thread.
    // An outline made after a set file was found unreadable says so at once.
    void setOutline(TreeOutline *outline);
    TreeOutline *outlineView() const { return mOutline; }
    // Requests a load of the folder; nothing while cancelled.
    void fetchchildrenForItem(const TreeViewNodePtr &folder);
    bool mCancelAllOperation() const { return mCancel.load(); }
    void setmCancelOperation(bool cancel) override { mCancel.store(cancel); }
    // Queues one redraw of the outline on the main thread.
    void reloadData() override;
    // Throws the tree away and starts again from the root; never waits for
    // running loads (they are left to end and their results dropped).
    void refreshLocalView();
    void RefreshWithoutinitialize();
    void RefreshWithinitialize();
    qint64 isThreadRunning() const;
    // True when no node of the list has that full path.
    static bool isParentNodeExistForNode(const QString &path, const QList<TreeViewNodePtr> &nodes);
    // Every 5,000 listed entries a load pauses; tests count the pauses.
    void setPacingPause(std::function<void()> pause) { mPacingPause = std::move(pause); }
    // Called on the load thread before each listing; tests hold a load here.
    void setLoadHook(std::function<void(const QString &folder)> hook) { mLoadHook = std::move(hook); }
    // Tests refuse a listing with the error this answers for the folder
    // (none: the folder is listed), as a disk that refuses it would.
    void setListingRefusal(std::function<QString(const QString &folder)> refusal) { mListingRefusal = std::move(refusal); }
    // The outline's sort key and direction, kept current by the main thread.
    void setSortOrder(qint64 key, bool ascending);
    QStringList mExpandItem() const { return mExpandItems; }
    void setMExpandItem(const QStringList &items) { mExpandItems = items; }
    QStringList CollapseArray() const { return mCollapseItems; }
    bool isCallFromDelegate() const { return mCallFromDelegate; }
    // Waits for every queued expansion step; tests only.
    void waitForSerialQueue() { mSerialQueue.waitForDone(); }

    // The system paths a load hides on a volume's top level.
    void setMDefaultExcludeFilesArray(const QStringList &paths);
    QStringList mDefaultExcludeFilesArray() const;

    // Reads of paths on network drives; tests hold them through its hook.
    NetworkDiskProbe &diskProbe() { return *mProbe; }

    // "%llu" of total minus free bytes; "0" without a total size.
    static QString usedBytesText(const QString &volumePath);
    static bool isVolumePath(const QString &path, const QStringList &mountedVolumes);

protected:
    // Ends the loads, size walks and expansion steps and waits for them.
    // Each tree class calls it first in its own destructor: those threads
    // call its overrides and read its members, which are gone before this
    // class's destructor runs.
    void stopBackgroundWork();
    virtual bool isNetworkTree() const { return false; }
    // --- Loading steps the twins answer differently.
    virtual QString rootPath() const;
    // The network twin lists only drives; false ends the load unlisted.
    virtual bool shouldListFolder(const QString &folderPath) { (void)folderPath; return true; }
    virtual bool listsEntry(const QString &childPath) const { (void)childPath; return true; }
    virtual bool tracesListingFailure() const { return true; }
    // Saved paths as last measured: path -> entry.
    virtual QVariantMap historyList() const;
    virtual QString historyTreePath(const QString &key) const;
    virtual bool historyNodeIsFile(const QString &key, const QVariant &entry) const;
    // A measured entry that says it is a file ("IsFile" "1").
    static bool entrySaysFile(const QVariant &entry);
    // One step of the default-set walk, on the load thread.
    virtual void fetchDefaultBackupSet(const TreeViewNodePtr &folder) { (void)folder; }
    virtual void rebuildHomeChain() {}
    // Entry names of a folder given by tree path; nothing when it cannot be
    // listed (error holds why). Names that are not valid text come with
    // their own bytes in unkeptNames, by the name shown.
    virtual std::optional<QStringList> listFolder(const QString &folderPath, QString *error,
                                                  QHash<QString, QByteArray> *unkeptNames = nullptr) const;
    // Runs work on the main thread later unless the tree was rebuilt since
    // generation.
    void onMainThread(quint64 generation, std::function<void()> work);
    // Takes saved[from..] out of the saved set, a slice now and the rest on
    // later turns while the generation lasts.
    void takeSavedPaths(const std::shared_ptr<const QStringList> &saved, qsizetype from, quint64 generation);
    quint64 generation() const { return mGeneration.load(); }
    void startNewGeneration();
    void setUpRoot();
    std::atomic<bool> mShouldExpandDefaultSet{false};
    std::atomic<bool> mLibExpanded{false};
    // A load counted now and started later (from the main thread); nothing
    // while the folder is loading already.
    std::optional<quint64> reserveLoad(const TreeViewNodePtr &folder);
    bool isLoading(const TreeViewNodePtr &folder) const;
    void startReservedLoad(const TreeViewNodePtr &folder, quint64 generation);
    // Runs work on the main thread once no load runs; the wait is off it.
    void waitForLoadsThen(std::function<void()> work);
    QObject &mainContext() { return mMainContext; }

    BackupSetOwnerKind ownerKind() const;
    static QString applicationFile(int number);
    // The session's account files (the unattached ones until a session is
    // given: a tree is built before its view hands it the session).
    AccountFiles &files() const;
    // Set files and lists as the save in progress or the account files have
    // them (content asked for and not yet written included).
    QStringList readPathArray(const QString &path, bool *ok = nullptr) const;
    QSet<QString> readPathSet(const QString &path) const;
    QVariantMap readDictionary(const QString &path) const;
    // During a save in the background these only collect the writes; a
    // failed set-file write (writeSetFile) ends such a save, the others are
    // traced and the save goes on, as they are here.
    bool writeSetFile(const QString &path, const QStringList &paths);
    bool writePathArray(const QString &path, const QStringList &paths);
    bool writeDictionary(const QString &path, const QVariantMap &dictionary);
    // Up to three attempts, pausing after each failure.
    bool writeDictionaryWithRetries(const QString &path, const QVariantMap &dictionary);
    void pauseAfterFailure() const;
    void writeFlagFile(const QString &path);
    // Sets the flags of file 121 and writes it; an unreadable file stays.
    void writeExpandFlags(bool networkListEmpty, bool setExpanded);
    // What follows a save once its files are written, or once the set file
    // could not be: at once for a save now, on the main thread after the
    // worker's answer for a save in the background.
    void afterSetSaved(std::function<void()> saved, std::function<void()> failed = {});
    // The set-file write failed: trace it and show it once through the main
    // controller's question.
    void reportFailedSetWrite(const QStringList &list, const QString &path);
    // What the size lists need of a path: read at once on a local disk,
    // from the probe on a network drive (nothing until it has answered).
    std::optional<NetworkDiskProbe::Facts> entryFacts(const QString &path, const QStringList &mountedVolumes) const;
    // The probe answered: lists written without its facts are written again.
    virtual void rerunSizeLists() {}
    static void traceUnreadableSetFile(const QString &path);
    // A load found a set file it could not read: the tree does not hold the
    // saved set, so nothing writes over that file (the outline says so)
    // until the user changes the set or a later load reads it.
    void setFileUnread(const QString &path);
    // True, and traced, while such a file is kept from a save that the user
    // did not ask for by changing the set.
    bool keepsUnreadSetFile(const QString &path) const;
    // The user changed the set: the tree's set is the one to save.
    void userChangedSet();
    bool savingInBackground() const { return mBackgroundSave.has_value(); }
    QSet<QString> readHistoryArchive() const;
    // Saved real path -> tree path.
    static QString toTreePath(const QString &savedPath, bool remote);
    // The set read from its files becomes the tree's; a load that is not
    // only a read writes it back (the history and the size lists with it).
    void handOverSavedSet(const QSet<QString> &treePaths);

    TreeViewController mTree;
    ExclusionLists mExclusions;
    BackupSetOwner *mOwner = nullptr;
    Session *mSession = nullptr;
    QString mUserNameText;
    int mRetryDelayMs = 1000;

private:
    struct LoadContext;
    // False for an entry listed with a name that is not valid text, and
    // for anything below it.
    bool nameKeptAsText(const TreeViewNodePtr &node);
    // A tree path's own bytes on disk when a name at or above it is not
    // valid text; nothing when its text names it.
    std::optional<QByteArray> unkeptDiskBytes(const QString &treePath) const;
    // The path on disk that a tree path names.
    QByteArray diskBytes(const QString &treePath) const;
    void fetchAndProcessChildInBackground(const TreeViewNodePtr &folder, quint64 generation);
    QList<TreeViewNodePtr> historyNodes(LoadContext &load);
    std::optional<TreeViewNodePtr> buildChild(LoadContext &load, const QString &name, const QString &path);
    void sortLoadedChildren(QList<TreeViewNodePtr> &children) const;
    void installChildren(const TreeViewNodePtr &folder, QList<TreeViewNodePtr> children, qsizetype listed);
    void runExpansionWorker(const TreeViewNodePtr &folder, const QList<TreeViewNodePtr> &children,
                            const QStringList &expandItems, quint64 generation);
    // Ends a load; true when it was the last running load of the tree.
    bool endLoad(const TreeViewNodePtr &folder, quint64 generation);
    // Until the older trees' loads end or this load's tree is thrown away.
    void waitForOlderLoads(quint64 generation);

    QObject mMainContext;
    struct BackgroundSave {
        QList<AccountFiles::FileWrite> writes;
        std::function<void()> saved;
        std::function<void()> failed;
    };
    std::optional<BackgroundSave> mBackgroundSave;
    // Who waits for the save of each set (by its key) to be on disk.
    QHash<QString, QList<std::function<void(bool written)>>> mSaveWaiters;
    std::unique_ptr<NetworkDiskProbe> mProbe;
    TreeOutline *mOutline = nullptr;
    QSet<QString> mUnreadSetFiles;
    // A Refresh reads the saved set to show it and writes nothing: ticks not
    // yet saved are the window's to save or cancel.
    bool mLoadOnlyReads = false;
    // Tree paths listed whose names (or a name above them) are not valid
    // text, with the paths' own bytes on disk: the set file keeps paths as
    // text, so they cannot be kept in it, and their tree paths name nothing
    // on disk. Under mUnkeptLock.
    mutable QMutex mUnkeptLock;
    QHash<QString, QByteArray> mUnkeptNamePaths;
    std::atomic<bool> mCancel{false};
    std::atomic<quint64> mGeneration{0};
    // Loads of the current tree and of trees thrown away, under mLoadCount.
    mutable std::mutex mLoadCount;
    std::condition_variable mOlderLoadsEnded;
    std::condition_variable mLoadsEnded;
    std::atomic<bool> mDestroying{false};
    QMutex mSizeLock;
    QSet<FolderEnumerator *> mSizeWalks;
    std::atomic<bool> mCancelSizes{false};
    bool mExclusionItemHidden = false;
    qint64 mRunning = 0;
    qint64 mOlderRunning = 0;
    // Folders of the current tree with a load running.
    QSet<const TreeViewNode *> mLoading;
    QThreadPool mLoadPool;
    QThreadPool mSerialQueue;
    std::function<void()> mPacingPause;
    std::function<void(const QString &)> mLoadHook;
    std::function<QString(const QString &)> mListingRefusal;
    std::atomic<qint64> mSortDirectionKey{TreeViewController::SortByName};
    std::atomic<bool> mSortAscending{true};
    mutable QMutex mDefaultExcludeLock;
    QStringList mDefaultExclude;

protected:
    QStringList mExpandItems;
    QStringList mCollapseItems;
    QStringList mCurrentPath;
    bool mCallFromDelegate = false;
    bool mChildrenExpand = false;
    bool mContextMenuPresented = false;
    // Only the online and local trees tell the daemon of an exclusion.
    virtual bool tellsDaemonOfExclusionChanges() const { return true; }

private:
    platform::NotificationCenter::Observation observeExclusionNotices();
    platform::NotificationCenter::Observation observeTimeMachineNotices();
    // The session's "gotPermissionInfo" empties the set (changePermission).
    void observePermissionNotices();

    QString mContextMenuTitle;
    std::unique_ptr<platform::MountWatcher> mVolumeWatcher;
    QMetaObject::Connection mPermissionNotices;
    // Last, so that the tree and the lists exist before the first notice.
    platform::NotificationCenter::Observation mExclusionNotices = observeExclusionNotices();
    platform::NotificationCenter::Observation mTimeMachineNotices = observeTimeMachineNotices();
};
