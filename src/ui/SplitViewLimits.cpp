/*
 * Computes a divider's grab area and narrows the range proposed for its position.
 */
#include "ui/SplitViewLimits.h"

namespace SplitViewLimits {

QRectF effectiveRect(const QRectF &drawn, bool shouldDrag)
{
    return shouldDrag ? drawn : QRectF();
}

double constrainMinCoordinate(double proposedMinimum, const QSizeF &viewSize, Qt::Orientation orientation)
{
    // For a width of 1000 and a proposed 0: 400 + 100 = 500.
    const double share = orientation == Qt::Horizontal ? viewSize.width() * 0.40 : viewSize.height() * 0.10;
    return proposedMinimum + share + 100.0;
}

double constrainMaxCoordinate(double proposedMaximum, const QSizeF &viewSize, Qt::Orientation orientation)
{
    // For a width of 1000 and a proposed 1000: 1000 - 450 = 550.
    const double share = orientation == Qt::Horizontal ? viewSize.width() * 0.45 : viewSize.height() * 0.20;
    return proposedMaximum - share;
}

} // namespace SplitViewLimits
