/*
 * Converts quota figures between numbers, stored texts, percentages and display texts, mapping
 * unreadable or non-finite input to defined results.
 */
#include "session/QuotaFigures.h"

#include "foundation/system/HCUtilityFiles.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace QuotaFigures {

namespace {
// Far beyond any real level; keeps the integer conversion defined.
constexpr float kLevelBound = 1e9f;
} // namespace

QString lfText(double value)
{
    // asprintf formats in the C locale.
    return QString::asprintf("%lf", value);
}

double number(const QVariant &value, bool *ok)
{
    bool read = false;
    double result = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        result = QLocale::c().toDouble(value.toString().trimmed(), &read);
        break;
    default:
        result = value.toDouble(&read);
        break;
    }
    // A text such as "inf" converts without error, so finiteness is checked as well.
    if (!read || !std::isfinite(result))
        result = 0, read = false;
    if (ok)
        *ok = read;
    return result;
}

long percentage(double used, double total)
{
    if (total == 0)
        return used > 0 ? 100 : 0;
    // 1 of 3 gives 33. Single precision can round up to the next whole level: 99.9999999 of 100
    // becomes 100.
    const float level = float(100.0 * used / total);
    // An overflow to positive infinity gives the bound, anything else non-finite 0.
    if (!std::isfinite(level))
        return level > 0 ? long(kLevelBound) : 0;
    return long(std::clamp(level, -kLevelBound, kLevelBound));
}

QString sizeText(double bytes)
{
    return HCUtility::quotaUsedFormatedSizeAsString(QVariant(bytes));
}

} // namespace QuotaFigures
