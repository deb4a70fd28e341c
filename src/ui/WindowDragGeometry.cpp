#include "ui/WindowDragGeometry.h"

#include <algorithm>

namespace WindowDragGeometry {

namespace {

constexpr double kBoxSide = 16.0;
constexpr double kBoxMargin = 5.5;

double clamped(double value, double minimum, double maximum)
{
    // A maximum below the minimum (an unset maximum read as 0) does not
    // shrink the window below its minimum.
    return std::max(minimum, std::min(value, std::max(minimum, maximum)));
}

} // namespace

QRectF resizeBox(const QRectF &content)
{
    return QRectF(content.right() + kBoxMargin, content.bottom() + kBoxMargin, kBoxSide, kBoxSide);
}

QRectF movedFrame(const QRectF &start, const QPointF &delta)
{
    return start.translated(delta);
}

QRectF resizedFrame(const QRectF &start, const QPointF &delta, const QSizeF &minimum, const QSizeF &maximum)
{
    const double width = clamped(start.width() + delta.x(), minimum.width(), maximum.width());
    const double height = clamped(start.height() + delta.y(), minimum.height(), maximum.height());
    return QRectF(start.topLeft(), QSizeF(width, height));
}

} // namespace WindowDragGeometry
