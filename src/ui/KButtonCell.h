#pragma once

#include <QPushButton>

// A button without a bezel until it is pressed; pressed, a white rounded
// box with a grey outline. Image and title are drawn as usual.
class KButtonCell : public QPushButton {
    Q_OBJECT
public:
    explicit KButtonCell(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
