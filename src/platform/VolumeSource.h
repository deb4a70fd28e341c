#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace platform {

// One mounted file system as the volume questions need it.
struct MountedVolume {
    QString mountPoint;
    QString source;       // the mounted device or share ("//server/share", "host:/export")
    QString fileSystemType;
    QString deviceNumber; // "major:minor"
    bool isNetwork = false;
    // Kernel and system mounts (proc, cgroups, ...) that no user sees.
    bool isPseudo = false;
    // How the disk is attached: "USB", "SATA", "SAS", "PCI-Express",
    // "FireWire", "Secure Digital", or empty when unknown.
    QString protocol;
    bool removable = false;
    bool ejectable = false;
    bool internal = false;
};

struct VolumeSpace {
    quint64 total = 0;
    // What the user may still write; the blocks kept for root are not his.
    quint64 free = 0;
    // What the files take, as the file system counts it: the blocks kept
    // for root are not used.
    quint64 used = 0;
};

// The mounted volumes: the mount table of /proc/self/mountinfo, the attachment
// of each block device from sysfs, and sizes from statvfs. Tests point the
// process-wide source at a fixture mount table and a fixture sysfs tree.
class VolumeSource {
public:
    VolumeSource(const QString &mountInfoPath, const QString &sysfsRoot);

    QList<MountedVolume> mountedVolumes() const;
    QString mountInfoPath() const { return mMountInfoPath; }
    // The volume holding a path: the longest mount point that is the path or
    // one of its ancestors, compared by whole components.
    std::optional<MountedVolume> volumeForPath(const QString &path) const;
    static std::optional<VolumeSpace> space(const QString &path);

    // Lines of /proc/self/mountinfo; "\040" and the other octal escapes are
    // decoded. Attachment fields stay empty.
    static QList<MountedVolume> parseMountInfo(const QByteArray &text);

    static VolumeSource current();
    // Empty texts restore the live machine's tables.
    static void setOverride(const QString &mountInfoPath, const QString &sysfsRoot);

private:
    void fillAttachment(MountedVolume &volume) const;

    QString mMountInfoPath;
    QString mSysfsRoot;
};

} // namespace platform
