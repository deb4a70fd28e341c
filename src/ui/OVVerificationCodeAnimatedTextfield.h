#pragma once

#include "ui/OVAnimatedTextField.h"

// The error and success line of the verification-code windows: clears
// itself after 7 s, also while a menu or modal dialog runs. Given no text at
// all, it keeps what it shows and only stops its timer.
class OVVerificationCodeAnimatedTextfield : public OVAnimatedTextField {
    Q_OBJECT
public:
    explicit OVVerificationCodeAnimatedTextfield(QWidget *parent = nullptr);
};
