#include "shell/whiteView.h"

#include <QPainter>
#include <QPainterPath>

whiteView::whiteView(QWidget *parent)
    : ClickAbsorbingView(parent)
{
    // The click that activates the window is not delivered to it.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void whiteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), 4.5, 4.5);
    painter.fillPath(panel, QColor::fromRgbF(0.98f, 0.98f, 0.98f));
}
