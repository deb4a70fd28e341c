#pragma once

#include <QMap>
#include <QString>

// Where thumbnail folders may be deleted and made: directly inside the
// configured thumbnails folder ("ThumbnailsFolderPath"), nowhere else.
namespace ThumbnailFolders {

// The configured folder, cleaned, "~" expanded; empty when the key is unset
// or not an absolute path.
QString thumbnailsFolder();
// Whether the folder sits directly inside the thumbnails folder (and is not
// that folder itself).
bool isThumbnailFolder(const QString &folder);
// Deletes the folder (never following links) and makes it again empty when
// it is a thumbnail folder; false with a trace line otherwise.
bool resetThumbnailFolder(const QString &folder);
bool removeThumbnailFolder(const QString &folder);
// Whether the path lies at or below the folder, by whole components.
bool isUnder(const QString &path, const QString &folder);
// The path moved by the first rename (old folder or file -> new) whose old
// path holds it and whose result exists; empty when none does.
QString resolveRenamed(const QString &path, const QMap<QString, QString> &renames);
void trace(const QString &text);

} // namespace ThumbnailFolders
