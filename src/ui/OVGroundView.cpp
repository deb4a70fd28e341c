/*
 * A white widget that offers each mouse press, move and release to its window dragger first. What
 * the dragger turns down goes on to the standard handling.
 */
#include "ui/OVGroundView.h"

#include <QMouseEvent>

OVGroundView::OVGroundView(QWidget *parent)
    : QWidget(parent)
    , mDragger(this)
{
    // Without this a plain child widget would not paint its Window colour.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setFocusPolicy(Qt::ClickFocus);
}

void OVGroundView::mousePressEvent(QMouseEvent *event)
{
    if (!mDragger.press(event))
        QWidget::mousePressEvent(event);
}

void OVGroundView::mouseMoveEvent(QMouseEvent *event)
{
    if (!mDragger.move(event))
        QWidget::mouseMoveEvent(event);
}

void OVGroundView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mDragger.release(event))
        QWidget::mouseReleaseEvent(event);
}
