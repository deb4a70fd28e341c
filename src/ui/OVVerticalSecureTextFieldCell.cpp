/*
 * Takes the title's height from the secure-field geometry and shows bullets for the text.
 */
#include "ui/OVVerticalSecureTextFieldCell.h"

#include "ui/CellGeometry.h"

OVVerticalSecureTextFieldCell::OVVerticalSecureTextFieldCell(QObject *parent)
    : OVPlacedTextCell(parent)
{
}

double OVVerticalSecureTextFieldCell::titleY(const QRectF &bounds, double textHeight) const
{
    return bounds.y() + CellGeometry::secureFieldTitleY(bounds, textHeight);
}

QString OVVerticalSecureTextFieldCell::shownText(const QString &text) const
{
    // One bullet stands for each UTF-16 unit, not for each visible character.
    return QString(text.size(), QChar(0x2022));
}
