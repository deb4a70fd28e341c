#pragma once

#include <QHeaderView>

// The restore outline's header, on the system's dark grey.
class CustomOutlineHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CustomOutlineHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
};
