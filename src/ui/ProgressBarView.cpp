/*
 * Draws a percentage as a ring with the number in its middle, on top of a flat button. The ring is
 * a wedge partly covered by a white disc, so the wedge is painted first, then the disc, then the
 * text. Setting the progress just stores it.
 */
#include "ui/ProgressBarView.h"

#include <QPainter>
#include <QPainterPath>

ProgressBarView::ProgressBarView(QWidget *parent)
    : QPushButton(parent)
    , mFont(QStringLiteral("Helvetica"))
{
    mFont.setPointSizeF(15);
    setFlat(true);
    // The size comes to 2 * 25 + 6 = 56 each way, which leaves 3 around the ring.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ProgressBarView::setProgress(long progress)
{
    mProgress = progress;
}

QString ProgressBarView::progressText() const
{
    return QStringLiteral("%1%").arg(mProgress);
}

QColor ProgressBarView::ringColor()
{
    return QColor(24, 150, 200);
}

void ProgressBarView::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.setPen(Qt::NoPen);

    // The wedge from 12 o'clock, clockwise; the disc drawn over it leaves
    // a band three points wide.
    const double sweep = static_cast<double>(mProgress) * 3.6;
    // At 45 per cent the sweep is 45 * 3.6 = 162 degrees, negated below because Qt counts
    // counter-clockwise. At zero only the disc and the text are drawn.
    if (sweep != 0) {
        QPainterPath wedge(centre);
        const QRectF outer(centre.x() - kRingRadius, centre.y() - kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
        wedge.arcTo(outer, 90, -sweep);
        wedge.closeSubpath();
        painter.setBrush(ringColor());
        painter.drawPath(wedge);
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, kDiscRadius, kDiscRadius);

    painter.setFont(mFont);
    painter.setPen(ringColor());
    const QString text = progressText();
    const QSizeF textSize = painter.fontMetrics().size(Qt::TextSingleLine, text);
    const QRectF textRect(centre.x() - textSize.width() / 2, centre.y() - textSize.height() / 2, textSize.width(),
                          textSize.height());
    painter.drawText(textRect, Qt::AlignCenter, text);
}
