/*
 * Paints white over the whole frame, then green on top: a value of 25 covers 50 of a 200-wide
 * frame.
 */
#include "ui/ProgressIndicatorCell.h"

#include <QPainter>

QColor ProgressIndicatorCell::levelColor()
{
    return QColor::fromRgbF(0.69f, 0.81f, 0.36f);
}

void ProgressIndicatorCell::drawWithFrame(QPainter &painter, const QRectF &frame) const
{
    painter.fillRect(frame, Qt::white);
    const QRectF level(frame.topLeft(), QSizeF(mValue * frame.width() / 100.0, frame.height()));
    painter.fillRect(level, levelColor());
}
