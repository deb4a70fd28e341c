/*
 * Reads loosely typed values as flags or whole numbers; isNumber() decides for all three readers
 * which stored types count as numeric.
 */
#include "foundation/core/ReplyValues.h"

#include <QString>

#include <cmath>

namespace ReplyValues {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isTrue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T') || first == QLatin1Char('t'))
        return true;
    // Text such as "01" or "-1" fails the digit test but is true through toInt; "0" and "no" both
    // give 0 and so false.
    return first.isDigit() && first != QLatin1Char('0') ? true : text.toInt() != 0;
}

bool isFlag(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool || isNumber(value) || value.typeId() == QMetaType::QString;
}

std::optional<qint64> integer(const QVariant &value)
{
    if (isNumber(value)) {
        const double number = value.toDouble();
        // Numbers pass through a double, exact for whole values up to 2^53, about 9.007e15, and
        // the limit stays just below that. NaN fails the comparison with trunc, infinity fails the
        // limit.
        if (number != std::trunc(number) || std::abs(number) > 9.0e15)
            return std::nullopt;
        return qint64(number);
    }
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace ReplyValues
