#pragma once

#include "ui/ClickAbsorbingView.h"

// The window background behind the side bar and the tab area: a rounded
// light background, the blue side bar 207 points wide, and a thin line
// under the header across the tab area.
class winBGView : public ClickAbsorbingView {
    Q_OBJECT
public:
    static constexpr int kSideBarWidth = 207;
    static constexpr int kHeaderLineFromBottom = 84;

    explicit winBGView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
