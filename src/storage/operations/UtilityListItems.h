#pragma once

#include "foundation/core/ListLine.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the list files handed to the transfer utility and its item reports
// share: one item per line, and the thumbnails the service keeps beside
// images and videos, which it deletes and renames with their file.
namespace UtilityListItems {

inline const QStringList kThumbnailSuffixes{QStringLiteral("_THINT"), QStringLiteral("_THSML"),
                                            QStringLiteral("_THTIN"), QStringLiteral("_THVID")};

// A value that would change the shape of a one-item-per-line list file.
inline bool holdsLineBreak(const QString &value)
{
    return !ListLine::fits(value);
}

inline bool isThumbnail(const QString &name)
{
    for (const QString &suffix : kThumbnailSuffixes) {
        if (name.endsWith(suffix))
            return true;
    }
    return false;
}

// The file a thumbnail name belongs to: the name without its suffix; empty
// for a name that is no thumbnail.
inline QByteArrayView thumbnailOwner(QByteArrayView name)
{
    for (const QString &suffix : kThumbnailSuffixes) {
        const QByteArray tail = suffix.toLatin1();
        if (name.size() > tail.size() && name.endsWith(tail))
            return name.first(name.size() - tail.size());
    }
    return {};
}

inline char32_t unitAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}

inline char32_t unitAt(QByteArrayView text, qsizetype at)
{
    return uchar(text[at]);
}

// Why a path may not go to a delete at all, or null when it may: the utility
// resolves what it is given, so "", "/", "." and ".." would reach far more
// than the line says, and a line break would make two items of one.
template <typename View>
const char *deletePathRefusal(View path)
{
    const qsizetype size = path.size();
    if (size == 0)
        return "empty";
    if (unitAt(path, 0) != '/')
        return "not absolute";
    qsizetype componentStart = 1;
    bool onlySlashes = true;
    for (qsizetype at = 0; at <= size; ++at) {
        const char32_t unit = at < size ? unitAt(path, at) : char32_t('/');
        if (unit == 0 || unit == '\r' || unit == '\n' || unit == 0x1b)
            return "a NUL, CR, LF or ESC";
        if (unit != '/') {
            onlySlashes = false;
            continue;
        }
        const qsizetype length = at - componentStart;
        if ((length == 1 && unitAt(path, componentStart) == '.')
            || (length == 2 && unitAt(path, componentStart) == '.' && unitAt(path, componentStart + 1) == '.'))
            return "a \".\" or \"..\" component";
        componentStart = at + 1;
    }
    return onlySlashes ? "the root" : nullptr;
}

} // namespace UtilityListItems
