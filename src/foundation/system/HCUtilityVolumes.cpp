/*
 * Lists mounted volumes, tells what kind of volume a path lies on, and keeps a process-wide set of
 * network and external mount points. Most answers come straight from VolumeSource, but the Time
 * Machine checks start from the entries of the mount root folder. The set starts empty:
 * updateListOfNetworkDevices replaces it, listOfNetworkDevices and getUsbDeviceList add to it, and
 * AnyNetworkDevices, IsNetworkDrive and listOfNetworkDevice read a copy. Those three therefore
 * report the state of the last fill, not of the moment. The Wi-Fi disk checks compare two files
 * and do not look at the mounts.
 */
#include "foundation/system/HCUtilityVolumes.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>

#include <atomic>

namespace {

using platform::MountedVolume;
using platform::VolumeSource;

// Mount paths of network volumes and external drives. Shared between the
// main thread and the backup-set workers; changed and copied under its lock.
QRecursiveMutex networkDeviceLock;
QSet<QString> networkDeviceSet;
// Set by the first drive report and not reset, so the log holds one report per run of the program.
std::atomic<bool> usbReportLogged{false};

const QString kTimeMachineFolder = QStringLiteral("Backups.backupdb");

// Direct children only: with the root "/media/ann", "/media/ann/Disk" passes and
// "/media/ann/Disk/inner" does not, because its parent is "/media/ann/Disk".
bool isUnderMountRoot(const QString &mountPoint)
{
    return QFileInfo(mountPoint).absolutePath() == QDir::cleanPath(platform::MountRoot::path());
}

// The volumes a user sees: the start-up volume and those of the mount root.
QList<MountedVolume> shownVolumes()
{
    QList<MountedVolume> shown;
    for (const MountedVolume &volume : VolumeSource::current().mountedVolumes()) {
        if (!volume.isPseudo && (volume.mountPoint == QLatin1String("/") || isUnderMountRoot(volume.mountPoint)))
            shown.append(volume);
    }
    return shown;
}

// The volume that holds the path, which need not be its mount point. Pseudo file systems are
// treated like no volume at all, so callers have one case to test.
std::optional<MountedVolume> diskVolumeForPath(const QString &path)
{
    auto volume = VolumeSource::current().volumeForPath(path);
    if (!volume || volume->isPseudo)
        return std::nullopt;
    return volume;
}

QStringList networkVolumePaths()
{
    QStringList paths;
    for (const MountedVolume &volume : VolumeSource::current().mountedVolumes()) {
        if (volume.isNetwork)
            paths.append(volume.mountPoint);
    }
    return paths;
}

// The pluggable buses count as external whatever the internal flag says; the built-in ones only
// when the flag is off. A SATA disk with internal false is external, one with internal true is
// not, and a protocol in neither list is not either.
bool isExternalDrive(const MountedVolume &volume)
{
    static const QStringList pluggable{QStringLiteral("USB"), QStringLiteral("FireWire"),
                                       QStringLiteral("Secure Digital")};
    static const QStringList builtIn{QStringLiteral("SAS"), QStringLiteral("PCI-Express"), QStringLiteral("SATA")};
    return pluggable.contains(volume.protocol) || (builtIn.contains(volume.protocol) && !volume.internal);
}

// Appends to report, which must not be null, an entry for each local volume with a known protocol,
// including those that turn out not to be external.
QStringList externalDrivePaths(QString *report)
{
    QStringList paths;
    for (const MountedVolume &volume : shownVolumes()) {
        if (volume.isNetwork || volume.protocol.isEmpty())
            continue;
        *report += QStringLiteral("Disk: %1\n- Protocol: %2\n- Removable: %3\n- Ejectable: %4\n- Internal: %5\n\n")
                       .arg(platform::MountRoot::volumeName(volume.mountPoint), volume.protocol)
                       .arg(int(volume.removable))
                       .arg(int(volume.ejectable))
                       .arg(int(volume.internal));
        if (isExternalDrive(volume))
            paths.append(volume.mountPoint);
    }
    return paths;
}

QStringList externalDrivePathsLoggedOnce()
{
    QString report;
    const QStringList paths = externalDrivePaths(&report);
    // exchange returns the previous value, so when several workers arrive together just one of
    // them sees false and logs.
    if (!usbReportLogged.exchange(true))
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(QStringLiteral(" ") + report, true);
    return paths;
}

// Only adds: mount points that have since gone stay in the set until updateListOfNetworkDevices
// replaces it.
void addToDeviceSet(const QStringList &paths)
{
    QMutexLocker locker(&networkDeviceLock);
    for (const QString &path : paths)
        networkDeviceSet.insert(path);
}

// Handing out a copy lets callers walk the set without holding the lock while another thread
// changes it.
QSet<QString> deviceSetCopy()
{
    QMutexLocker locker(&networkDeviceLock);
    return networkDeviceSet;
}

QString destinationDriveName(const QString &destinationFile)
{
    QFile file(destinationFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString path = QString::fromUtf8(file.readAll());
    // The file holds a path that may end in a line break, which would otherwise become part of the
    // name and spoil the comparison: "/media/ann/Backup" plus a newline gives "Backup".
    while (path.endsWith(QLatin1Char('\n')) || path.endsWith(QLatin1Char('\r')))
        path.chop(1);
    return QFileInfo(path).fileName();
}

// Whether the destination's last path component is among the "WifiDrive" names. An unreadable
// list, or an empty drive name, answers false.
bool wifiDiskTest(const QString &listFile, const QString &destinationFile)
{
    bool loaded = false;
    QVariantMap list = platform::PropertyList::readDictionary(listFile, &loaded);
    if (!loaded)
        return false;
    const QString driveName = destinationDriveName(destinationFile);
    const QVariant drives = list.value(QStringLiteral("WifiDrive"));
    if (drives.typeId() == QMetaType::QString) {
        const QString single = drives.toString();
        // A single text is stored back as a list of one, whether or not it matches, so this
        // question can write to the file. Later calls then take the list branch below.
        list.insert(QStringLiteral("WifiDrive"), QVariantList{single});
        platform::PropertyList::write(listFile, list);
        return !driveName.isEmpty() && single == driveName;
    }
    if (drives.typeId() == QMetaType::QVariantList)
        return !driveName.isEmpty() && drives.toList().contains(driveName);
    // A list without a usable entry says nothing about this destination.
    return false;
}

} // namespace

QStringList HCUtility::listMountedVolumesPaths()
{
    const QDir root(platform::MountRoot::path());
    QStringList paths;
    for (const QFileInfo &entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // An entry that leads back to the root directory, such as a link for the start-up disk, is
        // listed as "/" so that callers meet that disk under one path.
        if (entry.canonicalFilePath() == QLatin1String("/"))
            paths.append(QStringLiteral("/"));
        else
            paths.append(platform::MountRoot::volumePath(entry.fileName()));
    }
    // The startup disk is always a mounted volume, even where no entry of the
    // mount root leads to it.
    if (!paths.contains(QStringLiteral("/")))
        paths.prepend(QStringLiteral("/"));
    return paths;
}

QStringList HCUtility::getListOfVolume()
{
    QStringList paths;
    for (const MountedVolume &volume : shownVolumes()) {
        if (!volume.isNetwork && volume.mountPoint != QLatin1String("/"))
            paths.append(volume.mountPoint);
    }
    return paths;
}

// Accepts any path on the volume, not just its mount point. A path without a volume answers false.
bool HCUtility::isNetworkVolume(const QString &volumePath)
{
    const auto volume = VolumeSource::current().volumeForPath(volumePath);
    return volume && volume->isNetwork;
}

bool HCUtility::isVolume(const QString &volumePath)
{
    const auto volume = diskVolumeForPath(volumePath);
    if (!volume)
        return false;
    // Only the mount point itself counts: "/media/ann/Disk" passes, a folder inside it does not.
    // Links are resolved first, since the mount point is compared as text; a path that does not
    // exist resolves to nothing and is compared in its cleaned absolute form.
    const QString resolved = QFileInfo(volumePath).canonicalFilePath();
    return volume->mountPoint
           == (resolved.isEmpty() ? QDir::cleanPath(QFileInfo(volumePath).absoluteFilePath()) : resolved);
}

bool HCUtility::isConnectedViaUSB(const QString &volumePath)
{
    const auto volume = diskVolumeForPath(volumePath);
    return volume && volume->protocol == QLatin1String("USB");
}

bool HCUtility::isConnectedViaNetworkOrUSB(const QString &volumePath)
{
    const auto volume = diskVolumeForPath(volumePath);
    // Tests for one protocol only: any disk volume not marked "SATA" answers true, one with an
    // empty protocol included.
    return volume && volume->protocol != QLatin1String("SATA");
}

bool HCUtility::isFATFileSystem(const QString &path)
{
    if (!isFileExists(path))
        return false;
    const auto volume = diskVolumeForPath(path);
    if (!volume)
        return false;
    // Lower case makes the test independent of how the type is spelled. The whole name must match,
    // so "exfat" is not counted.
    const QString type = volume->fileSystemType.toLower();
    return type == QLatin1String("vfat") || type == QLatin1String("msdos");
}

// Applies the same filter as getListOfVolume: local volumes below the mount root, without the
// start-up volume.
QStringList HCUtility::getLocalDrive()
{
    QStringList paths;
    for (const MountedVolume &volume : shownVolumes()) {
        if (!volume.isNetwork && volume.mountPoint != QLatin1String("/"))
            paths.append(volume.mountPoint);
    }
    return paths;
}

void HCUtility::writeAppleFileSystemPartionDetails()
{
    const QString key = QStringLiteral("systemDiskPartitionDetails");
    const QString value = HCLocalizedString(key);
    // A setting that comes back as its own key, or empty, is taken as not configured, and no file
    // is written.
    if (value == key || value.isEmpty())
        return;
    QVariantList mountPoints;
    // Goes through the full mount table instead of shownVolumes, so "/" and local volumes mounted
    // outside the mount root are written too.
    for (const MountedVolume &volume : VolumeSource::current().mountedVolumes()) {
        if (!volume.isNetwork && !volume.isPseudo)
            mountPoints.append(volume.mountPoint);
    }
    platform::PropertyList::write(TextFormat::standardizedPath(value), mountPoints);
}

QStringList HCUtility::timeMachineFolders()
{
    QStringList folders;
    for (const QString &volume : listMountedVolumesPaths()) {
        const QString folder = volume + QLatin1Char('/') + kTimeMachineFolder;
        // Anything of that name is accepted here, a plain file too; the callers test for a
        // directory themselves.
        if (QFileInfo::exists(folder))
            folders.append(folder);
    }
    return folders;
}

bool HCUtility::isTimeMachineFolderPresent()
{
    for (const QString &folder : timeMachineFolders()) {
        if (QFileInfo(folder).isDir())
            return true;
    }
    return false;
}

// Needs both halves: a Time Machine directory on a listed volume, and a backup set path that
// contains the folder's name anywhere. The path may lie on another volume or deep inside the
// folder.
bool HCUtility::isTimeMachineFolderPresentLocallyAndInBackupSet(const QStringList &backupSetPaths)
{
    for (const QString &folder : timeMachineFolders()) {
        if (!QFileInfo(folder).isDir())
            continue;
        for (const QString &path : backupSetPaths) {
            if (path.contains(kTimeMachineFolder) || path == folder)
                return true;
        }
    }
    return false;
}

bool HCUtility::isWifiDisk()
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    return wifiDiskTest(files->pathForApplicationFile(ApplicationFile::WifiDrivePath),
                        files->pathForApplicationFile(ApplicationFile::DestinationDrivePath));
}

bool HCUtility::isWifiDiskForUser(const QString &userName)
{
    // Per-user files already live in the account's home, so only the
    // account name is filled in.
    const QString listFile = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("WifiDrivePath")));
    const QString destinationFile = TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("DestinationDrivePath")), {userName}));
    return wifiDiskTest(listFile, destinationFile);
}

void HCUtility::updateListOfNetworkDevices()
{
    // The new set is gathered before the lock is taken, so other threads wait only for the swap
    // and see either the old set or the complete new one.
    QSet<QString> fresh;
    for (const QString &path : networkVolumePaths())
        fresh.insert(path);
    for (const QString &path : externalDrivePathsLoggedOnce())
        fresh.insert(path);
    QMutexLocker locker(&networkDeviceLock);
    networkDeviceSet.swap(fresh);
}

// Adds the network volumes to the shared set and returns nothing; listOfNetworkDevice is the one
// that hands the set out.
void HCUtility::listOfNetworkDevices()
{
    addToDeviceSet(networkVolumePaths());
}

void HCUtility::getUsbDeviceList()
{
    addToDeviceSet(externalDrivePathsLoggedOnce());
}

// False as well while nothing has filled the set yet.
bool HCUtility::AnyNetworkDevices()
{
    return !deviceSetCopy().isEmpty();
}

bool HCUtility::IsNetworkDrive(const QString &path)
{
    const QSet<QString> devices = deviceSetCopy();
    for (const QString &device : devices) {
        // The added slash keeps neighbours apart: the device "/media/ann/Disk" covers
        // "/media/ann/Disk/a" but not "/media/ann/Disk2/a". The set also holds external drives, so
        // paths on those answer true. Paths are compared as text, without resolving links.
        if (!device.isEmpty() && (path == device || path.startsWith(device + QLatin1Char('/'))))
            return true;
    }
    return false;
}

QSet<QString> HCUtility::listOfNetworkDevice()
{
    return deviceSetCopy();
}
