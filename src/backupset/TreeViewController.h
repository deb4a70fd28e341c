#pragma once

#include "backupset/TreeViewControllerProtocol.h"
#include "backupset/TreeViewNode.h"

#include <QHash>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <set>
#include <vector>

// Saved paths kept in order, so "every saved path below P" is one range.
using SavedPathSet = std::set<QString>;

struct TreeSortDescriptor {
    QString key;
    bool ascending = true;
};

// A file tree with three-state ticks: the path map, the saved set of paths
// that are not (yet) rows, toggles, set extraction and sorting. It draws
// nothing; its delegate shows it and stores the set.
class TreeViewController {
public:
    enum SortKey : qint64 { SortByName = 0, SortBySize = 1, SortByVersion = 2, SortByDate = 3 };

    TreeViewController();
    ~TreeViewController();
    TreeViewController(const TreeViewController &) = delete;
    TreeViewController &operator=(const TreeViewController &) = delete;

    void setDelegate(TreeViewControllerProtocol *delegate) { mDelegate = delegate; }
    TreeViewControllerProtocol *delegate() const { return mDelegate; }

    void setRootNodeWithPath(const QString &path);
    void setDummyNodeWithMessage(const QString &message);
    TreeViewNodePtr mRootItem() const { return mRoot; }
    TreeViewNodePtr mDummyNode() const { return mDummy; }
    // The placeholder by address, for comparisons asked per row (no shared copy).
    const TreeViewNode *dummyNodeKey() const { return mDummy.get(); }
    TreeViewNodeMap &mMapTable() { return mMap; }
    // Held by owners and the loaders while they read or change the saved set.
    QRecursiveMutex &mutex() { return mMutex; }

    void addNodeWithPath(const QString &path, qint64 checkBoxState, bool isDir, const QString &fileSize,
                         const QString &fileVersion, const QVariant &modificationDate);
    void removeAllNode();
    void removeNodesWithPathArray(const QStringList &paths);
    void removeNodeWithPath(const QString &path);
    void saveWithReload(bool reload);
    void deleteNodeFromTreeWithPath(const QString &path);
    // Takes the rows at and below path out of the tree; their ticks move to
    // the saved set, and nothing is saved.
    void removeRowsKeepingTicks(const QString &path);
    void toggleCheckboxStateforNode(const TreeViewNodePtr &node);
    void updateChildNode(const TreeViewNodePtr &node);
    void updateDummyNodeChild(const TreeViewNodePtr &node);

    QSet<QString> getHistorySet();
    void setHistorySet(const QSet<QString> &history);
    // The set as real paths, as the set files keep it.
    QSet<QString> getMaskedBackupSet();
    // The set as tree paths.
    QSet<QString> getBackupSet();
    QList<TreeViewNodePtr> getAllSelectedNode();

    SavedPathSet mBackupSet();
    void setMBackupSet(const SavedPathSet &paths);
    // Saved-set edits for owners (the caller may hold mutex()).
    void addSavedPath(const QString &path);
    bool savedSetContains(const QString &path);
    // Whether a saved path lies below path (whole components).
    bool hasSavedPathBelow(const QString &path);
    // Removes path from the saved set; true when it was there.
    bool takeSavedPath(const QString &path);
    // Removes the given paths (sorted as the saved set sorts them) in one
    // ordered pass: a large folder's worth on the main thread. Answers what
    // was taken out, for the caller to free off the main thread.
    std::vector<SavedPathSet::node_type> takeSavedPaths(const QStringList &sortedPaths);
    bool savedSetIsEmpty();
    // The saved paths below folder, by the entry of the folder each falls
    // under: entries saved themselves, each with its place in the saved
    // set's order, and entries holding saved paths.
    struct SavedEntries {
        QHash<QString, qsizetype> saved;
        QSet<QString> holding;
        bool isEmpty() const { return saved.isEmpty() && holding.isEmpty(); }
    };
    SavedEntries savedEntriesOf(const QString &folder);

    qint64 sortKey() const { return mSortKey.load(); }
    void setSortKey(qint64 key) { mSortKey.store(key); }
    void clearAllNodes();
    void sortNodeRecursively(const TreeViewNodePtr &node, const QList<TreeSortDescriptor> &descriptors);
    void sortNodeRecursively(const TreeViewNodePtr &node, bool ascending, qint64 key);
    static std::optional<QList<TreeViewNodePtr>> sortArray(const QList<TreeViewNodePtr> &nodes, bool ascending,
                                                           qint64 key);

    // The home folder of the startup volume as a tree path.
    static QString homeFolderNodePath();

private:
    enum class Rule { A, B, C, D, None };
    Rule applyToggle(const TreeViewNodePtr &node, bool homeRuleD);
    void finishToggle(const TreeViewNodePtr &node);
    void walkAncestors(const TreeViewNodePtr &node, Rule rule, bool homeRuleD);
    void markAncestorsMixed(const TreeViewNodePtr &from);
    void removeSavedPathAndClean(const QString &path);
    void eraseSavedBelow(const QString &path);
    void deleteNode(const TreeViewNodePtr &node);
    void deleteParentless(const TreeViewNodePtr &node);
    bool isLocalTree() const;
    bool rootIsMountRoot() const;
    TreeViewNodePtr homeStandardNode(const QString &relative) const;
    // The home folder with one of its standard folders on or mixed.
    bool holdsTickedStandardFolder(const TreeViewNodePtr &folder) const;

    TreeViewNodePtr mDummy;
    TreeViewNodePtr mRoot;
    TreeViewNodeMap mMap;
    SavedPathSet mSaved;
    QSet<QString> mHistory;
    QRecursiveMutex mMutex;
    TreeViewControllerProtocol *mDelegate = nullptr;
    std::atomic<qint64> mSortKey{SortByName};
};
