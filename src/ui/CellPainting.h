#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

// What the cells share when they paint a row themselves.
namespace CellPainting {

// The row's background and selection, without text or icon.
void drawBackground(QPainter *painter, const QStyleOptionViewItem &option);
// One line of text in the rectangle, cut at the tail, in the colour of the
// row's state unless a colour is given.
void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QRectF &rect, const QString &text,
              const QColor &colour = QColor());

} // namespace CellPainting
