/*
 * Shortens a title to a length limit and picks the tool tip text, working from the arguments
 * alone.
 */
#include "foundation/rules/ButtonTitle.h"

#include "foundation/core/TextFormat.h"

#include <algorithm>

QString ButtonTitle::truncated(const QString &title, qint64 maxLength)
{
    const qint64 limit = std::max<qint64>(maxLength, 0);
    if (title.size() <= limit)
        return title;
    // The dots come on top of the limit: "Settings" cut at 3 gives "Set...", six characters.
    return TextFormat::fill(QStringLiteral("%@..."), {title.left(limit)});
}

QString ButtonTitle::toolTip(const QString &title)
{
    if (title == QLatin1String("Change"))
        return QStringLiteral("Content of the current Cloud Drive folder will be moved to the new location");
    return title;
}
