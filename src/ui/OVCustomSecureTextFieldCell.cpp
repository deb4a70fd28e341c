/*
 * Behaves exactly as its base class; it only adds a type.
 */
#include "ui/OVCustomSecureTextFieldCell.h"

OVCustomSecureTextFieldCell::OVCustomSecureTextFieldCell(QObject *parent)
    : OVVerticalSecureTextFieldCell(parent)
{
}
