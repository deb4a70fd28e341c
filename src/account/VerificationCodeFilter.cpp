#include "account/VerificationCodeFilter.h"

namespace VerificationCodeFilter {

Result filter(const QString &text)
{
    Result result;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && result.kept.size() < kMaxDigits)
            result.kept.append(c);
    }
    result.refused = result.kept.size() != text.size();
    return result;
}

} // namespace VerificationCodeFilter
