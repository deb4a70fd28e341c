/*
 * Checks how mount table text becomes a list of volumes, how a path is matched to one of them, and
 * what space is reported for a folder. The first test hands literal text straight to the parser.
 * The next two describe disks to a MountTableFixture and call install() before
 * VolumeSource::current(), so that the lookup reads the table made here. The last one asks about
 * the real file system and compares the answer with Qt's.
 */
#include "MountTableFixture.h"

#include "platform/VolumeSource.h"

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MountedVolume;
using platform::VolumeSource;

TEST(VolumeSource, ParsesMountInfoLines)
{
    // Seven lines give five volumes: the garbage line and the one with a relative mount point are
    // dropped, while proc stays in the list and is flagged as pseudo. Between none and two
    // optional fields stand before the lone dash, so type and source have to be found from the
    // dash and not by a fixed column.
    const QByteArray table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/ann/My\\040Disk rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "41 22 0:50 / /media/ann/Share rw - cifs //nas/share rw\n"
        "42 22 0:51 / /mnt/nfs rw - nfs4 nas:/export rw\n"
        "43 22 0:5 / /proc rw - proc proc rw\n"
        "garbage line\n"
        "44 22 0:6 / relative rw - ext4 /dev/x rw\n";
    const QList<MountedVolume> volumes = VolumeSource::parseMountInfo(table);
    ASSERT_EQ(volumes.size(), 5);
    EXPECT_EQ(volumes[0].mountPoint, QStringLiteral("/"));
    EXPECT_EQ(volumes[0].deviceNumber, QStringLiteral("8:1"));
    // The kernel writes a space in a mount point as the octal escape \040; the parser has to turn
    // it back.
    EXPECT_EQ(volumes[1].mountPoint, QStringLiteral("/media/ann/My Disk"));
    EXPECT_EQ(volumes[1].fileSystemType, QStringLiteral("vfat"));
    EXPECT_FALSE(volumes[1].isNetwork);
    EXPECT_TRUE(volumes[2].isNetwork);
    EXPECT_EQ(volumes[2].source, QStringLiteral("//nas/share"));
    EXPECT_TRUE(volumes[3].isNetwork);
    EXPECT_TRUE(volumes[4].isPseudo);
    EXPECT_FALSE(volumes[0].isPseudo);
}

TEST(VolumeSource, AttachmentComesFromTheDeviceTree)
{
    QTemporaryDir dir;
    MountTableFixture table(dir.path());
    const QString media = dir.path() + QStringLiteral("/media");
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    table.addDisk(media + QStringLiteral("/Stick"), QStringLiteral("vfat"), MountTableFixture::Bus::Usb, true);
    // Dock and Inside differ in the last argument alone, and that turns a SATA disk from internal
    // to external.
    table.addDisk(media + QStringLiteral("/Dock"), QStringLiteral("ext4"), MountTableFixture::Bus::Sata, true);
    table.addDisk(media + QStringLiteral("/Inside"), QStringLiteral("ext4"), MountTableFixture::Bus::Sata, false);
    // Passes false just as Inside does, yet is expected as external: for a card the bus decides.
    table.addDisk(media + QStringLiteral("/Card"), QStringLiteral("exfat"), MountTableFixture::Bus::Mmc, false);
    table.addDisk(media + QStringLiteral("/Virt"), QStringLiteral("ext4"), MountTableFixture::Bus::Virtual, false);
    table.install();

    struct Expected {
        const char *name;
        const char *protocol;
        bool internal;
    };
    const Expected expected[] = {
        {"Stick", "USB", false}, {"Dock", "SATA", false},  {"Inside", "SATA", true},
        {"Card", "Secure Digital", false}, {"Virt", "", true},
    };
    const VolumeSource source = VolumeSource::current();
    for (const Expected &e : expected) {
        const auto volume = source.volumeForPath(media + QLatin1Char('/') + QLatin1String(e.name));
        ASSERT_TRUE(volume.has_value()) << e.name;
        EXPECT_EQ(volume->protocol, QLatin1String(e.protocol)) << e.name;
        EXPECT_EQ(volume->internal, e.internal) << e.name;
    }
    EXPECT_EQ(source.volumeForPath(QStringLiteral("/"))->protocol, QStringLiteral("PCI-Express"));

    // the longest mount point by whole components
    QDir().mkpath(media + QStringLiteral("/Stickers"));
    // Stickers begins with the text of the mount point Stick but is its sibling, so a plain prefix
    // comparison would pick the wrong volume.
    EXPECT_EQ(source.volumeForPath(media + QStringLiteral("/Stickers"))->mountPoint, QStringLiteral("/"));
    EXPECT_EQ(source.volumeForPath(media + QStringLiteral("/Stick/a/b"))->mountPoint, media + QStringLiteral("/Stick"));
}

TEST(VolumeSource, LaterMountHidesEarlierOnTheSamePoint)
{
    QTemporaryDir dir;
    MountTableFixture table(dir.path());
    const QString point = dir.path() + QStringLiteral("/m");
    table.addDisk(point, QStringLiteral("ext4"), MountTableFixture::Bus::Sata, false);
    table.addNetwork(point, QStringLiteral("cifs"), QStringLiteral("//nas/over"));
    table.install();
    const QList<MountedVolume> volumes = VolumeSource::current().mountedVolumes();
    // Two mounts on one point leave one entry, the share that was added last and covers the disk.
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_TRUE(volumes[0].isNetwork);
}

// Used space as the file system itself counts it (total less every free
// block, the ones kept for root among them); free space is what the user may
// still write. Read again through Qt's own reader of the same figures.
TEST(VolumeSource, UsedSpaceLeavesOutTheBlocksKeptForRoot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::optional<platform::VolumeSpace> space = VolumeSource::space(folder.path());
    const QStorageInfo storage(folder.path());
    ASSERT_TRUE(space);
    // Other programs write to the same disk between the two readings.
    const qint64 slack = 64LL * 1024 * 1024;
    // Writes by other programs do not change the total, so it is compared exactly, unlike the two
    // figures below.
    EXPECT_EQ(qint64(space->total), storage.bytesTotal());
    EXPECT_NEAR(double(space->used), double(storage.bytesTotal() - storage.bytesFree()), double(slack));
    EXPECT_NEAR(double(space->free), double(storage.bytesAvailable()), double(slack));
    // A missing path gives an empty optional, not the figures of its parent folder.
    EXPECT_FALSE(VolumeSource::space(folder.path() + QStringLiteral("/missing")));
}
