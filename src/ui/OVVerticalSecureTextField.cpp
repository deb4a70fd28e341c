/*
 * Keeps a password field's text at the height its cell's rule gives. The resulting margins depend
 * on the field's size, font and style, so they are set at construction and again when one of these
 * changes.
 */
#include "ui/OVVerticalSecureTextField.h"

#include <QEvent>

OVVerticalSecureTextField::OVVerticalSecureTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // The echo mode hides the text on screen; the hints ask input methods not to store or predict
    // it.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                        | Qt::ImhNoAutoUppercase);
    changeBackgroundColorAsPerTheme();
    mCell.placeFieldText(this);
}

void OVVerticalSecureTextField::changeBackgroundColorAsPerTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}

void OVVerticalSecureTextField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    mCell.placeFieldText(this);
}

void OVVerticalSecureTextField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        mCell.placeFieldText(this);
}
