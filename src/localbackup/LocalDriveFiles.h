#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class AccountFiles;

// The destination files of the local backup view: the writability of the
// mounted volumes (file 90) and the Wi-Fi shares mounted on one network
// (file 9). Each write is whole and atomic.
namespace LocalDriveFiles {

// File 9's "WifiDrive" names; a single string (older files) is one name.
QStringList wifiDriveNames(const QVariantMap &wifiDriveFile);
QVariantMap readWifiDriveFile(AccountFiles &files);
// Records a volume mounted from a Wi-Fi destination on the network ssid:
// added to the list of the same network (unchanged when listed), or a new
// list for another network.
void recordWifiShare(AccountFiles &files, const QString &volume, const QString &ssid);

// Replaces file 90 with the volumes' writability ("1" / "0").
void writeWritability(AccountFiles &files, const QVariantMap &writability);
// Sets one volume's writability (a boolean) in file 90.
void setWritability(AccountFiles &files, const QString &volume, bool writable);

} // namespace LocalDriveFiles
