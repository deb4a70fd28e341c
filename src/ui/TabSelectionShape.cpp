#include "ui/TabSelectionShape.h"

namespace TabSelectionShape {

QRectF blockRect(const QRectF &row)
{
    QRectF block = row.adjusted(1.0, 1.5, -1.0, -1.5);
    block.setWidth(block.width() + 3.0);
    block.setHeight(block.height() - 10.0);
    return block;
}

QPolygonF notch(const QRectF &block)
{
    const double baseX = block.width();
    // A path adds a rectangle clockwise on screen; the notch goes the other
    // way round: top of the base, tip, bottom of the base.
    return QPolygonF({QPointF(baseX, block.top() - 1.0),
                      QPointF(baseX - block.height() / 2.0, block.center().y()),
                      QPointF(baseX, block.bottom() + 1.0)});
}

QPainterPath selectionPath(const QRectF &row)
{
    const QRectF block = blockRect(row);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(block);
    path.addPolygon(notch(block));
    path.closeSubpath();
    return path;
}

} // namespace TabSelectionShape
