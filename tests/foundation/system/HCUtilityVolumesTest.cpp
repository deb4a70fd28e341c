/*
 * Checks how HCUtility sorts mounted volumes into network, external, USB, FAT and local ones, and
 * how it finds Time Machine folders and a listed wifi drive. Most tests build a VolumesFixture,
 * whose made-up mount table takes the place of the computer's own once install() has run. The set
 * of external devices is filled by updateListOfNetworkDevices(), so the tests call it after each
 * change to the table and before asking IsNetworkDrive(). The wifi test needs no mount table; it
 * works from two files that name drives.
 */
#include "MountTableFixture.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/system/HCUtilityVolumes.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The mount root holds a network share, a USB stick with a blank in its
// name, an external SATA dock, an internal disk, an SD card and a volume
// whose name starts with the share's name.
struct VolumesFixture {
    // Members are initialised in the order they are declared. env has to stay first, because the
    // two below it take their paths from it.
    TestEnvironment env;
    MountTableFixture table{env.root() + QStringLiteral("/fixture")};
    QString volumes = env.mountRoot();

    QString at(const QString &name) const { return volumes + QLatin1Char('/') + name; }

    VolumesFixture()
    {
        table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
        // A kernel file system has no disk behind it; DriveTests checks that it stays out of the
        // volume list.
        table.addPseudo(QStringLiteral("/proc"), QStringLiteral("proc"));
        table.addNetwork(at(QStringLiteral("Share")), QStringLiteral("cifs"), QStringLiteral("//nas/share"));
        table.addDisk(at(QStringLiteral("USB Stick")), QStringLiteral("vfat"), MountTableFixture::Bus::Usb, true);
        // Dock and Internal share bus and file system and differ only in the last argument, so
        // that flag alone decides which of them counts as external.
        table.addDisk(at(QStringLiteral("Dock")), QStringLiteral("ext4"), MountTableFixture::Bus::Sata, true);
        table.addDisk(at(QStringLiteral("Internal")), QStringLiteral("ext4"), MountTableFixture::Bus::Sata, false);
        table.addDisk(at(QStringLiteral("Card")), QStringLiteral("exfat"), MountTableFixture::Bus::Mmc, true);
        table.addDisk(at(QStringLiteral("Shared")), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
        table.install();
    }
};

} // namespace

TEST(HCUtilityVolumes, ExternalDeviceListHoldsNetworkAndExternalDrives)
{
    VolumesFixture f;
    HCUtility::updateListOfNetworkDevices();
    // The bus does not matter here: Dock (SATA) and Card (MMC) are listed beside the USB stick and
    // the share. Internal, Shared and "/" are not.
    const QSet<QString> expected{f.at(QStringLiteral("Share")), f.at(QStringLiteral("USB Stick")),
                                 f.at(QStringLiteral("Dock")), f.at(QStringLiteral("Card"))};
    EXPECT_EQ(HCUtility::listOfNetworkDevice(), expected);
    EXPECT_TRUE(HCUtility::AnyNetworkDevices());
    // A path below a listed mount point counts as much as the mount point itself.
    EXPECT_TRUE(HCUtility::IsNetworkDrive(f.at(QStringLiteral("Share/docs"))));
    EXPECT_TRUE(HCUtility::IsNetworkDrive(f.at(QStringLiteral("Share"))));
    // "Shared" begins with "Share", so a plain prefix comparison would wrongly match. The match
    // has to end at a slash or at the end of the path.
    EXPECT_FALSE(HCUtility::IsNetworkDrive(f.at(QStringLiteral("Shared"))));
    EXPECT_FALSE(HCUtility::IsNetworkDrive(f.at(QStringLiteral("Internal/x"))));

    // a refresh replaces the set: an unplugged stick is gone
    f.table.remove(f.at(QStringLiteral("USB Stick")));
    // The table is installed again after the removal, and only then is the set rebuilt from it.
    f.table.install();
    HCUtility::updateListOfNetworkDevices();
    EXPECT_FALSE(HCUtility::IsNetworkDrive(f.at(QStringLiteral("USB Stick"))));
    EXPECT_TRUE(HCUtility::IsNetworkDrive(f.at(QStringLiteral("Dock"))));
}

TEST(HCUtilityVolumes, DriveTests)
{
    VolumesFixture f;
    // The file has to exist, because isFATFileSystem() answers false for a missing path even on a
    // FAT volume, as the check on missing.txt shows.
    writeTestFile(f.at(QStringLiteral("USB Stick/file.txt")), "x");
    EXPECT_TRUE(HCUtility::isConnectedViaUSB(f.at(QStringLiteral("USB Stick"))));
    // This test looks at the bus alone, so an external SATA disk is not a USB one.
    EXPECT_FALSE(HCUtility::isConnectedViaUSB(f.at(QStringLiteral("Dock"))));
    EXPECT_FALSE(HCUtility::isConnectedViaUSB(f.at(QStringLiteral("Share"))));
    EXPECT_TRUE(HCUtility::isFATFileSystem(f.at(QStringLiteral("USB Stick/file.txt"))));
    EXPECT_FALSE(HCUtility::isFATFileSystem(f.at(QStringLiteral("USB Stick/missing.txt"))));
    // exFAT does not count as FAT here; only the vfat stick passes.
    EXPECT_FALSE(HCUtility::isFATFileSystem(f.at(QStringLiteral("Card"))));
    EXPECT_TRUE(HCUtility::isNetworkVolume(f.at(QStringLiteral("Share"))));
    EXPECT_FALSE(HCUtility::isNetworkVolume(f.at(QStringLiteral("Shared"))));
    EXPECT_TRUE(HCUtility::isVolume(f.at(QStringLiteral("Dock"))));
    // Only the mount point is a volume, not a path below it.
    EXPECT_FALSE(HCUtility::isVolume(f.at(QStringLiteral("Dock/inner"))));
    EXPECT_FALSE(HCUtility::isConnectedViaNetworkOrUSB(f.at(QStringLiteral("Internal"))));
    // Card is neither a network share nor on the USB bus, yet it passes: external drives of other
    // kinds are accepted, and Internal is refused.
    EXPECT_TRUE(HCUtility::isConnectedViaNetworkOrUSB(f.at(QStringLiteral("Card"))));

    // The list holds local disks, internal and external alike, and leaves out the root, network
    // shares and kernel file systems.
    const QStringList local = HCUtility::getListOfVolume();
    EXPECT_FALSE(local.contains(QStringLiteral("/")));
    EXPECT_FALSE(local.contains(f.at(QStringLiteral("Share"))));
    EXPECT_TRUE(local.contains(f.at(QStringLiteral("USB Stick"))));
    EXPECT_TRUE(local.contains(f.at(QStringLiteral("Internal"))));
    EXPECT_FALSE(local.contains(QStringLiteral("/proc")));
}

TEST(HCUtilityVolumes, MountedVolumePathsAndTimeMachineFolders)
{
    VolumesFixture f;
    // Makes a link in the mount root that points to "/". The startup disk must be listed once, as
    // "/", and not again under the link's name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), f.at(QStringLiteral("Startup Disk"))));
    // A folder of this name at the top of a mounted volume is what the Time Machine search looks
    // for.
    QDir().mkpath(f.at(QStringLiteral("Dock/Backups.backupdb")));

    const QStringList paths = HCUtility::listMountedVolumesPaths();
    EXPECT_TRUE(paths.contains(QStringLiteral("/")));
    EXPECT_FALSE(paths.contains(f.at(QStringLiteral("Startup Disk"))));
    EXPECT_TRUE(paths.contains(f.at(QStringLiteral("USB Stick"))));

    EXPECT_TRUE(HCUtility::timeMachineFolders().contains(f.at(QStringLiteral("Dock/Backups.backupdb"))));
    EXPECT_TRUE(HCUtility::isTimeMachineFolderPresent());
    EXPECT_TRUE(HCUtility::isTimeMachineFolderPresentLocallyAndInBackupSet({f.at(QStringLiteral("Dock/Backups.backupdb"))}));
    // Finding a folder on a volume is not enough; the backup set passed in has to hold it too, and
    // "Dock/other" is a different path.
    EXPECT_FALSE(HCUtility::isTimeMachineFolderPresentLocallyAndInBackupSet({f.at(QStringLiteral("Dock/other"))}));
}

TEST(HCUtilityVolumes, WifiDiskAnswersOnlyForAListedDrive)
{
    TestEnvironment env;
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    files->setOrvaneUserName(QStringLiteral("ann"));
    const QString list = files->pathForApplicationFile(ApplicationFile::WifiDrivePath);
    // The destination path ends in "MyDrive"; that last part is what gets compared with the names
    // in the list.
    writeTestFile(
        files->pathForApplicationFile(ApplicationFile::DestinationDrivePath), (env.mountRoot() + QStringLiteral("/MyDrive")).toUtf8());

    EXPECT_FALSE(HCUtility::isWifiDisk()); // no list

    platform::PropertyList::write(list, QVariantMap{{QStringLiteral("Other"), 1}});
    EXPECT_FALSE(HCUtility::isWifiDisk()); // no "WifiDrive"
    // A number is neither a name nor a list of names, so it is treated as no entry.
    platform::PropertyList::write(list, QVariantMap{{QStringLiteral("WifiDrive"), 7}});
    EXPECT_FALSE(HCUtility::isWifiDisk()); // an odd "WifiDrive"

    // A single string is accepted and the call has a side effect: it rewrites the file with a
    // one-element list, which the next check reads back. The second isWifiDisk() call then covers
    // the list form.
    platform::PropertyList::write(list, QVariantMap{{QStringLiteral("WifiDrive"), QStringLiteral("MyDrive")}});
    EXPECT_TRUE(HCUtility::isWifiDisk());
    EXPECT_EQ(platform::PropertyList::readDictionary(list).value(QStringLiteral("WifiDrive")).toList(),
              QVariantList{QStringLiteral("MyDrive")});
    EXPECT_TRUE(HCUtility::isWifiDisk());
    EXPECT_TRUE(HCUtility::isWifiDiskForUser(QStringLiteral("ann")));

    // A well-formed list that lacks the destination drive answers false.
    platform::PropertyList::write(list, QVariantMap{{QStringLiteral("WifiDrive"), QVariantList{QStringLiteral("Else")}}});
    EXPECT_FALSE(HCUtility::isWifiDisk());
}
