#pragma once

#include <QHeaderView>

// The log viewer's table header, on white.
class CustomTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CustomTableHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
};
