#pragma once

#include "ui/OVPlacedTextCell.h"

// A secure text cell whose text sits a little above the middle.
class OVVerticalSecureTextFieldCell : public OVPlacedTextCell {
    Q_OBJECT
public:
    explicit OVVerticalSecureTextFieldCell(QObject *parent = nullptr);

protected:
    double titleY(const QRectF &bounds, double textHeight) const override;
    QString shownText(const QString &text) const override;
};
