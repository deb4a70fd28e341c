#pragma once

#include <QFrame>

// A box that shows the pointing hand over itself.
class NSBoxHover : public QFrame {
    Q_OBJECT
public:
    explicit NSBoxHover(QWidget *parent = nullptr);
};
