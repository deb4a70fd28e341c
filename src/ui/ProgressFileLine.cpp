/*
 * Fills one of two patterns by whether the size holds more than blanks, so "  " counts as no size.
 */
#include "ui/ProgressFileLine.h"

#include "foundation/core/TextFormat.h"

namespace ProgressFileLine {

QString text(const QString &mode, const QString &name, const QString &size)
{
    if (size.trimmed().isEmpty())
        return TextFormat::fill(QStringLiteral("%@ %@"), {mode, name});
    return TextFormat::fill(QStringLiteral("%@ %@  (%@)"), {mode, name, size});
}

} // namespace ProgressFileLine
