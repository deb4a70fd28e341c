#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A flat green level bar: white ground, green from the left edge over the
// value's share (0 to 100) of the width.
class ProgressIndicatorCell {
public:
    double doubleValue() const { return mValue; }
    void setDoubleValue(double value) { mValue = value; }

    void drawWithFrame(QPainter &painter, const QRectF &frame) const;
    static QColor levelColor();

private:
    double mValue = 0;
};
