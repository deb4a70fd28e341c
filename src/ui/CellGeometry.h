#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the table, outline and text cells put their icon, check box and
// text. Rectangles are in the view's coordinates, y growing downwards.
namespace CellGeometry {

// Icons are always drawn 16 by 16, whatever the image's own size.
constexpr double kIconSide = 16.0;
// The rows of the file outlines where the desktop's font fits them.
constexpr double kLeastRowHeight = 17.0;

// The height of a row of the file outlines and lists: the text's line with
// 2 points above and below, the icon with 1, and never below the least row.
double rowHeight(double textHeight);

// Icon-and-text cells.
// The icon: 3 points in, vertically centred and 1 point higher, but never
// above the frame's top; none without an image.
QRectF imageRect(const QRectF &frame, bool hasImage);
// The top of the text: its line centred on the icon's middle (where the
// icon is or would be), kept inside a frame that holds it, else centred on
// the frame; on a whole point.
double textTop(const QRectF &frame, double textHeight);
// The text for editing and selection: after the icon, from the text's top;
// the whole frame without an image.
QRectF titleRect(const QRectF &frame, double textHeight, bool hasImage);
// The text for drawing, whatever the image: the frame moved to the text's
// top.
QRectF titleRectRegular(const QRectF &frame, double textHeight);
// The frame the text is drawn in: from 3 points after the icon (cut to a
// whole number) to the frame's right edge.
QRectF textFrame(const QRectF &frame, bool hasImage);
// The point where drawing puts the text: the regular title rectangle of the
// text frame, 3 points to the right.
QPointF textOrigin(const QRectF &frame, double textHeight, bool hasImage);
// The standard size widened by the icon and 3 points, at least a row high.
QSizeF cellSize(const QSizeF &standard, double textHeight, bool hasImage);
// A click on the icon counts as a click on the content.
bool hitsContent(const QRectF &frame, const QPointF &point, bool hasImage);

// Check-box cells (check box, icon, text).
// The check box and the rest start 5 points in.
QRectF checkBoxFrame(const QRectF &frame);
// The icon's top-left corner: after a slice of 5 + the icon's width at the
// check-box frame's left edge, vertically centred.
QPointF checkBoxImageOrigin(const QRectF &frame, bool hasImage);
// The text: after the icon and 5 points.
QRectF checkBoxTitleRect(const QRectF &checkBoxFrame, bool hasImage);
// Only a click within the check box's first 21 points toggles it.
bool clickTogglesCheckBox(const QRectF &frame, double x);

// Text cells that place their text by their own rule (the y of the title).
// Secure fields: half the height less half the text's and 5 more, not
// offset by the bounds' origin.
double secureFieldTitleY(const QRectF &bounds, double textHeight);
// Centred fields: the same, rounded up to a whole point.
double centeredFieldTitleY(const QRectF &bounds, double textHeight);
// Plain table text: a fifth of the spare height below the top, half a
// point up; drawn 6 points to the right.
double plainFieldTitleY(const QRectF &bounds, double textHeight);
constexpr double kPlainFieldIndent = 6.0;
// Button titles: the standard top margin moved to the bottom, 2 points
// higher, rounded up.
double centerButtonTitleY(const QRectF &bounds, const QRectF &standardTitle);

} // namespace CellGeometry
