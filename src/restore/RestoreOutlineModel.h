#pragma once

#include "backupset/TreeViewNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QStringList>

class QMimeData;
class RemoteViewController;

// The restore tree as the outline shows it. The restore view answers every
// question about rows and cells; this model keeps the rows it last showed
// for each open folder and brings them in line with the tree at each
// reloadData() by removing, moving and inserting rows, so open folders stay
// open. Only a replaced tree resets it.
class RestoreOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The drag-out's payload: the dragged rows' full paths, one a line.
    static const QString kItemsMimeType;

    explicit RestoreOutlineModel(RemoteViewController *owner, QObject *parent = nullptr);

    // Column identifiers ("checkBox", "Name", "Size", "Version", "Date Modified").
    void setColumns(const QStringList &columns);
    QStringList columns() const { return mColumns; }
    int columnOf(const QString &identifier) const { return int(mColumns.indexOf(identifier)); }

    TreeViewNodePtr nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(const TreeViewNodePtr &node, int column = 0) const;
    bool isPlaceholder(const TreeViewNodePtr &node) const;
    // The nodes of the given rows, each once.
    QList<TreeViewNodePtr> nodesForIndexes(const QModelIndexList &indexes) const;

    // A data change: rows in line with the tree, cells asked again.
    void reloadData();
    // The tree was replaced: every row goes.
    void resetData();
    void headerChanged();

    // The dragged paths of a payload of this model; empty for anything else.
    static QStringList draggedPaths(const QMimeData *data);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

signals:
    // A name edited in place (the rename command starts the editing).
    void nameCommitted(const TreeViewNodePtr &node, const QString &name);

private:
    struct Place {
        const TreeViewNode *parent = nullptr;
        int row = 0;
    };
    TreeViewNodePtr currentRoot() const;
    TreeViewNodePtr shownRoot() const;
    QList<TreeViewNodePtr> childrenInTree(const TreeViewNodePtr &parent) const;
    const QList<TreeViewNodePtr> &rowsOf(const TreeViewNodePtr &parent) const;
    void number(const TreeViewNode *parent) const;
    QModelIndex indexOfParent(const TreeViewNode *parent) const;
    void drop(const TreeViewNodePtr &node);
    void bringInLine(const TreeViewNodePtr &parent);
    void removeRowsNotIn(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target);
    void followOrder(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target);
    void insertRowsFrom(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &target);

    RemoteViewController *mOwner;
    QStringList mColumns;
    mutable TreeViewNodePtr mRoot;
    mutable QHash<const TreeViewNode *, QList<TreeViewNodePtr>> mRows;
    mutable QHash<const TreeViewNode *, Place> mPlaces;
};
