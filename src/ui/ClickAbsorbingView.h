#pragma once

#include <QWidget>

// A drawing-only view that takes presses and releases and does nothing with
// them, so that a click on it reaches neither the window nor a background
// view below it.
class ClickAbsorbingView : public QWidget {
    Q_OBJECT
public:
    explicit ClickAbsorbingView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
