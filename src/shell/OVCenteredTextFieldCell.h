#pragma once

#include "shell/OVPlacedTextCell.h"

// A text cell whose text sits a little above the middle, on a whole point;
// editing keeps the whole cell.
class OVCenteredTextFieldCell : public OVPlacedTextCell {
    Q_OBJECT
public:
    explicit OVCenteredTextFieldCell(QObject *parent = nullptr);

protected:
    double titleY(const QRectF &bounds, double textHeight) const override;
    bool placesEditor() const override { return false; }
};
