#pragma once

#include "ui/WindowDragger.h"

#include <QWidget>

// The white background of the tab area; dragging on its bare parts moves
// (or, from the resize box, resizes) the window.
class OVGroundView : public QWidget {
    Q_OBJECT
public:
    explicit OVGroundView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WindowDragger mDragger;
};
