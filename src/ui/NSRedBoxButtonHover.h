#pragma once

#include "ui/NSButtonHover.h"

// A red box button: lighter red under the mouse, the two-step red box
// colour otherwise. The same hand cursor as NSButtonHover.
class NSRedBoxButtonHover : public NSButtonHover {
    Q_OBJECT
public:
    explicit NSRedBoxButtonHover(QWidget *parent = nullptr);

    QColor boxColor() const { return mBoxColor; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showSwatch(const QColor &colour);

    QColor mBoxColor;
};
