/*
 * Records widgets that are laid out in this view but owned elsewhere, and detaches those still
 * inside before the view's children are deleted.
 */
#include "ui/OutletHostView.h"

OutletHostView::OutletHostView(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
}

OutletHostView::~OutletHostView()
{
    // This has to happen here, because the QWidget destructor that runs next deletes whatever
    // children remain.
    releaseOutlets();
}

void OutletHostView::borrow(std::initializer_list<QWidget *> outlets)
{
    for (QWidget *outlet : outlets)
        borrow(outlet);
}

void OutletHostView::borrow(QWidget *outlet)
{
    // Null is ignored, and a widget borrowed twice is recorded once.
    if (outlet && !mBorrowed.contains(outlet))
        mBorrowed.append(outlet);
}

void OutletHostView::releaseOutlets()
{
    // All found first: a borrowed widget may sit inside another one.
    QList<QWidget *> inside;
    // The list holds weak pointers, so a widget deleted in the meantime reads as null and is
    // skipped.
    for (const QPointer<QWidget> &outlet : std::as_const(mBorrowed)) {
        if (outlet && isAncestorOf(outlet))
            inside.append(outlet);
    }
    for (QWidget *outlet : std::as_const(inside))
        outlet->setParent(nullptr);
}

void OutletHostView::releaseEverywhere(const QList<QWidget *> &outlets)
{
    for (QWidget *outlet : outlets) {
        if (outlet->parent())
            outlet->setParent(nullptr);
    }
}

void OutletHostView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit willAppear();
}
