#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractItemView;

// The context menu of an item view's row, asked for with the mouse (the
// row under the pointer) or with the keyboard's menu key (the current row,
// as a keyboard or screen-reader user chose it). The view's owner shows its
// menu for the row (an invalid index: no row) at the global point.
class RowContextMenu : public QObject {
public:
    using Show = std::function<void(const QModelIndex &row, const QPoint &globalPos)>;

    // Watches the view (parent of the watcher) for its context menus.
    static void watch(QAbstractItemView *view, Show show);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RowContextMenu(QAbstractItemView *view, Show show);

    QAbstractItemView *mView;
    Show mShow;
};
