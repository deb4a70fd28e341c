#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Moving and resizing the main window by dragging one of its background
// views. Frames are in the window system's coordinates (y grows downwards),
// so the bottom-right corner follows the mouse while the top edge stays put.
namespace WindowDragGeometry {

// The 16 by 16 resize box beside the bottom-right corner of the content
// rectangle, 5.5 points off both edges.
QRectF resizeBox(const QRectF &content);

// The start frame moved by the mouse's movement since the press.
QRectF movedFrame(const QRectF &start, const QPointF &delta);

// The start frame grown by the movement and held within the window's
// minimum and maximum size; the origin never moves.
QRectF resizedFrame(const QRectF &start, const QPointF &delta, const QSizeF &minimum, const QSizeF &maximum);

} // namespace WindowDragGeometry
