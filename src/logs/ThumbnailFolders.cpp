/*
 * Finds the configured thumbnails folder and guards what is deleted or recreated there. Removal
 * and reset both rest on isThumbnailFolder, which accepts only direct children of that folder. The
 * path checks compare cleaned text and do not resolve symbolic links.
 */
#include "logs/ThumbnailFolders.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCBackupProgressLogger.h"

#include <QDir>
#include <QFileInfo>

namespace ThumbnailFolders {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// Returns an empty string when the key has no value or the path is not absolute. For ~/Thumbs,
// mid(1) keeps the slash and the home path goes in front.
QString thumbnailsFolder()
{
    const QString key = QStringLiteral("ThumbnailsFolderPath");
    QString value = HCLocalizedString(key);
    if (value == key)
        return QString();
    if (value.startsWith(QLatin1String("~/")))
        value = QDir::homePath() + value.mid(1);
    if (!QDir::isAbsolutePath(value))
        return QString();
    return QDir::cleanPath(value);
}

bool isUnder(const QString &path, const QString &folder)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString f = QDir::cleanPath(folder), p = QDir::cleanPath(path);
    // Adding a slash to the root would give //, which no cleaned path starts with.
    if (f == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/'));
    // The slash makes /a/b lie under /a but not /ab; the folder itself counts as under.
    return p == f || p.startsWith(f + QLatin1Char('/'));
}

// Tries the renames in key order and applies just one: /a/x to /a/y turns /a/x/1.jpg into
// /a/y/1.jpg if that exists. The path must be clean already, since it is cut at the length of the
// cleaned key.
QString resolveRenamed(const QString &path, const QMap<QString, QString> &renames)
{
    for (auto it = renames.begin(); it != renames.end(); ++it) {
        const QString from = QDir::cleanPath(it.key()), to = QDir::cleanPath(it.value());
        if (it.key().isEmpty() || it.value().isEmpty() || !isUnder(path, from))
            continue;
        const QString candidate = to + path.mid(from.size());
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

bool isThumbnailFolder(const QString &folder)
{
    const QString root = thumbnailsFolder();
    if (root.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    // Cleaning resolves .. first, so a path that climbs out of the root is refused.
    const QString cleaned = QDir::cleanPath(folder);
    const QFileInfo info(cleaned);
    return cleaned != root && QDir::cleanPath(info.absolutePath()) == root && !info.fileName().isEmpty();
}

bool removeThumbnailFolder(const QString &folder)
{
    if (!isThumbnailFolder(folder)) {
        trace(QStringLiteral("Thumbnail: %1 is not directly inside the thumbnails folder; left alone").arg(folder));
        return false;
    }
    const QFileInfo info(folder);
    // Only the link is removed, not its target. The test precedes exists(), which is false for a
    // broken link.
    if (info.isSymLink())
        return QFile::remove(folder);
    if (!info.exists())
        return true;
    return QDir(folder).removeRecursively();
}

bool resetThumbnailFolder(const QString &folder)
{
    if (!removeThumbnailFolder(folder))
        return false;
    // mkdir creates one level only, so the thumbnails folder itself must exist.
    if (!QDir().mkdir(folder)) {
        trace(QStringLiteral("Thumbnail: cannot create %1").arg(folder));
        return false;
    }
    return true;
}

} // namespace ThumbnailFolders
