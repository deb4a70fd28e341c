/*
 * Collects mountinfo lines in memory and builds the matching sysfs folders on disk as disks are
 * added. Nothing reaches the volume source until install writes the lines out and sets the
 * override, so call install again after a later add or remove. The override is shared by the whole
 * process and is cleared by the destructor.
 */
#include "MountTableFixture.h"
#include "TestFiles.h"

#include "platform/VolumeSource.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as octal.
QString escaped(const QString &field)
{
    // The code becomes three octal digits: a blank is 32, so "My Disk" turns into "My\040Disk".
    QString out;
    for (const QChar c : field) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\\'))
            out += QStringLiteral("\\%1").arg(int(c.unicode()), 3, 8, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

MountTableFixture::MountTableFixture(const QString &folder)
    : mFolder(folder)
{
    // addDisk puts its links in this folder, and QFile::link does not create missing folders.
    QDir().mkpath(sysfsRoot() + QStringLiteral("/dev/block"));
}

MountTableFixture::~MountTableFixture()
{
    platform::VolumeSource::setOverride(QString(), QString());
}

// One arg() call fills in all five texts, so a "%1" inside a mount point is not replaced in turn.
// The first line gets the id 100, which also serves as its shared group.
void MountTableFixture::addLine(const QString &deviceNumber, const QString &mountPoint,
                                const QString &fileSystemType, const QString &source)
{
    // id, parent, major:minor, root, mount point, options, one optional field, "-", type, source, options
    mLines.append(QStringLiteral("%1 1 %2 / %3 rw,relatime shared:%1 - %4 %5 rw")
                      .arg(QString::number(100 + mLines.size()), deviceNumber, escaped(mountPoint),
                           fileSystemType, escaped(source)));
    if (mountPoint != QLatin1String("/"))
        QDir().mkpath(mountPoint);
}

void MountTableFixture::addDisk(const QString &mountPoint, const QString &fileSystemType, Bus bus, bool removable)
{
    // The index keeps names and numbers apart: the first disk is sda with partition 8:1, the
    // second sdb with 8:17, sixteen minors further on. The name starts with "sd" on every bus;
    // only the sysfs path tells the buses apart.
    const int index = mNextDisk++;
    const QString disk = QStringLiteral("sd") + QChar(u'a' + index);
    QString parent;
    switch (bus) {
    case Bus::Usb:
        parent = QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-%1/1-%1:1.0/host%1/target%1:0:0/%1:0:0:0").arg(index);
        break;
    case Bus::Sata:
        parent = QStringLiteral("pci0000:00/0000:00:17.0/ata%1/host%1/target%1:0:0/%1:0:0:0").arg(index);
        break;
    case Bus::Nvme:
        parent = QStringLiteral("pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme%1").arg(index);
        break;
    case Bus::Mmc:
        parent = QStringLiteral("platform/soc/mmc_host/mmc%1/mmc%1:0001").arg(index);
        break;
    case Bus::Virtual:
        parent = QStringLiteral("pci0000:00/0000:00:05.0/virtio%1").arg(index);
        break;
    }
    const QString diskFolder = sysfsRoot() + QStringLiteral("/devices/") + parent + QStringLiteral("/block/") + disk;
    const QString partitionFolder = diskFolder + QLatin1Char('/') + disk + QLatin1Char('1');
    // The removable flag lies in the disk's folder, one level above the partition that the device
    // number leads to.
    writeTestFile(diskFolder + QStringLiteral("/removable"), removable ? "1\n" : "0\n");
    writeTestFile(partitionFolder + QStringLiteral("/partition"), "1\n");
    const QString deviceNumber = QStringLiteral("8:%1").arg(index * 16 + 1);
    QFile::link(partitionFolder, sysfsRoot() + QStringLiteral("/dev/block/") + deviceNumber);
    addLine(deviceNumber, mountPoint, fileSystemType, QStringLiteral("/dev/") + disk + QLatin1Char('1'));
}

void MountTableFixture::addNetwork(const QString &mountPoint, const QString &fileSystemType, const QString &source)
{
    // Major number 0 stands for a mount without a block device, so no sysfs entry is made. The
    // line count keeps the minors apart: as the third line this one gets 0:62.
    addLine(QStringLiteral("0:%1").arg(60 + mLines.size()), mountPoint, fileSystemType, source);
}

void MountTableFixture::addPseudo(const QString &mountPoint, const QString &fileSystemType)
{
    addLine(QStringLiteral("0:%1").arg(20 + mLines.size()), mountPoint, fileSystemType, fileSystemType);
}

void MountTableFixture::remove(const QString &mountPoint)
{
    const QString field = escaped(mountPoint);
    // Counted from 0, field 4 is the mount point. Splitting at blanks works because blanks inside
    // a field are escaped, which is also why the escaped form is compared. The folders and sysfs
    // entries stay.
    mLines.removeIf([&](const QString &line) { return line.section(QLatin1Char(' '), 4, 4) == field; });
}

void MountTableFixture::install()
{
    writeTestFile(mountInfoPath(), (mLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    platform::VolumeSource::setOverride(mountInfoPath(), sysfsRoot());
}
