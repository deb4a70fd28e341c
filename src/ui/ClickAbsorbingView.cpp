/*
 * Accepts mouse presses and releases, which stops Qt from passing them to the parent; a click also
 * gives it focus.
 */
#include "ui/ClickAbsorbingView.h"

#include <QMouseEvent>

ClickAbsorbingView::ClickAbsorbingView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void ClickAbsorbingView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ClickAbsorbingView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
