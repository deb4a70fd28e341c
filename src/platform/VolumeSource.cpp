/*
 * Lists the mounted file systems and answers which one holds a path and how much room it has. The
 * mount table is read afresh for each listing, parsed line by line, thinned to the mounts still
 * visible, and then completed with attachment details from sysfs. The lookup by path builds on
 * that listing, while the space query asks statvfs directly and uses neither table. An instance
 * keeps the paths it was made with, so a change of the locked process-wide override reaches only
 * sources obtained afterwards.
 */
#include "platform/VolumeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <sys/statvfs.h>

namespace platform {

namespace {

QMutex overrideLock;
QString overrideMountInfo;
QString overrideSysfs;

// Types treated as network mounts whatever their source looks like. The set is built on first use
// and matched by exact name, so a FUSE type needs its "fuse." prefix here.
const QSet<QString> &networkTypes()
{
    static const QSet<QString> types{
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),        QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),       QStringLiteral("afs"),
        QStringLiteral("ncpfs"),      QStringLiteral("ceph"),        QStringLiteral("glusterfs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("davfs"),       QStringLiteral("fuse.davfs"),
        QStringLiteral("afpfs"),      QStringLiteral("fuse.afpfs"),  QStringLiteral("fuse.glusterfs"),
    };
    return types;
}

const QSet<QString> &pseudoTypes()
{
    static const QSet<QString> types{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("tmpfs"),       QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),    QStringLiteral("securityfs"),  QStringLiteral("pstore"),
        QStringLiteral("bpf"),        QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),     QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),  QStringLiteral("autofs"),      QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),   QStringLiteral("rpc_pipefs"),  QStringLiteral("nsfs"),
        QStringLiteral("ramfs"),      QStringLiteral("squashfs"),    QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"),
    };
    return types;
}

// mountinfo writes blanks, tabs, newlines and backslashes as "\ooo".
QString unescapeMountField(const QByteArray &field)
{
    // Works on bytes and decodes the file name only at the end, because one character may be
    // spread over several escaped bytes. For example "My\040Disk" gives octal 040, which is 32, a
    // blank: "My Disk".
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash; anything that is not an octal number below
        // 256 is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && value < 256) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The read is capped at 4096 bytes, and trimming drops the newline, so "1\n" compares equal to
    // "1".
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// The protocol of a block device from where it sits in the device tree.
QString protocolOfDevicePath(const QString &devicePath)
{
    // The first match wins, so the order matters: a path that goes through a USB port and also
    // holds a later marker is still USB.
    if (devicePath.contains(QLatin1String("/usb")))
        return QStringLiteral("USB");
    if (devicePath.contains(QLatin1String("/mmc")))
        return QStringLiteral("Secure Digital");
    if (devicePath.contains(QLatin1String("/firewire")) || devicePath.contains(QLatin1String("/fw-host")))
        return QStringLiteral("FireWire");
    if (devicePath.contains(QLatin1String("/nvme")))
        return QStringLiteral("PCI-Express");
    if (devicePath.contains(QLatin1String("/end_device-")) || devicePath.contains(QLatin1String("/sas_")))
        return QStringLiteral("SAS");
    if (devicePath.contains(QLatin1String("/ata")))
        return QStringLiteral("SATA");
    return {};
}

bool isAncestorOrSame(const QString &ancestor, const QString &path)
{
    // The root needs its own case: adding a slash to it would give "//", which ordinary absolute
    // paths do not start with.
    if (ancestor == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/mnt/disk" from claiming "/mnt/disk2".
    return path == ancestor || path.startsWith(ancestor + QLatin1Char('/'));
}

} // namespace

VolumeSource::VolumeSource(const QString &mountInfoPath, const QString &sysfsRoot)
    : mMountInfoPath(mountInfoPath)
    , mSysfsRoot(sysfsRoot)
{
}

QList<MountedVolume> VolumeSource::parseMountInfo(const QByteArray &text)
{
    QList<MountedVolume> volumes;
    for (const QByteArray &line : text.split('\n')) {
        // Splitting comes before unescaping; blanks inside a mount point are still "\040" here and
        // cannot break the columns.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Optional fields may stand before the "-", so the type and source are found relative to
        // it. Six fixed fields come first, hence an index of at least 6.
        const int separator = fields.indexOf(QByteArray("-"));
        // id, parent, major:minor, root, mount point, options ... "-" type source
        if (separator < 6 || separator + 2 >= fields.size())
            continue;
        MountedVolume volume;
        volume.deviceNumber = QString::fromLatin1(fields[2]);
        volume.mountPoint = unescapeMountField(fields[4]);
        volume.fileSystemType = unescapeMountField(fields[separator + 1]);
        volume.source = unescapeMountField(fields[separator + 2]);
        // A source such as "//server/share" marks a network mount even when its type is not in the
        // set.
        volume.isNetwork = networkTypes().contains(volume.fileSystemType)
                           || volume.source.startsWith(QLatin1String("//"));
        volume.isPseudo = !volume.isNetwork && pseudoTypes().contains(volume.fileSystemType);
        if (!volume.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        volumes.append(volume);
    }
    return volumes;
}

void VolumeSource::fillAttachment(MountedVolume &volume) const
{
    if (volume.isNetwork || volume.isPseudo || volume.deviceNumber.isEmpty())
        return;
    const QString link = mSysfsRoot + QStringLiteral("/dev/block/") + volume.deviceNumber;
    // The entry is a link named by device number, such as "8:1"; resolving it gives the device's
    // place in the tree. When it does not resolve, the volume keeps its defaults and is neither
    // internal nor ejectable.
    QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return;
    // A partition's removable flag lives on its disk.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).absolutePath();
    const QString canonicalRoot = QFileInfo(mSysfsRoot).canonicalFilePath();
    // The root's own path is cut off, so that a fixture folder with "/usb" in its name is not
    // taken for a bus.
    const QString treePath = device.startsWith(canonicalRoot) ? device.mid(canonicalRoot.size()) : device;
    volume.protocol = protocolOfDevicePath(treePath);
    volume.removable = readSmallFile(device + QStringLiteral("/removable")) == QLatin1String("1");
    // Disks on these connections count as ejectable even when their removable flag is not "1".
    const bool pluggable = volume.protocol == QLatin1String("USB") || volume.protocol == QLatin1String("FireWire")
                           || volume.protocol == QLatin1String("Secure Digital");
    volume.ejectable = volume.removable || pluggable;
    volume.internal = !volume.ejectable;
}

QList<MountedVolume> VolumeSource::mountedVolumes() const
{
    QFile file(mMountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<MountedVolume> volumes = parseMountInfo(file.readAll());
    // A later mount on the same point hides the earlier one.
    QList<MountedVolume> visible;
    // Walks from the last mount back, so the first one met at a point is the visible one;
    // prepending restores the table's order. With "/", "/mnt" (a), "/mnt" (b) the result is "/",
    // "/mnt" (b).
    for (int i = volumes.size() - 1; i >= 0; --i) {
        const QString point = volumes[i].mountPoint;
        bool hidden = false;
        for (const MountedVolume &later : visible)
            hidden = hidden || later.mountPoint == point;
        if (!hidden)
            visible.prepend(volumes[i]);
    }
    for (MountedVolume &volume : visible)
        fillAttachment(volume);
    return visible;
}

std::optional<MountedVolume> VolumeSource::volumeForPath(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    // Links are resolved first, since a link may lead to another volume. The result is empty for a
    // path that does not exist, which is then only made absolute and cleaned.
    QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::optional<MountedVolume> best;
    for (const MountedVolume &volume : mountedVolumes()) {
        if (!isAncestorOrSame(volume.mountPoint, resolved))
            continue;
        // For "/home/a" both "/" and "/home" match, and the longer "/home" is kept.
        if (!best || volume.mountPoint.size() > best->mountPoint.size())
            best = volume;
    }
    return best;
}

std::optional<VolumeSpace> VolumeSource::space(const QString &path)
{
    struct statvfs status {};
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    VolumeSpace result;
    // Widened to 64 bits before multiplying, so that large disks do not overflow where the block
    // count is narrower.
    result.total = quint64(status.f_blocks) * status.f_frsize;
    result.free = quint64(status.f_bavail) * status.f_frsize;
    // Counts root's reserved blocks as unused, unlike free. With 100 blocks, 30 unused and 25 open
    // to the user, used is 70 and free 25, so the two need not add up to the total.
    const quint64 unused = quint64(status.f_bfree) * status.f_frsize;
    // Guards the unsigned subtraction, which would otherwise wrap to a huge number.
    result.used = result.total >= unused ? result.total - unused : 0;
    return result;
}

VolumeSource VolumeSource::current()
{
    // Both paths are read under one lock, so they come from the same setOverride call. Each falls
    // back to the live path on its own when empty.
    QMutexLocker locker(&overrideLock);
    return VolumeSource(overrideMountInfo.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : overrideMountInfo,
                        overrideSysfs.isEmpty() ? QStringLiteral("/sys") : overrideSysfs);
}

void VolumeSource::setOverride(const QString &mountInfoPath, const QString &sysfsRoot)
{
    QMutexLocker locker(&overrideLock);
    overrideMountInfo = mountInfoPath;
    overrideSysfs = sysfsRoot;
}

} // namespace platform
