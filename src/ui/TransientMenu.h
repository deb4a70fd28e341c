#pragma once

#include <QMenu>

// A menu made for one showing: it goes once it is hidden, whether an item was
// chosen (by a click, a key or a screen reader) or the menu was left, after
// the chosen item's slots have run. Shown with popup(), it waits for nothing:
// its items act through their triggered signals.
class TransientMenu : public QMenu {
public:
    explicit TransientMenu(QWidget *parent);
};
