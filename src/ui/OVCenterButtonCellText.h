#pragma once

#include <QPushButton>

// A button whose title sits a little low (the standard top margin moved to
// the bottom, 2 points higher) and keeps its own colours when disabled.
class OVCenterButtonCellText : public QPushButton {
    Q_OBJECT
public:
    explicit OVCenterButtonCellText(QWidget *parent = nullptr);

    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
