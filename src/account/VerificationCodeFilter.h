#pragma once

#include <QString>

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

} // namespace VerificationCodeFilter
