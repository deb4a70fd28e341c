#pragma once

#include "ui/CellGeometry.h"
#include "ui/OVPlacedTextCell.h"

// The plain table text: a fifth of the spare height below the top, 6 points
// in, in a dark slate colour from its second drawing on.
class MyTextFieldCell : public OVPlacedTextCell {
    Q_OBJECT
public:
    explicit MyTextFieldCell(QObject *parent = nullptr);

protected:
    double titleY(const QRectF &bounds, double textHeight) const override;
    double titleIndent() const override { return CellGeometry::kPlainFieldIndent; }
    bool placesEditor(bool) const override { return false; }
    QColor textColour() const override;

private:
    // The cell sets its colour on itself after it has drawn, so the first
    // drawing keeps the row's colour.
    mutable bool mHasDrawn = false;
};
