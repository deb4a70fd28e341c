/*
 * Turns context-menu events of an item view into a call with an index and a global point; the
 * watcher is the view's child and goes with it.
 */
#include "ui/RowContextMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>

RowContextMenu::RowContextMenu(QAbstractItemView *view, Show show)
    : QObject(view)
    , mView(view)
    , mShow(std::move(show))
{
    // The mouse's menu comes to the viewport, the keyboard's to the view.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

void RowContextMenu::watch(QAbstractItemView *view, Show show)
{
    if (view)
        new RowContextMenu(view, std::move(show));
}

bool RowContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu || !mShow)
        return false;
    auto *menu = static_cast<QContextMenuEvent *>(event);
    if (menu->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex row = mView->currentIndex();
        // Without a current row the menu opens at the viewport's top-left corner.
        const QPoint at = row.isValid() ? mView->visualRect(row).center() : QPoint();
        mShow(row, mView->viewport()->mapToGlobal(at));
        return true;
    }
    // indexAt takes viewport coordinates, so a mouse event sent to the view itself is passed on.
    if (watched != mView->viewport())
        return false;
    mShow(mView->indexAt(menu->pos()), menu->globalPos());
    return true;
}
