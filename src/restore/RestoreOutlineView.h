#pragma once

#include "backupset/TreeOutline.h"
#include "ui/CustomNSTableColumnDelegate.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

class CustomNSTableColumn;
class QMenu;
class RemoteViewController;
class RestoreOutlineModel;

// The restore tab's outline: check box, name with icon, size, version and
// date columns over the restore tree. Expansions, double clicks, clicks on
// no row and context clicks go to the restore view; the "Loading..." row
// is drawn by its own cell, chosen through the name column.
class RestoreOutlineView : public QTreeView, public TreeOutline, public CustomNSTableColumnDelegate {
    Q_OBJECT
public:
    explicit RestoreOutlineView(RemoteViewController *owner, QWidget *parent = nullptr);
    ~RestoreOutlineView() override;

    RestoreOutlineModel *outlineModel() const { return mModel; }
    // Columns by identifier, as the account and source choose them.
    void setColumns(const QStringList &columns);
    // The context menu a right click opens (the account kind's).
    void setContextMenu(QMenu *menu) { mMenu = menu; }
    QMenu *contextMenu() const { return mMenu; }
    // The row under the last context click; none when it hit no row.
    TreeViewNodePtr clickedNode() const;
    void setClickedNode(const TreeViewNodePtr &node);
    TreeViewNodePtr selectedNode() const;
    QList<TreeViewNodePtr> selectedNodes() const;
    void selectNode(const TreeViewNodePtr &node);
    void deselectAll() { clearSelection(); }
    // Opens the editor of the row's name, its text selected (the rename
    // command starts it; the model hands the edited name on). False when the
    // row is not shown.
    bool editName(const TreeViewNodePtr &node);

    // The cell of the "Loading..." row, and the cell a row of the name
    // column gets (the placeholder's, or none for the column's own).
    QAbstractItemDelegate *placeholderCell() const { return mCell; }
    QAbstractItemDelegate *cellForIndex(const QModelIndex &index) const;
    CustomNSTableColumn *nameColumn() const { return mNameColumn; }

    // TreeOutline
    void reloadData() override;
    void resetData() override;
    void expandItem(const TreeViewNodePtr &node) override;
    void collapseItem(const TreeViewNodePtr &node) override;
    bool isItemExpanded(const TreeViewNodePtr &node) const override;

    // CustomNSTableColumnDelegate: the row being drawn decides.
    QAbstractItemDelegate *tableColumnInTableViewDataCellForRow(CustomNSTableColumn *column, QAbstractItemView *tableView,
                                                                int row) override;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The name takes the room the other columns leave, never less than a
    // readable width: a narrow tree (beside the restore-set panel) scrolls
    // sideways rather than hide its names.
    void fitNameColumn();

    RemoteViewController *mOwner;
    RestoreOutlineModel *mModel;
    QAbstractItemDelegate *mCell;
    QAbstractItemDelegate *mNameCell;
    CustomNSTableColumn *mNameColumn;
    QPointer<QMenu> mMenu;
    TreeViewNodePtr mClicked;
    mutable QPersistentModelIndex mDrawing;
};
