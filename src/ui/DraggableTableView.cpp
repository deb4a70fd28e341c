/*
 * Adds delete, select-all and right-click handling to a table that selects whole rows. A delete
 * key gets its standard handling first, and then the sorted row numbers go to the delegate if it
 * has the right interface. Select all is caught both as a shortcut override and as a key press,
 * and is left ignored in both cases.
 */
#include "ui/DraggableTableView.h"

#include "ui/DraggableTableViewDelegate.h"
#include "ui/KeyDownInTableView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

DraggableTableView::DraggableTableView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QList<int> DraggableTableView::selectedRowIndexes() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order, so the rows are sorted: 5, 2, 3 comes out as 2, 3, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DraggableTableView::event(QEvent *event)
{
    // Select all, then let the shortcut go on to the menus.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->ignore();
        return false;
    }
    return QTableView::event(event);
}

void DraggableTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
    if (!KeyDownInTableView::isDeleteKey(event))
        return;
    // With nothing selected the list is empty, and the delegate is still called.
    if (auto *delegate = dynamic_cast<DraggableTableViewDelegate *>(mDelegate.data()))
        delegate->deleteIndexes(this, selectedRowIndexes());
}

void DraggableTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        rightMouseDown(event);
        return;
    }
    QTableView::mousePressEvent(event);
}

void DraggableTableView::rightMouseDown(QMouseEvent *event)
{
    event->accept();
    if (!isEnabled())
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A row that is already selected keeps the whole selection: with rows 2 to 4 selected, a right
    // click on row 3 leaves all three.
    if (index.isValid() && selectionModel() && !selectionModel()->isRowSelected(index.row(), index.parent()))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewport()->repaint();
    // The context menu follows as its own event.
}
