#pragma once

#include <QLineEdit>

// A password field on a white background in one line. The desktop's
// password helpers get no hint to fill it.
class OVVerticalSecureTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit OVVerticalSecureTextField(QWidget *parent = nullptr);

    void changeBackgroundColorAsPerTheme();
};
