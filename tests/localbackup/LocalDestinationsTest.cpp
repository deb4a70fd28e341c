#include "CommandStandIn.h"
#include "LocalBackupTestSupport.h"
#include "MountTableFixture.h"

#include "localbackup/LocalBackupLocationWindow.h"
#include "localbackup/LocalDestinationModel.h"
#include "platform/MountRoot.h"
#include "platform/MountWatcher.h"
#include "platform/WifiNetwork.h"
#include "session/DeviceDBPathsWriter.h"
#include "session/OVWifi.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

namespace {

const QByteArray kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList names(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &row : rows)
        out << LocalDestinationModel::nameOf(row);
    return out;
}

} // namespace

// The local backup view with a Wi-Fi interface "wlan0" whose default route
// goes through 10.0.0.1, on the network "HomeNet", the network client and
// the share-mount command played by the command stand-in.
class LocalDestinationsTest : public LocalBackupTest {
protected:
    void SetUp() override
    {
        LocalBackupTest::SetUp();
        QDir().mkpath(env.root() + "/net/eth0");
        QDir().mkpath(env.root() + "/net/wlan0/wireless");
        setRoutes(true);
        platform::WifiNetwork::setRootsOverride(env.root() + "/net", env.root() + "/route");
        command = std::make_unique<CommandStandIn>(env.root() + "/command");
        env.setKeys({{"NmcliPath", CommandStandIn::program()},
                     {"ShareMountCommand", CommandStandIn::program() + " mount"},
                     {"ShareInfoCommand", CommandStandIn::program() + " info"}});
        wifi = new OVWifi(view);
        wifi->setMountTimeLimit(5000);
        networkIs("HomeNet");
        session.state().setWifiControllerQuery([this] { return wifi.data(); });
        QObject::connect(view, &LocalBackupViewController::destinationDriveSelected, view,
                         [this](const QVariantMap &userInfo) { selections << userInfo; });
    }
    void TearDown() override
    {
        platform::WifiNetwork::clearRootsOverride();
        LocalBackupTest::TearDown();
    }
    void setRoutes(bool wifiDefault)
    {
        QByteArray table = kRouteHeader + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        if (wifiDefault)
            table += "wlan0\t00000000\t0100000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
        writeText(env.root() + "/route", table);
    }
    void setNetwork(const QString &ssid)
    {
        command->script("-t", ssid.isEmpty() ? QByteArray("no:Other\n") : "no:Other\nyes:" + ssid.toUtf8() + "\n");
    }
    // The network the computer is on, once the Wi-Fi object has read it.
    void networkIs(const QString &ssid)
    {
        setNetwork(ssid);
        wifi->readNetworkName();
        ASSERT_TRUE(waitForCondition([&] { return wifi->getWifiName1() == ssid; }));
    }
    QList<CommandStandIn::Call> mounts() const
    {
        QList<CommandStandIn::Call> out;
        for (const CommandStandIn::Call &call : command->calls())
            if (call.args.value(0) == "mount")
                out << call;
        return out;
    }
    // Chooses a destination as the pop-up does and waits for its ending.
    void choose(const QString &name)
    {
        const qsizetype before = selections.size();
        view->setMLocalVolume(name);
        view->clickedDestMenu();
        ASSERT_TRUE(waitForCondition([&] { return selections.size() > before; }, 10000));
    }
    QString mountRoot() const { return env.mountRoot(); }
    static QPair<QStringList, QString> wifiDriveFile()
    {
        const QVariantMap file9 = platform::PropertyList::readDictionary(file(ApplicationFile::WifiDrivePath));
        return {file9.value("WifiDrive").toStringList(), file9.value("WifiName").toString()};
    }

    std::unique_ptr<CommandStandIn> command;
    QPointer<OVWifi> wifi;
    QList<QVariantMap> selections;
};

// The list from the mount root, made when the view is set up: folders only,
// their writability in file 90; at sign-in again, with the Wi-Fi network
// while it has a default gateway.
TEST_F(LocalDestinationsTest, TheListComesFromTheMountRootAndTheWifiNetwork)
{
    QDir().mkpath(mountRoot() + "/Photos");
    writeText(mountRoot() + "/notes.txt", "x");
    writeText(mountRoot() + "/.DS_Store", "x");
    const auto setUpView = [this] {
        auto *fresh = new LocalBackupViewController(&views);
        fresh->setWritabilityTest([](const QString &path) { return !path.endsWith("/Photos"); });
        return fresh;
    };

    LocalBackupViewController *beforeSignIn = setUpView();
    EXPECT_EQ(names(beforeSignIn->volumesDetails()), (QStringList{"Backup Drive", "Photos"}));
    EXPECT_EQ(beforeSignIn->volumesPopUpButton()->count(), 2);
    EXPECT_EQ(platform::PropertyList::readDictionary(file(ApplicationFile::DrivePermissions)).keys(),
              (QStringList{"Backup Drive", "Photos"}));

    // No default route through the Wi-Fi interface: no network row.
    setRoutes(false);
    beforeSignIn->setSession(&session);
    beforeSignIn->setWritabilityTest([](const QString &path) { return !path.endsWith("/Photos"); });
    beforeSignIn->monitorVolumes();
    EXPECT_EQ(names(beforeSignIn->volumesDetails()), (QStringList{"Backup Drive", "Photos"}));
    EXPECT_EQ(platform::PropertyList::readDictionary(file(ApplicationFile::DrivePermissions)),
              (QVariantMap{{"Backup Drive", "1"}, {"Photos", "0"}}));

    setRoutes(true);
    LocalBackupViewController *signedIn = setUpView();
    signedIn->setSession(&session);
    signedIn->monitorVolumes();
    EXPECT_EQ(names(signedIn->volumesDetails()), (QStringList{"Backup Drive", "Photos", "HomeNet"}));
    QComboBox *popUp = signedIn->volumesPopUpButton();
    ASSERT_EQ(popUp->count(), 3);
    EXPECT_EQ(popUp->itemText(2), "HomeNet");
}

// Anyone who can make a link under the mount root could offer any folder as
// a drive: only real folders are drives. Many drives fill the pop-up at once,
// not one insertion (and one search of the menu) per drive.
TEST_F(LocalDestinationsTest, OnlyRealFoldersOfTheMountRootAreDrivesAddedAtOnce)
{
    const QString elsewhere = env.root() + "/home/ann/Documents";
    QDir().mkpath(elsewhere);
    writeText(env.root() + "/a-file", "x");
    ASSERT_TRUE(QFile::link(elsewhere, mountRoot() + "/Documents"));
    ASSERT_TRUE(QFile::link(env.root() + "/a-file", mountRoot() + "/File"));
    ASSERT_TRUE(QFile::link(env.root() + "/gone", mountRoot() + "/Dangling"));
    QStringList expected{"Backup Drive"};
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("Drive %1").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(mountRoot() + "/" + name));
        expected << name;
    }
    setRoutes(false);
    auto *fresh = new LocalBackupViewController(&views);
    EXPECT_EQ(names(fresh->volumesDetails()), expected);
    QComboBox *popUp = fresh->volumesPopUpButton();
    ASSERT_EQ(popUp->count(), expected.size());
    EXPECT_EQ(popUp->itemText(popUp->count() - 1), expected.last());
    EXPECT_EQ(popUp->findText("Documents"), -1);
    EXPECT_FALSE(platform::PropertyList::readDictionary(file(ApplicationFile::DrivePermissions)).contains("Documents"));

    int insertions = 0;
    QObject::connect(popUp->model(), &QAbstractItemModel::rowsInserted, popUp, [&insertions] { ++insertions; });
    fresh->setSession(&session);
    fresh->monitorVolumes();
    EXPECT_EQ(popUp->count(), expected.size());
    EXPECT_LE(insertions, 2);
}

// Mounts and unmounts as the mount table reports them.
TEST_F(LocalDestinationsTest, MountsAndUnmountsKeepTheListInStep)
{
    MountTableFixture table(env.root() + "/fixture");
    table.addDisk("/", "ext4", MountTableFixture::Bus::Nvme, false);
    table.addDisk(mountRoot() + "/Backup Drive", "ext4", MountTableFixture::Bus::Usb, true);
    QDir().mkpath(mountRoot() + "/Photos");
    table.addDisk(mountRoot() + "/Photos", "vfat", MountTableFixture::Bus::Usb, true);
    table.install();
    view->monitorVolumes();
    int ejected = 0;
    QObject::connect(view, &LocalBackupViewController::destinationVolumeEjected, view, [&ejected] { ++ejected; });
    const auto rescan = [&] {
        table.install();
        view->mountWatcher()->rescan();
    };

    // A new volume.
    QDir().mkpath(mountRoot() + "/New");
    table.addDisk(mountRoot() + "/New", "exfat", MountTableFixture::Bus::Usb, true);
    rescan();
    EXPECT_TRUE(names(view->volumesDetails()).contains("New"));
    EXPECT_GE(view->volumesPopUpButton()->findText("New"), 0);
    EXPECT_EQ(view->latestDrive(), "New");
    EXPECT_EQ(platform::PropertyList::readDictionary(file(ApplicationFile::DrivePermissions)).value("New"), QVariant(true));
    EXPECT_TRUE(selections.isEmpty());

    // Another volume goes: its row goes, and the shell hears of it.
    table.remove(mountRoot() + "/Photos");
    rescan();
    EXPECT_FALSE(names(view->volumesDetails()).contains("Photos"));
    EXPECT_LT(view->volumesPopUpButton()->findText("Photos"), 0);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.last(), (QVariantMap{{"UnmountedVolumnPath", mountRoot() + "/Photos"}}));

    // The destination goes: it stays listed as the ejected destination.
    table.remove(mountRoot() + "/Backup Drive");
    rescan();
    EXPECT_TRUE(names(view->volumesDetails()).contains("Backup Drive"));
    EXPECT_EQ(view->mLastUnmountedDevice(), "Backup Drive");
    EXPECT_EQ(ejected, 1);
    EXPECT_EQ(selections.size(), 1);

    // ... and comes back.
    table.addDisk(mountRoot() + "/Backup Drive", "ext4", MountTableFixture::Bus::Usb, true);
    rescan();
    EXPECT_TRUE(view->mLastUnmountedDevice().isEmpty());
    EXPECT_EQ(names(view->volumesDetails()).count("Backup Drive"), 1);
}

// The network row mounts the router's share with the default credentials;
// the mount event that follows makes the share the destination.
TEST_F(LocalDestinationsTest, TheNetworkRowMountsTheRoutersShare)
{
    view->monitorVolumes();
    command->scriptMkdir("mount", mountRoot() + "/RouterShare");
    view->setMLocalVolume("HomeNet");
    view->clickedDestMenu();
    // Nothing else is chosen meanwhile.
    EXPECT_FALSE(view->volumesPopUpButton()->isEnabled());
    EXPECT_FALSE(view->mountProgress()->isHidden());
    EXPECT_FALSE(view->localBackupLocation()->backupDestinationWindowOkButton()->isEnabled());
    ASSERT_TRUE(waitForCondition([&] { return !selections.isEmpty(); }, 10000));
    EXPECT_TRUE(view->volumesPopUpButton()->isEnabled());
    EXPECT_TRUE(view->localBackupLocation()->backupDestinationWindowOkButton()->isEnabled());
    EXPECT_EQ(selections, (QList<QVariantMap>{{{"WifiVolumeMounted", true}}}));
    const QList<CommandStandIn::Call> calls = mounts();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().args, (QStringList{"mount", "smb://admin@10.0.0.1/"}));
    EXPECT_EQ(calls.first().input, "vexor\n");
    EXPECT_EQ(readText(SessionValues::keyPath("WifiDeviceAddress")), "10.0.0.1");
    EXPECT_FALSE(traceText().contains("vexor"));
    // The share is the destination as soon as it is up.
    EXPECT_EQ(view->mLocalVolume(), "RouterShare");
    EXPECT_EQ(view->volumesPopUpButton()->currentText(), "RouterShare");
    EXPECT_FALSE(view->mIsWifiVolumeClicked());
    EXPECT_EQ(wifiDriveFile(), (QPair<QStringList, QString>{{"RouterShare"}, "HomeNet"}));

    // The mount table's word of it comes later and changes nothing.
    view->updateVolumes(true, {{"NSDevicePath", mountRoot() + "/RouterShare"}});
    EXPECT_EQ(selections.size(), 1);
    EXPECT_EQ(view->mLocalVolume(), "RouterShare");
}

// The desktop's mounter puts the share outside the mount root and says
// where: the share is a volume under its name from then on, and Backup Now
// backs up to where it is.
TEST_F(LocalDestinationsTest, AShareMountedOutsideTheMountRootBecomesTheDestination)
{
    view->monitorVolumes();
    // The desktop's mounter mounts in the user's runtime folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(env.root() + "/run"));
    const auto restoreRuntime = qScopeGuard([runtime] {
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
    });
    const QString folder = env.root() + "/run/gvfs/smb-share:server=10.0.0.1,share=backup,user=admin";
    command->scriptMkdir("mount", folder);
    command->script("info", "display name: backup on 10.0.0.1\nlocal path: " + folder.toUtf8() + "\n");
    choose("HomeNet");
    EXPECT_EQ(selections.last(), (QVariantMap{{"WifiVolumeMounted", true}}));
    EXPECT_EQ(view->mLocalVolume(), "backup");
    EXPECT_EQ(view->volumesPopUpButton()->currentText(), "backup");
    EXPECT_EQ(platform::MountRoot::volumePath("backup"), folder);
    EXPECT_TRUE(platform::PropertyList::readDictionary(file(ApplicationFile::DrivePermissions)).contains("backup"));

    view->backupNow();
    const QList<QVariantMap> sent = settled("clientCoreOperation");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("data").toMap().value("operationData").toMap().value("localBackupDestination"), folder);
}

// File 9 after a Wi-Fi share's mount event, by what it held.
TEST_F(LocalDestinationsTest, TheWifiDriveFileFollowsTheNetwork)
{
    struct Case {
        const char *name;
        QVariantMap before;
        QVariantMap after;
    } cases[] = {
        {"same network", {{"WifiDrive", QStringList{"Old"}}, {"WifiName", "HomeNet"}},
         {{"WifiDrive", QStringList{"Old", "Share"}}, {"WifiName", "HomeNet"}}},
        {"already listed", {{"WifiDrive", QStringList{"Share"}}, {"WifiName", "HomeNet"}},
         {{"WifiDrive", QStringList{"Share"}}, {"WifiName", "HomeNet"}}},
        {"other network", {{"WifiDrive", QStringList{"Old"}}, {"WifiName", "Cafe"}},
         {{"WifiDrive", QStringList{"Share"}}, {"WifiName", "HomeNet"}}},
        {"single string", {{"WifiDrive", "Old"}, {"WifiName", "HomeNet"}},
         {{"WifiDrive", QStringList{"Old", "Share"}}, {"WifiName", "HomeNet"}}},
    };
    view->monitorVolumes();
    command->scriptMkdir("mount", mountRoot() + "/Share");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(mountRoot() + "/Share").removeRecursively();
        view->removeWifiDeviceFromList("Share");
        write(ApplicationFile::WifiDrivePath, c.before);
        choose("HomeNet");
        view->updateVolumes(true, {{"NSDevicePath", mountRoot() + "/Share"}});
        EXPECT_EQ(wifiDriveFile(), (QPair<QStringList, QString>{c.after.value("WifiDrive").toStringList(),
                                                                c.after.value("WifiName").toString()}));
    }
}

// A drive found on the network mounts its host alone with an empty
// password; the network row chosen afterwards mounts the router again.
TEST_F(LocalDestinationsTest, ADiscoveredDriveMountsItsHostAndIsForgottenAfter)
{
    view->monitorVolumes();
    QVariantMap drive = LocalDestinationModel::wifiRow("Drive7");
    drive.insert("IpAddress", "10.0.0.7:8200");
    view->volumesController()->append(drive);
    command->scriptMkdir("mount", mountRoot() + "/Drive7Share");
    view->localBackupLocation()->selectRow(view->volumesController()->indexOf("Drive7"));
    choose("Drive7");
    ASSERT_EQ(mounts().size(), 1);
    EXPECT_EQ(mounts().last().args.last(), "smb://admin@10.0.0.7/");
    EXPECT_EQ(mounts().last().input, "\n");

    view->closeVolumeWindow();
    choose("HomeNet");
    ASSERT_EQ(mounts().size(), 2);
    EXPECT_EQ(mounts().last().args.last(), "smb://admin@10.0.0.1/");
    EXPECT_EQ(mounts().last().input, "vexor\n");

    // A host from the network that is not an address or a plain name.
    drive.insert("path", "Evil");
    drive.insert("IpAddress", "10.0.0.7;reboot:80");
    view->volumesController()->append(drive);
    view->localBackupLocation()->selectRow(view->volumesController()->indexOf("Evil"));
    choose("Evil");
    EXPECT_EQ(mounts().size(), 2);
    EXPECT_TRUE(selections.last().isEmpty());
    EXPECT_FALSE(view->mIsWifiVolumeClicked());
}

// A failed mount: the choice falls back to the last Wi-Fi share and the
// next mount is not taken for the share.
TEST_F(LocalDestinationsTest, AFailedMountEndsAsAPlainChoice)
{
    write(ApplicationFile::WifiDrivePath, QVariantMap{{"WifiDrive", QStringList{"Backup Drive"}}, {"WifiName", "HomeNet"}});
    view->monitorVolumes();
    struct Case {
        const char *name;
        int exit;
    } cases[] = {{"the command fails", 2}, {"no new volume appears", 0}};
    wifi->setMountTimeLimit(400);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        command->clearScript("mount");
        command->scriptExit("mount", c.exit);
        choose("HomeNet");
        EXPECT_TRUE(selections.last().isEmpty());
        EXPECT_FALSE(view->mIsWifiVolumeClicked());
        EXPECT_FALSE(view->fromWifi());
        EXPECT_EQ(view->volumesPopUpButton()->currentText(), "Backup Drive");
        EXPECT_TRUE(view->volumesPopUpButton()->isEnabled());
        // The user is told.
        ASSERT_FALSE(session.clicks.asked.isEmpty());
        EXPECT_EQ(session.clicks.asked.last().message,
                  "Unable to mount the Wi-Fi drive. Please check that it is on and try again.");
    }
    // The next mount is an ordinary one.
    const qsizetype before = selections.size();
    QDir().mkpath(mountRoot() + "/Stick");
    view->updateVolumes(true, {{"NSDevicePath", mountRoot() + "/Stick"}});
    EXPECT_EQ(selections.size(), before);
    EXPECT_EQ(view->mLocalVolume(), "HomeNet");
}

// The network's name changes: its row follows.
TEST_F(LocalDestinationsTest, TheNetworkRowFollowsTheNetworkName)
{
    view->monitorVolumes();
    networkIs("Office");
    view->removeWifiDeviceFromList("HomeNet");
    view->addWifiDeviceToList("Office");
    EXPECT_EQ(names(view->volumesDetails()), (QStringList{"Backup Drive", "Office"}));
    EXPECT_EQ(names(view->wifiDevices()), QStringList{"Office"});
    networkIs(QString());
    view->removeWifiDeviceFromList("Office");
    view->addWifiDeviceToList(QString());
    EXPECT_EQ(names(view->volumesDetails()), QStringList{"Backup Drive"});
    EXPECT_LT(view->volumesPopUpButton()->findText("Office"), 0);
}

// One current destination: the drive chosen in the pop-up is the one Backup
// Now backs up to, and the one the account remembers where it keeps one.
TEST_F(LocalDestinationsTest, BackupNowGoesToTheDriveChosenInThePopUp)
{
    QDir().mkpath(mountRoot() + "/Second");
    view->monitorVolumes();
    QComboBox *popUp = view->volumesPopUpButton();
    ASSERT_GE(popUp->findText("Second"), 0);
    const auto remembered = [] {
        return platform::PropertyList::readDictionary(file(ApplicationFile::MultiplePCStateFilePath))
            .value("Alice").toMap().value("LocalBackupPath");
    };

    // The account's entry has no computer folder: it is left as it is.
    emit popUp->activated(popUp->findText("Second"));
    EXPECT_EQ(popUp->currentText(), "Second");
    EXPECT_EQ(remembered(), "Backup Drive");
    view->backupNow();
    const QList<QVariantMap> sent = settled("clientCoreOperation");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("data").toMap().value("operationData").toMap().value("localBackupDestination"),
              mountRoot() + "/Second");

    write(ApplicationFile::MultiplePCStateFilePath,
          QVariantMap{{"Alice", QVariantMap{{"MultipleMacFolderName", "/TestMachine"}, {"LocalBackupPath", "Second"}}}});
    emit popUp->activated(popUp->findText("Backup Drive"));
    EXPECT_EQ(remembered(), "Backup Drive");
}

// A choice in one control clears the other's: a Wi-Fi drive chosen in the
// location window is not mounted again by a plain volume chosen later in
// the pop-up.
TEST_F(LocalDestinationsTest, APopUpChoiceClearsTheLocationWindowsChoice)
{
    view->monitorVolumes();
    QVariantMap drive = LocalDestinationModel::wifiRow("Drive7");
    drive.insert("IpAddress", "10.0.0.7");
    view->volumesController()->append(drive);
    command->scriptMkdir("mount", mountRoot() + "/Drive7Share");
    view->showLocalBackupLocation();
    LocalBackupLocationWindow *window = view->localBackupLocation();
    window->selectRow(view->volumesController()->indexOf("Drive7"));
    window->backupDestinationWindowOkButton()->click();
    ASSERT_TRUE(waitForCondition([&] { return !selections.isEmpty(); }, 10000));
    ASSERT_EQ(mounts().size(), 1);

    QComboBox *popUp = view->volumesPopUpButton();
    emit popUp->activated(popUp->findText("Backup Drive"));
    EXPECT_EQ(mounts().size(), 1);
    EXPECT_EQ(selections.last(), QVariantMap());
    EXPECT_EQ(view->mLocalVolume(), "Backup Drive");
    EXPECT_EQ(window->selectedRow(), -1);
}

// OK in the location window records the choice and rewrites the drive index.
TEST_F(LocalDestinationsTest, LocationWindowOkRecordsTheChoice)
{
    write(ApplicationFile::MultiplePCStateFilePath,
          QVariantMap{{"Alice", QVariantMap{{"MultipleMacFolderName", "/TestMachine"}, {"LocalBackupPath", "Old"}}},
                      {"Bob", QVariantMap{{"LocalBackupPath", "Elsewhere"}}}});
    write(ApplicationFile::DeviceInfoPath, QVariantMap{{"device_id", "ovd{dev-1234}dvo"}, {"server_root", "root1"}});
    int nickName = 0;
    QObject::connect(view, &LocalBackupViewController::getNickNameRequested, view, [&nickName] { ++nickName; });
    view->monitorVolumes();
    view->showLocalBackupLocation();
    LocalBackupLocationWindow *window = view->localBackupLocation();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->selectedRow(), 0);
    window->backupDestinationWindowOkButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(selections.size(), 1);
    const QVariantMap states = platform::PropertyList::readDictionary(file(ApplicationFile::MultiplePCStateFilePath));
    EXPECT_EQ(states.value("Alice").toMap().value("LocalBackupPath"), "Backup Drive");
    EXPECT_EQ(states.value("Bob").toMap().value("LocalBackupPath"), "Elsewhere");
    const QString index = readText(DeviceDBPathsWriter::indexPath());
    EXPECT_TRUE(index.contains("serverroot=\"root1\" deviceid=\"dev-1234\"")) << index.toStdString();
    EXPECT_EQ(nickName, 1);
    EXPECT_EQ(view->localBackupDestinationPath()->toolTip(), "Backup Drive");

    // With no row: it only closes.
    view->showLocalBackupLocation();
    window->selectRow(-1);
    window->backupDestinationWindowOkButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(selections.size(), 1);
    EXPECT_EQ(nickName, 1);
}

// The drive index as written byte for byte: other devices kept in order,
// this one last and once, older names plain, a foreign path dropped.
TEST_F(LocalDestinationsTest, TheDriveIndexGoldenText)
{
    const QString index = DeviceDBPathsWriter::indexPath();
    writeText(index,
              "<dbpaths> \n \n <dbpathinfo serverroot=\"A\" deviceid=\"a1\" dbpath=\"/LDBNEW/A/Alice_Dedup.hcenc\" "
              "nickname=\"Mac A\"  />\n  \n <dbpathinfo serverroot=\"X\" deviceid=\"x1\" "
              "dbpath=\"/LDBNEW/../../etc/passwd\" nickname=\"X\"  />\n  \n <dbpathinfo serverroot=\"B\" "
              "deviceid=\"b1\" dbpath=\"/LDBNEW/B/Alice.hcenc\" nickname=\"Mac B\"  />\n  \n  <dbpathinfo  "
              "serverroot=\"root1\" deviceid=\"old\" dbpath=\"/LDBNEW/root1/Alice.hcenc\" nickname=\"x\"  />\n "
              "</dbpaths> ");
    session.machineFolder = "/My Mac mini";
    view->createDBPathsXML("ovd{dev-1234}dvo", "root1");
    view->createDBPathsXML("ovd{dev-1234}dvo", "root1");
    EXPECT_EQ(readText(index),
              "<dbpaths> \n"
              " \n <dbpathinfo serverroot=\"A\" deviceid=\"a1\" dbpath=\"/LDBNEW/A/Alice.hcenc\" nickname=\"Mac A\"  />\n "
              " \n <dbpathinfo serverroot=\"B\" deviceid=\"b1\" dbpath=\"/LDBNEW/B/Alice.hcenc\" nickname=\"Mac B\"  />\n "
              " \n  <dbpathinfo  serverroot=\"root1\" deviceid=\"dev-1234\" dbpath=\"/LDBNEW/root1/Alice.hcenc\" "
              "nickname=\"My Mac mini\"  />\n </dbpaths> ");

    // An identifier without its wrapper writes nothing.
    const QString before = readText(index);
    view->createDBPathsXML("short", "root2");
    EXPECT_EQ(readText(index), before);
    EXPECT_TRUE(traceText().contains("too short"));
}
