#pragma once

#include "ui/OVPlacedTextCell.h"

// A text cell whose text sits a little above the middle, on a whole point;
// an editor opened by a click keeps the whole cell.
class OVCenteredTextFieldCell : public OVPlacedTextCell {
    Q_OBJECT
public:
    explicit OVCenteredTextFieldCell(QObject *parent = nullptr);

protected:
    double titleY(const QRectF &bounds, double textHeight) const override;
    // Selection uses the placed text; editing by a click the whole cell.
    bool placesEditor(bool byClick) const override { return !byClick; }
};
