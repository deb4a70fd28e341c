#pragma once

#include <QSlider>

// A slider shown in the side-bar blue, RGB (0, 113, 188).
class CustomSlider : public QSlider {
    Q_OBJECT
public:
    explicit CustomSlider(QWidget *parent = nullptr);
    explicit CustomSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

    void addFilter();
};
