#include "ui/MenuChoiceCloses.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace {

const char kWatched[] = "orvaneClosesOnChoice";

void closeUpFrom(QMenu *menu)
{
    for (QWidget *widget = menu; auto *open = qobject_cast<QMenu *>(widget); widget = open->parentWidget()) {
        if (open->isVisible())
            open->hide();
    }
}

} // namespace

MenuChoiceCloses::MenuChoiceCloses(QObject *parent)
    : QObject(parent)
{
}

void MenuChoiceCloses::install()
{
    qApp->installEventFilter(new MenuChoiceCloses(qApp));
}

bool MenuChoiceCloses::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *menu = qobject_cast<QMenu *>(watched);
    if (!menu || menu->property(kWatched).toBool())
        return false;
    menu->setProperty(kWatched, true);
    // The menu's own hearing of the item comes before the item's slots, so
    // the menu is gone before a window the item opens shows.
    connect(menu, &QMenu::triggered, menu, [menu] { closeUpFrom(menu); });
    return false;
}
