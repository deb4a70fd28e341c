#pragma once

#include "backupset/TreeViewNode.h"

// The outline that shows a backup-set tree, as its controller drives it.
// Every call comes on the main thread.
class TreeOutline {
public:
    virtual ~TreeOutline() = default;
    // Brings the shown rows in line with the tree; open folders stay open.
    virtual void reloadData() = 0;
    // The tree was rebuilt from its root: every row goes.
    virtual void resetData() = 0;
    virtual void expandItem(const TreeViewNodePtr &node) = 0;
    virtual void collapseItem(const TreeViewNodePtr &node) { (void)node; }
    virtual bool isItemExpanded(const TreeViewNodePtr &node) const = 0;
    virtual void reloadItem(const TreeViewNodePtr &node) { (void)node; reloadData(); }
    // A notice above the rows about the set itself; empty: none.
    virtual void showSetNotice(const QString &text) { (void)text; }
};
