#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>

// The compact circular progress of the backup panes: a blue ring whose arc
// grows clockwise from the top with the percentage, around a white disc
// with the percentage in its middle. A click on it is the ring's action.
class ProgressBarView : public QPushButton {
    Q_OBJECT
public:
    explicit ProgressBarView(QWidget *parent = nullptr);

    // The percentage, 0 to 100; the owner asks for a redraw afterwards.
    long progress() const { return mProgress; }
    void setProgress(long progress);

    // What is drawn in the middle ("45%").
    QString progressText() const;
    static QColor ringColor();
    QFont textFont() const { return mFont; }

    static constexpr int kRingRadius = 25;
    static constexpr int kDiscRadius = 22;

    QSize sizeHint() const override { return {2 * kRingRadius + 6, 2 * kRingRadius + 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    long mProgress = 0;
    QFont mFont;
};
