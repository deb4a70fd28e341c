#pragma once

#include "ui/ClickAbsorbingView.h"

// The gradient behind the logo, from the gradient colour at the top to the
// side-bar colour at the bottom.
class OVLogoGradientView : public ClickAbsorbingView {
    Q_OBJECT
public:
    explicit OVLogoGradientView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
