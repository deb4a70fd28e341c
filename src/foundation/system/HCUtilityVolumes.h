#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Program-wide operations on volumes, drives and the external-device list
// (HCUtilityVolumes.cpp). Volumes come from platform::VolumeSource; "/Volumes"
// is the mount root. The device set is a process-wide variable there.
namespace HCUtility {

QStringList listMountedVolumesPaths();
QStringList getListOfVolume();
bool isNetworkVolume(const QString &volumePath);
bool isVolume(const QString &volumePath);
bool isConnectedViaUSB(const QString &volumePath);
bool isConnectedViaNetworkOrUSB(const QString &volumePath);
// "vfat" and "msdos" count as FAT.
bool isFATFileSystem(const QString &path);
QStringList getLocalDrive();
void writeAppleFileSystemPartionDetails();

QStringList timeMachineFolders();
bool isTimeMachineFolderPresent();
bool isTimeMachineFolderPresentLocallyAndInBackupSet(const QStringList &backupSetPaths);

// NO when the drive list is missing or has no usable "WifiDrive".
bool isWifiDisk();
bool isWifiDiskForUser(const QString &userName);

// The set is rebuilt aside and swapped in whole, so readers never see a
// half-filled set.
void updateListOfNetworkDevices();
void listOfNetworkDevices();
void getUsbDeviceList();
bool AnyNetworkDevices();
bool IsNetworkDrive(const QString &path);
QSet<QString> listOfNetworkDevice();

} // namespace HCUtility
