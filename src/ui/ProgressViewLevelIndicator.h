#pragma once

#include <QProgressBar>

// A level bar that paints its share (mPercent of the width) in flat green
// over the platform's own drawing.
class ProgressViewLevelIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressViewLevelIndicator(QWidget *parent = nullptr);

    double mPercent() const { return mPercentValue; }
    void setMPercent(double percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double mPercentValue = 0;
};
