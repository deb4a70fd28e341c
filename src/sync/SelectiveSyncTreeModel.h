#pragma once

#include "sync/SyncTreeViewController.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>

// The selective-sync tree as the outline sees it: the root's children are
// the top rows; column 0 holds the three-state box, then "Name", "Size",
// "Date Modified" and "Version". A folder not yet listed shows an expand
// mark; a click on a box goes to onToggle instead of changing the node.
class SelectiveSyncTreeModel : public QAbstractItemModel {
public:
    enum Column { CheckColumn, NameColumn, SizeColumn, DateColumn, VersionColumn, ColumnCount };

    explicit SelectiveSyncTreeModel(SyncTreeViewController &tree, QObject *parent = nullptr);

    std::function<bool(const SyncTreeViewNode *)> isPlaceholder;
    std::function<void(SyncTreeViewNode *)> onToggle;
    // Before a box is shown: a node may take its parent's state.
    std::function<void(SyncTreeViewNode *)> beforeCheckState;
    QIcon folderIcon;
    QIcon fileIcon;

    SyncTreeViewNode *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const SyncTreeViewNode *node, int column = 0) const;
    // The node's children become these, told to the view as removed and inserted rows.
    void replaceChildren(SyncTreeViewNode *node, SyncTreeViewNode::Children children);
    // Every shown box may have changed.
    void statesChanged();
    // The whole tree changes in step.
    void resetWith(const std::function<void()> &step);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SyncTreeViewNode *parentOrRoot(const QModelIndex &parent) const;
    void statesChangedBelow(const QModelIndex &parent);

    SyncTreeViewController &mTree;
};
