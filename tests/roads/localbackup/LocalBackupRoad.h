#pragma once

#include "CommandStandIn.h"
#include "MountTableFixture.h"
#include "Road.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>

// The local backup pane as a user reaches it: drives mounted under the
// mount root (the mount table the program watches is a fixture), the Backup
// tab's local pane, a folder put into the local backup set through its
// window, and what Backup Now asked of the daemon.
class LocalBackupRoad : public Road {
protected:
    void SetUp() override;

    // Drives present when the application starts, each with a folder of
    // photos and one of documents. Before start() or signIn().
    void drivesAtStartUp(const QStringList &names);
    // A drive mounted or unmounted while the application runs, as the
    // system's mount table tells it.
    void mountDrive(const QString &name);
    void unmountDrive(const QString &name);
    QString drivePath(const QString &name) const;

    // Signs in and shows the Backup tab's local pane.
    void showLocalPane();
    // Ticks a drive's photos in the local backup set window and saves; the
    // set table then lists them.
    void addPhotosToLocalSet(const QString &drive);
    // Opens the location window, selects the drive's row and presses OK.
    void chooseInLocationWindow(const QString &drive);
    // Presses Backup Now and waits for the daemon's start request.
    void backUpNow();

    // The destinations of the daemon's local backup requests, in order.
    QStringList localBackupDestinations() const;
    // What the program wrote: the destination record (file 6) and the
    // account's remembered drive (file 25).
    QString destinationRecord() const;
    QString rememberedDrive() const;

    // The computer on a Wi-Fi network whose router (10.0.0.1) shares a
    // drive: a wireless interface with its default route, and the network
    // client, the desktop's mounter and its info command played by the
    // command stand-in. Before start().
    void onWifiNetwork(const QString &ssid);
    // The share-mount calls the stand-in received.
    QList<CommandStandIn::Call> shareMounts() const;

    void TearDown() override;

    std::unique_ptr<MountTableFixture> mounts;
    std::unique_ptr<CommandStandIn> command;
};
