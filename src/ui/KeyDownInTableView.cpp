#include "ui/KeyDownInTableView.h"

#include "ui/KeyDownInTableViewDelegate.h"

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
    if (auto *delegate = dynamic_cast<KeyDownInTableViewDelegate *>(mDelegate.data()))
        delegate->deleteItemFromTableView(this);
}
