#pragma once

#include <QString>
#include <QStringList>

// What the list files handed to the transfer utility and its item reports
// share: one item per line, and the thumbnails the service keeps beside
// images and videos, which it deletes and renames with their file.
namespace UtilityListItems {

inline const QStringList kThumbnailSuffixes{QStringLiteral("_THINT"), QStringLiteral("_THSML"),
                                            QStringLiteral("_THTIN"), QStringLiteral("_THVID")};

// A value that would change the shape of a one-item-per-line list file.
inline bool holdsLineBreak(const QString &value)
{
    return value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.contains(QChar(0));
}

inline bool isThumbnail(const QString &name)
{
    for (const QString &suffix : kThumbnailSuffixes) {
        if (name.endsWith(suffix))
            return true;
    }
    return false;
}

} // namespace UtilityListItems
