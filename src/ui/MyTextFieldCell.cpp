/*
 * A table text cell that gets its title height from CellGeometry and changes colour after its
 * first drawing.
 */
#include "ui/MyTextFieldCell.h"

#include "ui/CellGeometry.h"

MyTextFieldCell::MyTextFieldCell(QObject *parent)
    : OVPlacedTextCell(parent)
{
}

double MyTextFieldCell::titleY(const QRectF &bounds, double textHeight) const
{
    return CellGeometry::plainFieldTitleY(bounds, textHeight);
}

QColor MyTextFieldCell::textColour() const
{
    // The flag belongs to the cell, not to a row.
    const QColor colour = mHasDrawn ? QColor::fromRgbF(0.2f, 0.3f, 0.35f) : QColor();
    mHasDrawn = true;
    return colour;
}
