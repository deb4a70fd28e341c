#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The folder under which removable and network volumes are mounted: the
// place other programs call "/Volumes". It is "/Volumes" where that folder
// exists, else the media root of the console user ("/media/<user>" or
// "/run/media/<user>"). ORVANE_MOUNT_ROOT or setOverride() replace it.
//
// A share the desktop's own mounter mounted elsewhere (GVfs mounts under the
// user's runtime folder) is a volume too: added here with the name of its
// share, it is found by that name like any volume of the root from then on.
class MountRoot {
public:
    static QString path();
    // "<root>/<name>" for a volume name; an added share's own mount point.
    static QString volumePath(const QString &volumeName);
    // The volume name of a mount point: an added share's name, else its
    // last component.
    static QString volumeName(const QString &mountPoint);
    static void setOverride(const QString &root);

    // Adds a share mounted outside the root under its name (a mount point
    // under the root needs nothing); false when the name is taken by
    // another volume.
    static bool addVolume(const QString &volumeName, const QString &mountPoint);
    // The added shares that are still there, by name.
    static QStringList addedVolumes();
    static void removeAddedVolumes();
};

} // namespace platform
