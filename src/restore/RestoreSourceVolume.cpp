/*
 * Rejects unusable volume names before touching the disk, then asks the file system afresh on each
 * call, so a remounted drive counts again.
 */
#include "restore/RestoreSourceVolume.h"

#include "platform/MountRoot.h"

#include <QFileInfo>

bool isRestoreSourceVolumeEjected(const QString &volume)
{
    if (volume.isEmpty() || volume == QLatin1String(".") || volume == QLatin1String("..")
        || volume.contains(QLatin1Char('/')))
        return true;
    for (const QChar c : volume) {
        if (c.unicode() < 0x20)
            return true;
    }
    return !QFileInfo(platform::MountRoot::volumePath(volume)).isDir();
}
