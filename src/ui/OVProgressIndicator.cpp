/*
 * Draws progress as a red ring that fills like a pie. The angle of the current value steers the
 * painting: a negative one leaves the bare ring, a full turn fills the whole ellipse, and one in
 * between gives a slice clipped to the ring.
 */
#include "ui/OVProgressIndicator.h"

#include <QPainter>
#include <QPainterPath>

OVProgressIndicator::OVProgressIndicator(QWidget *parent)
    : QProgressBar(parent)
{
    setObjectName(QStringLiteral("OVProgressIndicator"));
    setTextVisible(false);
}

double OVProgressIndicator::degreesToRadians(double degrees)
{
    return degrees / 57.2958;
}

double OVProgressIndicator::pieAngle(double value, double minimum, double maximum)
{
    // An empty range has no fraction: full at its end, empty before it.
    if (maximum <= minimum)
        return value >= maximum ? 360.0 : -1.0;
    // The result is not clamped: in a range of 0 to 100, 25 gives 90 degrees, and -1, the value
    // after a reset, gives -3.6, which draws no slice.
    return (value - minimum) / (maximum - minimum) * 360.0;
}

void OVProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QRectF ring = bounds.adjusted(1, 1, -1, -1);
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);

    const double angle = pieAngle(value(), minimum(), maximum());
    if (angle < 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    if (angle >= 360) {
        painter.drawEllipse(ring);
        return;
    }
    QPainterPath clip;
    clip.addEllipse(ring);
    painter.setClipPath(clip);
    // Half the full height reaches one pixel past the ring at top and bottom, 9 against 8 at a
    // height of 18; the clip trims the rest.
    const double radius = bounds.height() / 2;
    const QRectF circle(bounds.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    QPainterPath slice;
    slice.moveTo(bounds.center());
    // Qt counts degrees counter-clockwise from 3 o'clock: start at 12 and
    // sweep clockwise.
    slice.arcTo(circle, 90.0, -angle);
    slice.closeSubpath();
    painter.drawPath(slice);
}
