#pragma once

#include <QPalette>
#include <QString>
#include <QWidget>

// A tab's view that draws its own white ground, named as its window was.
inline QWidget *newWhiteView(const QString &name)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view->setPalette(palette);
    return view;
}
