#pragma once

#include "backupset/TreeViewController.h"
#include "backupset/TreeViewNode.h"

#include <QAbstractItemModel>

#include <functional>

// The deduplicated trash's outline over its tree: a check-box column, then
// "Name", "Size", "Date Modified" and "Version". A folder not yet listed
// shows an opener and no rows; the "Loading..." placeholder shows while it
// is listed. A row's place is its parent and its index there (the one
// placeholder node is the child of every folder being listed).
class TrashOutlineModel : public QAbstractItemModel {
public:
    enum Column { CheckColumn = 0, NameColumn, SizeColumn, DateColumn, VersionColumn, ColumnCount };

    explicit TrashOutlineModel(QObject *parent = nullptr);

    void setTree(TreeViewController *tree) { mTree = tree; }
    // The check box of a row was clicked.
    void setToggle(std::function<void(const TreeViewNodePtr &)> toggle) { mToggle = std::move(toggle); }
    // The name shown for a node (legacy accounts show the sign-in name).
    void setTitle(std::function<QString(const TreeViewNodePtr &)> title) { mTitle = std::move(title); }
    // A column's header asks for an order (keys "fileName", "fileSize",
    // "fileVersion", "modificationDate"; the check column sorts nothing).
    void setSort(std::function<void(const TreeSortDescriptor &)> sort) { mSort = std::move(sort); }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void reloadData();

    TreeViewNodePtr nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const TreeViewNodePtr &node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TreeViewNode *nodeOf(const QModelIndex &index) const;
    QList<TreeViewNodePtr> rowsOf(const TreeViewNode *parent) const;

    TreeViewController *mTree = nullptr;
    std::function<void(const TreeViewNodePtr &)> mToggle;
    std::function<QString(const TreeViewNodePtr &)> mTitle;
    std::function<void(const TreeSortDescriptor &)> mSort;
};
