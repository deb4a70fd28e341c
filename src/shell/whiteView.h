#pragma once

#include "shell/ClickAbsorbingView.h"

// A light rounded panel placed behind groups of controls.
class whiteView : public ClickAbsorbingView {
    Q_OBJECT
public:
    explicit whiteView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
