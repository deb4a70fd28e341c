/*
 * Draws the button by hand: while it is held down, a white box goes in first, then the style adds
 * the label alone, so its bezel appears in neither state.
 */
#include "ui/KButtonCell.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

KButtonCell::KButtonCell(QWidget *parent)
    : QPushButton(parent)
{
}

void KButtonCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isDown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5.5, 4.5);
        painter.setClipPath(outline);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(Qt::gray, 1.5));
        painter.drawPath(outline);
        // The label may reach into the corners, which the rounded clip would cut off.
        painter.setClipping(false);
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}
