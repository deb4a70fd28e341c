/*
 * Strips a verification code down to its leading digits and writes the result back to a field.
 */
#include "account/VerificationCodeFilter.h"

#include <QLineEdit>

namespace VerificationCodeFilter {

Result filter(const QString &text)
{
    Result result;
    for (const QChar c : text) {
        // Compares with '0' to '9' because QChar::isDigit() also accepts digits of other scripts.
        // "12a34567" keeps "123456"; 6 of 8 characters remain, so it counts as refused.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && result.kept.size() < kMaxDigits)
            result.kept.append(c);
    }
    result.refused = result.kept.size() != text.size();
    return result;
}

bool applyTo(QLineEdit *field)
{
    const Result result = filter(field->text());
    // Text that passes is left alone, as setText() would move the cursor to the end.
    if (result.refused)
        field->setText(result.kept);
    return result.refused;
}

} // namespace VerificationCodeFilter
