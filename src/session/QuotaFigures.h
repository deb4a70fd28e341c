#pragma once

#include <QString>
#include <QVariant>

// Quota numbers as the quota display and the quota file share them: sizes
// in MB (bytes / 1,048,576), texts in the C locale whatever the user's.
namespace QuotaFigures {

inline constexpr double kBytesPerMB = 1048576.0;

// The "%lf" text of a number: six decimals, C locale.
QString lfText(double value);
// A number, or a text read in the C locale; 0 (and ok false) for anything else.
double number(const QVariant &value, bool *ok = nullptr);
// The level of used against total: the single-precision rounding of
// 100 x used / total, truncated. A total of 0 gives 0 when nothing is used
// and 100 otherwise, so no quotient that is not a number is ever converted.
long percentage(double used, double total);
// The size text of a byte count, in steps of 1024.
QString sizeText(double bytes);

} // namespace QuotaFigures
