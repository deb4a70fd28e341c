#pragma once

#include "ui/ClickAbsorbingView.h"

// A light rounded panel placed behind groups of controls. The click that
// activates its window only activates it: the panel takes no focus from it.
class whiteView : public ClickAbsorbingView {
    Q_OBJECT
public:
    explicit whiteView(QWidget *parent = nullptr);

    static constexpr bool acceptsFirstMouse() { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void followActivation();
};
