/*
 * Keeps a percentage of its own beside QProgressBar's value and paints it in green over what the
 * base class drew.
 */
#include "ui/ProgressViewLevelIndicator.h"

#include "ui/ProgressIndicatorCell.h"

#include <QPainter>

ProgressViewLevelIndicator::ProgressViewLevelIndicator(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setTextVisible(false);
}

void ProgressViewLevelIndicator::setMPercent(double percent)
{
    mPercentValue = percent;
    // The base class does not know this value, so the repaint is requested here.
    update();
}

void ProgressViewLevelIndicator::paintEvent(QPaintEvent *event)
{
    QProgressBar::paintEvent(event);
    QPainter painter(this);
    const QRectF drawn = rect();
    painter.fillRect(QRectF(drawn.topLeft(), QSizeF(drawn.width() * mPercentValue / 100.0, drawn.height())),
                     ProgressIndicatorCell::levelColor());
}
