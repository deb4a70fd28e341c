#pragma once

#include "ui/OVGroundView.h"

// A panel with a blue header band along its top; dragging on it moves the
// window like the tab area's background.
class CustomView : public OVGroundView {
    Q_OBJECT
public:
    explicit CustomView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
