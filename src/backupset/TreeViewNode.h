#pragma once

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class TreeViewNode;
using TreeViewNodePtr = std::shared_ptr<TreeViewNode>;

// The path map: full path -> node. Load threads insert while the main thread
// looks paths up, so every access takes the lock; snapshot() is a cheap
// shared copy for the extractions.
class TreeViewNodeMap {
public:
    void insert(const QString &key, const TreeViewNodePtr &node);
    TreeViewNodePtr value(const QString &key) const;
    bool contains(const QString &key) const;
    void remove(const QString &key);
    // Removes key and every key below it (key + "/").
    void removeTree(const QString &key);
    void clear();
    qsizetype size() const;
    // Room for that many more nodes, so that a large folder's entries do not
    // grow the table again and again while they go in.
    void reserveMore(qsizetype count);
    QHash<QString, TreeViewNodePtr> snapshot() const;
    void forEach(const std::function<void(const QString &, const TreeViewNodePtr &)> &visit) const;

private:
    mutable QReadWriteLock mLock;
    QHash<QString, TreeViewNodePtr> mNodes;
};

// One row of a file tree. Nodes are shared by the path map and by their
// parent's children list; the parent link does not own.
class TreeViewNode : public std::enable_shared_from_this<TreeViewNode> {
public:
    // Creates the node and enters it in the map under its full path.
    static TreeViewNodePtr create(const QString &path, const TreeViewNodePtr &parent, qint64 checkState,
                                  bool isDir, const QString &fileSize, const QString &fileVersion,
                                  const QVariant &modificationDate, TreeViewNodeMap *mapTable);
    // The same for a loader that knows the child's name and full path (the
    // parent's full path joined with the name).
    static TreeViewNodePtr createChild(const QString &name, const QString &fullPath, const TreeViewNodePtr &parent,
                                       qint64 checkState, bool isDir, const QString &fileSize,
                                       const QVariant &modificationDate, TreeViewNodeMap *mapTable);

    TreeViewNode(QString relativePath, const TreeViewNodePtr &parent, qint64 checkState, bool isDir, QString fileSize,
                 QString fileVersion, QVariant modificationDate);

    // The children list, created empty on first use; empty for a file. Every
    // call marks the node expanded.
    QList<TreeViewNodePtr> children();
    // The list without marking the node expanded (scans of the model).
    QList<TreeViewNodePtr> childList() const { return mChildren ? *mChildren : QList<TreeViewNodePtr>(); }
    bool hasChildrenList() const { return bool(mChildren); }
    // Replaces the list's contents; nothing while the node has no list.
    void setChildren(const QList<TreeViewNodePtr> &children);
    void appendChild(const TreeViewNodePtr &child);
    void removeChild(const TreeViewNode *child);
    void clearChildren();
    // -1 for a file.
    qsizetype numberOfChildren() const;
    TreeViewNodePtr childAtIndex(qsizetype index) const;

    QString fullPath() const;
    void renameTreeNodeWithName(const QString &name) { mRelativePath = name; }

    // Both nodes have the same parent (or neither has one).
    bool isSiblingOf(const TreeViewNode &other) const
    {
        return !mParent.owner_before(other.mParent) && !other.mParent.owner_before(mParent);
    }

    // Comparators: -1 when this node comes first, 0, 1.
    int compareNameAscending(const TreeViewNode &other) const;
    int compareNameDescending(const TreeViewNode &other) const;
    int compareSizeAscending(const TreeViewNode &other) const;
    int compareSizeDescending(const TreeViewNode &other) const;
    int compareVersionAscending(const TreeViewNode &other) const;
    int compareVersionDescending(const TreeViewNode &other) const;
    int compareDateAscending(const TreeViewNode &other) const;
    int compareDateDescending(const TreeViewNode &other) const;

    QString relativePath() const { return mRelativePath; }
    // No copy, for comparisons in a sort.
    const QString &relativePathRef() const { return mRelativePath; }
    void setRelativePath(const QString &path) { mRelativePath = path; }
    TreeViewNodePtr parent() const { return mParent.lock(); }
    TreeViewNodePtr parentNode() const { return mParent.lock(); }
    void setParent(const TreeViewNodePtr &parent) { mParent = parent; }
    qint64 checkState() const { return mCheckState.load(); }
    void setCheckBoxState(qint64 state) { mCheckState.store(state); }
    qint64 mCheckStateValue() const { return mCheckState.load(); }
    void setMCheckState(qint64 state) { mCheckState.store(state); }
    // The state of the parent; 0 without one.
    qint64 parentState() const;
    bool isAFile() const { return mIsAFile; }
    void setIsAFile(bool isFile) { mIsAFile = isFile; }
    bool isExpanded() const { return mIsExpanded.load(); }
    void setIsExpanded(bool expanded) { mIsExpanded.store(expanded); }
    bool isHistorySet() const { return mIsHistorySet.load(); }
    void setIsHistorySet(bool history) { mIsHistorySet.store(history); }
    // The size column's text: the text given, else for a size given as
    // bytes alone the bytes' text, worked out when it is shown (a listing
    // gives sizes for many thousand rows, few of which are ever seen).
    QString fileSize() const;
    void setFileSize(const QString &size) { mFileSize = size; }
    // A date (local trees) or a "MM/dd/yyyy HH:mm:ss" text (restore trees).
    QVariant modificationDate() const { return mModificationDate; }
    void setModificationDate(const QVariant &date) { mModificationDate = date; }
    QString fileVersion() const { return mFileVersion; }
    void setFileVersion(const QString &version) { mFileVersion = version; }
    bool isExcluded() const { return mIsExcluded.load(); }
    void setIsExcluded(bool excluded) { mIsExcluded.store(excluded); }
    qint64 mSize() const { return mSizeBytes; }
    void setMSize(qint64 size) { mSizeBytes = size; }
    // The size as bytes, shown as their text while no text is given.
    void setSizeShownFromBytes(qint64 size)
    {
        mSizeBytes = size;
        mSizeShownFromBytes = true;
    }

private:
    int comparePathInsensitive(const TreeViewNode &other) const;

    // The flags first, beside the node's reference count: a large folder's
    // outline asks every row whether it is a file right after taking its
    // reference, and the node's other lines stay unread.
    bool mIsAFile;
    bool mSizeShownFromBytes = false;
    std::atomic<bool> mIsExpanded{false};
    std::atomic<bool> mIsHistorySet{false};
    std::atomic<bool> mIsExcluded{false};
    QString mRelativePath;
    std::weak_ptr<TreeViewNode> mParent;
    // Made on first use: most nodes are files, which never have one.
    std::unique_ptr<QList<TreeViewNodePtr>> mChildren;
    std::atomic<qint64> mCheckState;
    QString mFileSize;
    QVariant mModificationDate;
    QString mFileVersion;
    qint64 mSizeBytes = 0;
};

// As QString::compare without case: below, at or above 0.
int compareNamesCaseInsensitive(QStringView a, QStringView b);
// Siblings in the order of the name comparators (ascending or descending),
// each name read once rather than per comparison.
void sortSiblingsByName(QList<TreeViewNodePtr> &siblings, bool ascending);

// Joins a folder path and a name with one separator.
QString treePathJoin(const QString &folder, QStringView name);
// The path without its last component ("/a" -> "/", "a" -> "").
QString treeParentPath(const QString &path);
