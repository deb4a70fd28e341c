#pragma once

#include "sync/SyncTreeViewNode.h"

#include <QString>

#include <memory>

// What the tree tells the window after each click.
class SyncTreeViewDelegate {
public:
    virtual ~SyncTreeViewDelegate() = default;
    virtual void reloadData() = 0;
};

// The selective-sync tree: the root, the "Loading..." placeholder, the
// dictionary from full path to node and the rules of a click on a box.
class SyncTreeViewController {
public:
    SyncTreeViewController() = default;
    ~SyncTreeViewController();

    void setRootNodeWithPath(const QString &path);
    void setDummyNodeWithMessage(const QString &message);
    SyncTreeViewNode *mRootItem() const { return mRoot.get(); }
    SyncTreeViewNode *mDummyNode() const { return mDummy.get(); }
    SyncTreeMapTable &mMapTable() { return mMap; }
    SyncTreeViewNode *getNodeForPath(const QString &path) const { return mMap.value(path); }
    void clearAllNodes();
    void clearRootNode();

    void toggleCheckboxStateforNode(SyncTreeViewNode *node);
    // A definite state goes down to every known descendant.
    void updateChildNode(SyncTreeViewNode *node);

    // Not owned.
    void setDelegate(SyncTreeViewDelegate *delegate) { mDelegate = delegate; }

private:
    SyncTreeMapTable mMap;
    std::unique_ptr<SyncTreeViewNode> mDummy;
    std::unique_ptr<SyncTreeViewNode> mRoot;
    SyncTreeViewDelegate *mDelegate = nullptr;
};
