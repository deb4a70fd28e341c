#pragma once

#include <QRectF>
#include <QSizeF>
#include <Qt>

// Where the divider of a split view may go. Orientation is Qt's: a
// Qt::Horizontal splitter places its views side by side (vertical dividers),
// a Qt::Vertical one stacks them (horizontal dividers).
namespace SplitViewLimits {

// The divider's grab area: the drawn rectangle while dragging is allowed,
// else nothing, so the divider cannot be grabbed.
QRectF effectiveRect(const QRectF &drawn, bool shouldDrag);

// The proposed minimum + 40 % of the width (vertical dividers) or 10 % of
// the height (horizontal dividers), + 100 points.
double constrainMinCoordinate(double proposedMinimum, const QSizeF &viewSize, Qt::Orientation orientation);

// The proposed maximum - 45 % of the width or 20 % of the height.
double constrainMaxCoordinate(double proposedMaximum, const QSizeF &viewSize, Qt::Orientation orientation);

} // namespace SplitViewLimits
