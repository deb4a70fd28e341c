#include "backup/DedupSizeFile.h"

#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QVariantMap>

bool DedupSizeFile::keepOnlyFileKinds(const QString &path)
{
    const QVariantMap stored = platform::PropertyList::readDictionary(path);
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
    return platform::PropertyList::write(path, kinds);
}
