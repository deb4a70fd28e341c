/*
 * Toggles a row's check state in the model when Space or Select is pressed on an item view. The
 * filter sits on the application, so it sees a key before the view does, and every event it does
 * not act on goes on with false.
 */
#include "ui/RowCheckBoxKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

RowCheckBoxKeys::RowCheckBoxKeys(QObject *parent)
    : QObject(parent)
{
}

void RowCheckBoxKeys::install()
{
    qApp->installEventFilter(new RowCheckBoxKeys(qApp));
}

bool RowCheckBoxKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Space && key != Qt::Key_Select)
        return false;
    auto *view = qobject_cast<QAbstractItemView *>(watched);
    // Keys typed into a cell's editor go to the editor, not to the view.
    if (!view || !view->model())
        return false;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return false;
    // The row's check box, in whichever column it stands.
    QAbstractItemModel *model = view->model();
    for (int column = 0; column < model->columnCount(current.parent()); ++column) {
        const QModelIndex cell = current.siblingAtColumn(column);
        const Qt::ItemFlags flags = model->flags(cell);
        if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
            continue;
        // A partly checked box counts as unticked here, so the key ticks it fully.
        const bool checked = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        // The first enabled, checkable column ends the search, and true keeps the key from the
        // view itself.
        return true;
    }
    return false;
}
