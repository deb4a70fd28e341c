#include "ui/TransientMenu.h"

TransientMenu::TransientMenu(QWidget *parent)
    : QMenu(parent)
{
    // Later, not now: the chosen item's slots run after the menu hides.
    connect(this, &QMenu::aboutToHide, this, &QObject::deleteLater);
}
