#pragma once

#include <QString>

namespace platform {

// The folder under which removable and network volumes are mounted: the
// place other programs call "/Volumes". It is "/Volumes" where that folder
// exists, else the media root of the console user ("/media/<user>" or
// "/run/media/<user>"). ORVANE_MOUNT_ROOT or setOverride() replace it.
class MountRoot {
public:
    static QString path();
    // "<root>/<name>" for a volume name.
    static QString volumePath(const QString &volumeName);
    // The volume name of a mount point: its last component.
    static QString volumeName(const QString &mountPoint);
    static void setOverride(const QString &root);
};

} // namespace platform
