/*
 * Forwards construction to the vertical secure text cell and adds nothing.
 */
#include "shell/OVCustomSecureTextFieldCell.h"

OVCustomSecureTextFieldCell::OVCustomSecureTextFieldCell(QObject *parent)
    : OVVerticalSecureTextFieldCell(parent)
{
}
