#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class SyncTreeViewNode;
// The tree's dictionary from full remote path to node; not owning.
using SyncTreeMapTable = QHash<QString, SyncTreeViewNode *>;

// One row of the selective-sync outline: a remote folder (or file) with its
// three-state box (1 synced, 0 not synced, -1 partly). A parent owns its
// children; a node registered in the tree's dictionary leaves it when it
// goes.
class SyncTreeViewNode {
public:
    SyncTreeViewNode(const QString &path, SyncTreeViewNode *parent, int checkBoxState, bool isDir,
                     const QString &fileSize, const QString &fileVersion, const QString &modificationDate,
                     SyncTreeMapTable *mapTable);
    ~SyncTreeViewNode();
    SyncTreeViewNode(const SyncTreeViewNode &) = delete;
    SyncTreeViewNode &operator=(const SyncTreeViewNode &) = delete;

    using Children = std::vector<std::unique_ptr<SyncTreeViewNode>>;

    // Folders before files; two nodes of one kind are equal.
    int compare(const SyncTreeViewNode &other) const;
    // The names in the user's collation: case-insensitive, numbers by value.
    int caseInsensitiveCompare(const SyncTreeViewNode &other) const;
    // The listing order: folders first, then by name (a strict weak order).
    static bool listedBefore(const std::unique_ptr<SyncTreeViewNode> &a, const std::unique_ptr<SyncTreeViewNode> &b);

    void setChildren(Children children);
    bool hasChildren() const { return mChildren.has_value(); }
    bool ifNodeHaveChildren() const { return hasChildren(); }
    // Made (empty) on first use, which marks the node expanded; a file has none.
    Children &children();
    // Nothing when the list was never made.
    const Children *getChildren() const { return mChildren ? &*mChildren : nullptr; }
    QString relativePath() const { return mRelativePath; }
    QString fullPath() const;
    SyncTreeViewNode *childAtIndex(int index) const;
    // -1 for a file; asking a folder makes its list.
    int numberOfChildren();

    SyncTreeViewNode *parentNode() const { return mParent; }
    int checkState() const { return mCheckState; }
    void setCheckBoxState(int state) { mCheckState = state; }
    bool isAFile() const { return mIsAFile; }
    void setIsAFile(bool value) { mIsAFile = value; }
    bool isExpanded() const { return mIsExpanded; }
    void setIsExpanded(bool value) { mIsExpanded = value; }
    QString getFileSize() const { return mFileSize; }
    QString getModificationDate() const { return mModificationDate; }
    QString getFileVersion() const { return mFileVersion; }

private:
    QString mRelativePath;
    SyncTreeViewNode *mParent = nullptr;
    std::optional<Children> mChildren;
    int mCheckState = 0;
    bool mIsAFile = false;
    bool mIsExpanded = false;
    QString mFileSize;
    QString mModificationDate;
    QString mFileVersion;
    SyncTreeMapTable *mMapTable = nullptr;
    QString mRegisteredAs;
};
