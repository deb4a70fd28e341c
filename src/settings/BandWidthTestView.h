#pragma once

#include <QWidget>

// The background of the bandwidth test window's two panels: the bundle image
// "bandwidthtest" stretched over the panel, when the bundle has one.
class BandWidthTestView : public QWidget {
    Q_OBJECT
public:
    explicit BandWidthTestView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
