#pragma once

#include "ui/OVVerticalSecureTextFieldCell.h"

// The secure cell of the custom password fields; placed and shown like
// OVVerticalSecureTextFieldCell.
class OVCustomSecureTextFieldCell : public OVVerticalSecureTextFieldCell {
    Q_OBJECT
public:
    explicit OVCustomSecureTextFieldCell(QObject *parent = nullptr);
};
