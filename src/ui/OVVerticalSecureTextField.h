#pragma once

#include "ui/OVVerticalSecureTextFieldCell.h"

#include <QLineEdit>

// A password field on a white background in one line, its text placed by
// its cell a little above the middle. The desktop's password helpers get no
// hint to fill it.
class OVVerticalSecureTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit OVVerticalSecureTextField(QWidget *parent = nullptr);

    void changeBackgroundColorAsPerTheme();
    const OVVerticalSecureTextFieldCell &cell() const { return mCell; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    OVVerticalSecureTextFieldCell mCell;
};
