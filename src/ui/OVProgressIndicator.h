#pragma once

#include <QProgressBar>

// The circular progress of the tab area: a red ring filled clockwise from
// 12 o'clock as the value runs from the minimum to the maximum. Value, range
// and reset are the standard progress bar's.
class OVProgressIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit OVProgressIndicator(QWidget *parent = nullptr);

    static double degreesToRadians(double degrees);
    // The filled angle: 360 for the whole range; below 0 before the
    // minimum (a reset indicator).
    static double pieAngle(double value, double minimum, double maximum);

    QSize sizeHint() const override { return QSize(18, 18); }
    QSize minimumSizeHint() const override { return QSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
