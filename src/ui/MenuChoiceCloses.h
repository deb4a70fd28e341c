#pragma once

#include <QObject>

// A menu item chosen through its accessible action (a screen reader's
// press, not a click or a key in the menu) triggers the item but leaves the
// menu open over the window. Installed once on the application, this closes
// every menu, and the menus it opened from, once one of its items is chosen,
// however it was chosen, as a click does.
class MenuChoiceCloses : public QObject {
public:
    explicit MenuChoiceCloses(QObject *parent = nullptr);

    // Installs one on the application.
    static void install();

    bool eventFilter(QObject *watched, QEvent *event) override;
};
