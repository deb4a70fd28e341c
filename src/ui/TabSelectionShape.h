#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

// The selection of the tab list: a block in the selection colour with a
// left-pointing notch at its right end through which the background shows.
namespace TabSelectionShape {

// The row inset by 1 horizontally and 1.5 vertically, then 3 wider and 10
// lower.
QRectF blockRect(const QRectF &row);

// The notch: base on the line x = the block's width, 1 point beyond its top
// and bottom; tip half the block's height to the left, at its middle.
QPolygonF notch(const QRectF &block);

// The block with the notch as a hole: the triangle runs against the block's
// winding, so the non-zero rule leaves it unfilled.
QPainterPath selectionPath(const QRectF &row);

} // namespace TabSelectionShape
