/*
 * Sends the delete keys to the delegate and lets the current cell follow the selection. Keys
 * arrive in keyPressEvent; selection changes arrive through a connection that setModel makes to
 * the view's selection model.
 */
#include "ui/KeyDownInTableView.h"

#include "ui/KeyDownInTableViewDelegate.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QKeyEvent>

KeyDownInTableView::KeyDownInTableView(QWidget *parent)
    : QTableView(parent)
{
}

bool KeyDownInTableView::isDeleteKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
}

void KeyDownInTableView::keyPressEvent(QKeyEvent *event)
{
    if (!isDeleteKey(event)) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    // A delegate that was destroyed, or is of another type, gives null here: the key is then
    // swallowed without effect.
    if (auto *delegate = dynamic_cast<KeyDownInTableViewDelegate *>(mDelegate.data()))
        delegate->deleteItemFromTableView(this);
}

void KeyDownInTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    // The base call puts the new model's selection model in place, so the connection has to come
    // after it.
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { makeSelectedRowCurrent(); });
}

void KeyDownInTableView::makeSelectedRowCurrent()
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const bool oneRow = std::all_of(selected.cbegin(), selected.cend(), [row](const QModelIndex &index) { return index.row() == row; });
    // A current cell already in the row keeps its column.
    if (!oneRow || currentIndex().row() == row)
        return;
    for (int column = 0; column < model()->columnCount(rootIndex()); ++column) {
        const QModelIndex cell = selected.first().siblingAtColumn(column);
        if (cell.flags() & Qt::ItemIsEnabled) {
            // NoUpdate moves the current cell without touching the selection, so this handler does
            // not set itself off again.
            selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
            return;
        }
    }
}
