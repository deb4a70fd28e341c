/*
 * Configures the animated text field with a seven-second time.
 */
#include "ui/OVVerificationCodeAnimatedTextfield.h"

using namespace std::chrono_literals;

OVVerificationCodeAnimatedTextfield::OVVerificationCodeAnimatedTextfield(QWidget *parent)
    : OVAnimatedTextField(7s, true, parent)
{
}
