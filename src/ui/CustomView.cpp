/*
 * Paints a 13-pixel gradient band, inset by 2 pixels at either side, and a thin line across it at
 * y = 11.
 */
#include "ui/CustomView.h"

#include <QLinearGradient>
#include <QPainter>

CustomView::CustomView(QWidget *parent)
    : OVGroundView(parent)
{
}

void CustomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF band(2, 0, width() - 4, 13);
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0.0, QColor::fromRgbF(0.49f, 0.71f, 0.83f));
    // Past 0.9 of the height, about y = 11.7, the last colour goes on unchanged.
    gradient.setColorAt(0.9, QColor::fromRgbF(0.43f, 0.62f, 0.78f));
    painter.fillRect(band, gradient);
    painter.setPen(QPen(QColor::fromRgbF(0.4549f, 0.5529f, 0.6196f), 0.25));
    painter.drawLine(QPointF(band.left(), band.bottom() - 2), QPointF(band.right(), band.bottom() - 2));
}
