#include "backup/DedupSizeFile.h"

#include "session/AccountFiles.h"

#include <QFileInfo>
#include <QVariantMap>

bool DedupSizeFile::keepOnlyFileKinds(AccountFiles &files, const QString &path)
{
    const std::optional<QVariantMap> read = files.readList(path);
    if (!read)
        return false;
    const QVariantMap &stored = *read;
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
