/*
 * Places the text at a height from CellGeometry, counted from the cell's top edge.
 */
#include "ui/OVCenteredTextFieldCell.h"

#include "ui/CellGeometry.h"

OVCenteredTextFieldCell::OVCenteredTextFieldCell(QObject *parent)
    : OVPlacedTextCell(parent)
{
}

double OVCenteredTextFieldCell::titleY(const QRectF &bounds, double textHeight) const
{
    return bounds.y() + CellGeometry::centeredFieldTitleY(bounds, textHeight);
}

