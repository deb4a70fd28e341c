/*
 * Plays a user at the local backup pane, with the computer's drives and Wi-Fi network replaced by
 * fixtures under the test's own root. SetUp() builds a mount table holding the root disk; drives
 * then come and go by editing that table and calling install() after each change.
 * drivesAtStartUp() and onWifiNetwork() go before sign-in, and showLocalPane() signs in, so the
 * pane steps follow it. Those steps drive windows by their accessible names. The last methods read
 * back the outcome from the requests the daemon received and from the files the program wrote.
 */
#include "LocalBackupRoad.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "platform/WifiNetwork.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

// Each name also stands for its window: the steps armed with whenShown() wait for it, and the
// location window counts as closed once its table is no longer shown.
const QString kSetWindowTree = QStringLiteral("Files and folders for local backup");
const QString kLocationTable = QStringLiteral("Backup drives");

} // namespace

void LocalBackupRoad::SetUp()
{
    // The base set-up comes first, as the mount table is built under env's root. The table has to
    // exist before any of the drive methods, which use it unchecked.
    Road::SetUp();
    mounts = std::make_unique<MountTableFixture>(env.root() + QStringLiteral("/mounts"));
    mounts->addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    mounts->install();
}

void LocalBackupRoad::TearDown()
{
    Road::TearDown();
    // The override is set through a static call and so outlives the fixture object. It is cleared
    // after each test, whether or not that test set it, or the next one would read this one's
    // network folders.
    platform::WifiNetwork::clearRootsOverride();
}

void LocalBackupRoad::onWifiNetwork(const QString &ssid)
{
    ASSERT_TRUE(QDir().mkpath(env.root() + QStringLiteral("/net/wlan0/wireless")));
    QFile route(env.root() + QStringLiteral("/route"));
    ASSERT_TRUE(route.open(QIODevice::WriteOnly));
    // The kernel's routing table format: destination 00000000 is the default route, and flags 0003
    // mean up and through a gateway. The gateway is hexadecimal with its lowest byte first, so
    // 0100000A reads 0A.00.00.01, which is 10.0.0.1.
    route.write("Iface\tDestination\tGateway \tFlags\nwlan0\t00000000\t0100000A\t0003\n");
    // Closed here so that the route is on disk before the program is pointed at it.
    route.close();
    platform::WifiNetwork::setRootsOverride(env.root() + QStringLiteral("/net"), env.root() + QStringLiteral("/route"));
    command = std::make_unique<CommandStandIn>(env.root() + QStringLiteral("/command"));
    // A call with -t gets one terse line: for a network named Home it is "yes:Home".
    command->script(QStringLiteral("-t"), "yes:" + ssid.toUtf8() + "\n");
    env.setKeys({{QStringLiteral("NmcliPath"), CommandStandIn::program()},
                 {QStringLiteral("ShareMountCommand"), CommandStandIn::program() + QStringLiteral(" mount")},
                 {QStringLiteral("ShareInfoCommand"), CommandStandIn::program() + QStringLiteral(" info")},
                 {QStringLiteral("ShareMountTimeLimit"), QStringLiteral("5")}});
}

QList<CommandStandIn::Call> LocalBackupRoad::shareMounts() const
{
    QList<CommandStandIn::Call> calls;
    for (const CommandStandIn::Call &call : command ? command->calls() : QList<CommandStandIn::Call>()) {
        if (call.args.value(0) == QLatin1String("mount"))
            calls << call;
    }
    return calls;
}

void LocalBackupRoad::drivesAtStartUp(const QStringList &names)
{
    // A failed ASSERT leaves only this method, before install(), and the calling test goes on
    // without the drives.
    for (const QString &name : names) {
        // Photos alone is part of the drive, not all of it.
        for (const char *folder : {"/Documents", "/Photos"})
            ASSERT_TRUE(QDir().mkpath(drivePath(name) + QLatin1String(folder)));
        QFile photo(drivePath(name) + QStringLiteral("/Photos/beach.jpg"));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("a day at the beach");
        mounts->addDisk(drivePath(name), QStringLiteral("ext4"), MountTableFixture::Bus::Sata, false);
    }
    // Installed once, after the loop, so the folders and photos of every drive are there when the
    // table names them.
    mounts->install();
}

void LocalBackupRoad::mountDrive(const QString &name)
{
    // Only the table is changed here; unlike drivesAtStartUp(), this makes no Documents or Photos
    // folder on the drive.
    mounts->addDisk(drivePath(name), QStringLiteral("ext4"), MountTableFixture::Bus::Sata, false);
    mounts->install();
}

void LocalBackupRoad::unmountDrive(const QString &name)
{
    // The drive leaves the table before its folder is deleted, so the program is never shown a
    // listed drive whose folder this method has already removed.
    mounts->remove(drivePath(name));
    mounts->install();
    // The system takes its mount point away with it.
    QDir(drivePath(name)).removeRecursively();
}

QString LocalBackupRoad::drivePath(const QString &name) const
{
    return env.mountRoot() + QLatin1Char('/') + name;
}

void LocalBackupRoad::showLocalPane()
{
    signIn();
    showTab(QStringLiteral("Backup"));
    press(QStringLiteral("Backup files to Local, Wi-Fi or Trovel device"));
    find(QStringLiteral("Backup drive"), QAccessible::ComboBox);
}

void LocalBackupRoad::addPhotosToLocalSet(const QString &drive)
{
    // Armed before the press that opens the window, since the steps run when the tree shows. The
    // drive is captured by value because the steps are kept for later.
    whenShown(kSetWindowTree, [this, drive] {
        tick(kSetWindowTree, {drive, QStringLiteral("Photos")});
        press(QStringLiteral("Save"));
    });
    press(QStringLiteral("Change local backup set"));
    const QString photos = drivePath(drive) + QStringLiteral("/Photos");
    QAccessibleInterface *table = find(QStringLiteral("Local backup set"));
    // The search is limited to the set table, so the same path shown elsewhere does not count.
    check(waitForCondition([&] { return !ScreenReader::findAll(photos, QAccessible::NoRole, table).isEmpty(); }),
          QStringLiteral("the local backup set does not list %1").arg(photos));
}

void LocalBackupRoad::chooseInLocationWindow(const QString &drive)
{
    // The flag is shared with the armed steps, so it stays valid even if the wait below gives up
    // before they run.
    auto chosen = std::make_shared<bool>(false);
    whenShown(kLocationTable, [this, drive, chosen] {
        selectRow(kLocationTable, drive);
        press(QStringLiteral("OK"));
        *chosen = true;
    });
    press(QStringLiteral("Choose backup drive"));
    // Both halves are needed: before the window opens its table is not shown either, and that half
    // alone would pass at once.
    check(waitForCondition([&] { return *chosen && !isShown(kLocationTable); }),
          QStringLiteral("the location window did not take the choice"));
}

void LocalBackupRoad::backUpNow()
{
    // Earlier requests stay in the list, so a new one shows as a higher count: after one backup
    // the wait is for a second entry.
    const qsizetype before = localBackupDestinations().size();
    press(QStringLiteral("Backup Now"));
    check(waitForCondition([&] { return localBackupDestinations().size() > before; }),
          QStringLiteral("Backup Now sent the daemon no local backup"));
}

QStringList LocalBackupRoad::localBackupDestinations() const
{
    QStringList destinations;
    for (const QVariantMap &data : daemonData(QStringLiteral("clientCoreOperation"))) {
        // Type 1 with action 0 is the start of a local backup. A missing number reads as 0, so a
        // request without actionType passes, while one without operationType does not. A request
        // without a destination still adds an empty entry.
        if (data.value(QStringLiteral("operationType")).toInt() == 1 && data.value(QStringLiteral("actionType")).toInt() == 0)
            destinations << data.value(QStringLiteral("operationData")).toMap().value(QStringLiteral("localBackupDestination")).toString();
    }
    return destinations;
}

QString LocalBackupRoad::destinationRecord() const
{
    QFile record(applicationFile(ApplicationFile::DestinationDrivePath));
    // A record that cannot be opened reads as empty, the same as an empty one. Trimming drops a
    // closing line break, so the result compares directly with drivePath().
    return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()).trimmed() : QString();
}

QString LocalBackupRoad::rememberedDrive() const
{
    const QVariantMap states = platform::PropertyList::readDictionary(applicationFile(ApplicationFile::MultiplePCStateFilePath));
    // The states are kept per user name, so this is read after sign-in. An account without an
    // entry gives an empty string.
    return states.value(User::sharedUser()->UserName()).toMap().value(QStringLiteral("LocalBackupPath")).toString();
}
