/*
 * Reads and writes two small per-account lists through AccountFiles: the Wi-Fi shares with the
 * network they belong to, and the writability of volumes. No state is kept between calls, so each
 * update reads the file, changes the map and writes the whole list back.
 */
#include "localbackup/LocalDriveFiles.h"

#include "foundation/config/ApplicationFile.h"
#include "session/AccountFiles.h"

namespace LocalDriveFiles {

namespace {

const QString kWifiDrive = QStringLiteral("WifiDrive");
const QString kWifiName = QStringLiteral("WifiName");

} // namespace

QStringList wifiDriveNames(const QVariantMap &wifiDriveFile)
{
    const QVariant names = wifiDriveFile.value(kWifiDrive);
    // An empty string has to give no names; toStringList would turn it into a list with one blank
    // name.
    if (names.metaType().id() == QMetaType::QString)
        return names.toString().isEmpty() ? QStringList() : QStringList{names.toString()};
    return names.toStringList();
}

QVariantMap readWifiDriveFile(AccountFiles &files)
{
    return files.readList(files.pathOf(ApplicationFile::WifiDrivePath)).value_or(QVariantMap());
}

void recordWifiShare(AccountFiles &files, const QString &volume, const QString &ssid)
{
    const QString path = files.pathOf(ApplicationFile::WifiDrivePath);
    const std::optional<QVariantMap> read = files.readList(path);
    QStringList names;
    // With no readable list or another network's name in it, names stays empty and the write below
    // replaces the old shares.
    if (read && read->value(kWifiName).toString() == ssid) {
        names = wifiDriveNames(*read);
        if (names.contains(volume))
            return;
    }
    names << volume;
    files.writeList(path, {{kWifiDrive, names}, {kWifiName, ssid}});
}

void writeWritability(AccountFiles &files, const QVariantMap &writability)
{
    // Listed again at every start of the view: the same list is not written again.
    const QString path = files.pathOf(ApplicationFile::DrivePermissions);
    // A list that could not be read compares unequal to any map, so even an empty writability is
    // then written.
    if (files.readList(path) != writability)
        files.writeList(path, writability);
}

void setWritability(AccountFiles &files, const QString &volume, bool writable)
{
    const QString path = files.pathOf(ApplicationFile::DrivePermissions);
    QVariantMap list = files.readList(path).value_or(QVariantMap());
    // Replaces the volume's earlier entry and leaves the other volumes as they were.
    list.insert(volume, writable);
    files.writeList(path, list);
}

} // namespace LocalDriveFiles
