/*
 * Fixes the field's behaviour once, in the constructor: masked echo, hints that keep input methods
 * from predicting or capitalising, and the same white Base colour under any theme.
 */
#include "shell/OVVerticalSecureTextField.h"

OVVerticalSecureTextField::OVVerticalSecureTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                        | Qt::ImhNoAutoUppercase);
    changeBackgroundColorAsPerTheme();
}

void OVVerticalSecureTextField::changeBackgroundColorAsPerTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}
