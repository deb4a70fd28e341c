#include "backup/DedupSizeFile.h"

#include "session/AccountFiles.h"

#include <QFileInfo>
#include <QVariantMap>

bool DedupSizeFile::keepOnlyFileKinds(AccountFiles &files, const QString &path)
{
    // The daemon rebuilds this list from the set: an unreadable one (traced
    // by the reader) starts again empty rather than staying broken.
    const QVariantMap stored = files.readList(path).value_or(QVariantMap());
    QVariantMap kinds;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QVariantMap entry;
        const QFileInfo onDisk(it.key());
        if (onDisk.exists()) {
            entry.insert(QStringLiteral("IsFile"), onDisk.isDir() ? QStringLiteral("0") : QStringLiteral("1"));
        } else {
            const QVariant kept = it.value().toMap().value(QStringLiteral("IsFile"));
            if (kept.isValid())
                entry.insert(QStringLiteral("IsFile"), kept);
        }
        kinds.insert(it.key(), entry);
    }
    return files.writeList(path, kinds);
}
