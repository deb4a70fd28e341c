/*
 * Stateless helpers for filling message templates and for cleaning and checking names and paths.
 * The two template functions scan left to right in the same way, so the count equals the number of
 * placeholders that filling replaces. The path functions work on text alone: symbolic links are
 * not resolved.
 */
#include "foundation/core/TextFormat.h"

#include <QDir>

namespace TextFormat {

QString fill(const QString &format, const QStringList &arguments)
{
    QString result;
    result.reserve(format.size() + 32);
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar following = format.at(i + 1);
            if (following == QLatin1Char('@')) {
                // The argument is appended without being scanned, so a "%@" inside it stays
                // literal.
                if (next < arguments.size())
                    result += arguments.at(next);
                ++next;
                ++i;
                continue;
            }
            if (following == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        // A "%" at the very end, or before any other character, also lands here and is kept.
        result += c;
    }
    return result;
}

int placeholderCount(const QString &format)
{
    int count = 0;
    for (int i = 0; i + 1 < format.size(); ++i) {
        if (format.at(i) != QLatin1Char('%'))
            continue;
        if (format.at(i + 1) == QLatin1Char('@'))
            ++count;
        ++i; // "%%" and "%@" both take two characters
    }
    return count;
}

QString standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString expanded = path;
    // Only the bare "~" or "~/" expands; "~name/x" stays as a relative path.
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

bool isPlainPathComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isPlainPathBelow(const QString &path, const QString &folder)
{
    QString base = folder;
    // "/" shrinks to "", so the prefix tested is "/". "/a/" shrinks to "/a", and "/ab/c" then
    // fails against "/a/".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!path.startsWith(base + QLatin1Char('/')))
        return false;
    const QStringList rest = path.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (rest.isEmpty())
        return false;
    // The path is not cleaned first, so "/a/b/../../c" is refused below "/a" because of its "..".
    for (const QString &part : rest) {
        if (!isPlainPathComponent(part))
            return false;
    }
    return true;
}

QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

} // namespace TextFormat
