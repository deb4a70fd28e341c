#pragma once

#include <QString>

class QLineEdit;

// What a verification-code field keeps of its text: the digits only, at
// most six of them. A pasted text is filtered whole, not at its end.
namespace VerificationCodeFilter {

static constexpr int kMaxDigits = 6;

struct Result {
    QString kept;
    // Something was removed: the field beeps.
    bool refused = false;
};

Result filter(const QString &text);
// Filters the field's text in place; true when something was refused.
bool applyTo(QLineEdit *field);

} // namespace VerificationCodeFilter
