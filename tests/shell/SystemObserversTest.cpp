// What the main controller answers of the session and the system: power-off
// and session switches, Wi-Fi network names, the destination drive coming
// and going, other programs' notifications, and its small services (the
// installation volume, the monitor, the upgrade page, the home-path file).

#include "EventLoopWait.h"
#include "FileInspection.h"
#include "MountTableFixture.h"
#include "QuestionClicks.h"
#include "foundation/net/ProxyGate.h"
#include "ServiceTestFiles.h"
#include "StopRecordingViews.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/BandwidthPreferences.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupViewController.h"
#include "session/OVWifi.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/SessionWatcher.h"
#include "platform/SharedFiles.h"
#include "platform/StartupVolume.h"
#include "restore/SearchViewController.h"
#include "shell/OVMainController.h"
#include "session/AccountFiles.h"
#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Compared with the names the steps are reported under, so the spelling has to stay exactly as the
// code that reports them has it.
const QString kRemoveLastSelected = QStringLiteral("local.removeLastSeletedVolumeFromMenu");
const QString kOpenDatabase = QStringLiteral("local.returbDB");

// Looks up the path of a numbered application file in the file manager.
QString file(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// A file that cannot be opened reads as empty text, so this does not tell a missing file from an
// empty one. Cases that care about the difference ask QFileInfo::exists().
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Answers with whatever name the test last set. A null string, which is also the starting value,
// means there is no network name at all; an empty one is a different answer, and the Wi-Fi case
// uses both.
struct ScriptedWifi : OVWifi {
    QString name;
    QString getWifiName1() override { return name; }
};

// The real main controller, backup and restore views; the steps it takes
// toward the views, the language notices and the permission window recorded
// through its signals and neighbours, the views' questions declined.
struct ObservingController {
    // The lambdas below hold a pointer to this object, so it has to stay where it was built.
    OVMainController main;
    BackupViewController *backup = new BackupViewController;
    RemoteViewController *remote = new RemoteViewController;
    // Connects to the restore view when it is built, so it must be declared after the view.
    RemoteStops remoteStops{remote};
    LocalBackupViewController *local = new LocalBackupViewController;
    QList<QVariantMap> languageNotices;
    QStringList steps;
    QStringList questions;
    QuestionClicks clicks{QuestionClicks::declining()};
    int fdaShown = 0;
    // What the local view was asked about its drives and Wi-Fi lists.
    QStringList localCalls() const
    {
        QStringList calls;
        for (const QString &step : steps) {
            // The stop and what comes of it (no daemon here, so it is not
            // sent) are counted by localStops.
            if (step.startsWith(QLatin1String("local.")) && step != QLatin1String("local.stopLocalBackup")
                && step != QLatin1String("local.didFailToSendCoreOperation"))
                calls << step;
        }
        return calls;
    }
    // What the restore view was asked when the drive changed.
    QStringList remoteCalls() const
    {
        QStringList calls;
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("remote.")))
                calls << step;
        }
        return calls;
    }
    // Backup and local stops are counted from the main controller's recorded steps, so clearing
    // the steps also sets these counts back to zero. The restore stops are counted by remoteStops
    // and are not affected.
    int backupStops() const { return int(steps.count(QStringLiteral("backup.stopProcess"))); }
    int localStops() const { return int(steps.count(QStringLiteral("local.stopLocalBackup"))); }
    // Everything that records or replaces something is set before registerObservers(), so that no
    // notification can reach the controller while it would still start the application again,
    // quit, or open a real question.
    ObservingController()
    {
        QObject::connect(&main, &OVMainController::stepTaken, &main,
                         [this](const QString &step) { steps.append(step); });
        // Keeps the message and lets the declining clicks pick the answer from the offered
        // buttons. The second argument is not needed for any check.
        main.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            questions.append(message);
            return clicks.answer(message, buttons);
        };
        main.setMBackupViewController(backup);
        main.setMRemoteViewController(remote);
        main.setMLocalBackupViewController(local);
        // Jobs and notices are told apart by profile, so the controller needs the name that the
        // power-off case writes into its job list.
        main.setLoggedInprofileName(HCUtility::currentConsoleUserName());
        // Any path with "ReadOnly" in it counts as not writable. Real permissions would not do,
        // since root can write regardless of them.
        main.setWritabilityTest([](const QString &path) { return !path.contains(QLatin1String("ReadOnly")); });
        QObject::connect(&main, &OVMainController::languageChangeRequested,
                         [this](const QVariantMap &userInfo) { languageNotices.append(userInfo); });
        // A notice naming this user would start the application again.
        main.neighbours.relaunch = [] { return false; };
        main.neighbours.quit = [] {};
        main.neighbours.presentFullDiskAccessWindow = [this] { ++fdaShown; };
        main.registerObservers();
    }
    // Lets a case write controller->x for the main controller itself and controller.x for what was
    // recorded around it.
    OVMainController *operator->() { return &main; }
};

// One entry of the running-jobs list. Type 1 also gets the detailed type 8; the others get 0.
QVariantMap job(const QString &profile, int type, int startType)
{
    return {{"profileName", profile}, {"operationType", type}, {"operationDetailedType", type == 1 ? 8 : 0},
            {"operationStartType", startType}};
}

// Builds the observing controller in a fresh environment with the test account. The destination
// drive is kept in the shared file manager, beyond a single case, so it is cleared both before and
// after.
class SystemObserversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(QString(), nullptr);
        // The cases write the destination file themselves and compare paths below the mount root,
        // so both folders have to exist.
        QDir().mkpath(QFileInfo(file(ApplicationFile::DestinationDrivePath)).absolutePath());
        QDir().mkpath(env.mountRoot());
    }
    void TearDown() override { OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(QString(), nullptr); }

    // Chooses the volume in the local view and tells the controller, as the view does.
    void chooseDrive(const QString &name, const QVariantMap &userInfo = {})
    {
        // The signal carries only the extra information. The volume has to be set in the view
        // first, because that is where the name of the chosen drive is to be found.
        controller.local->setMLocalVolume(name);
        emit controller.local->destinationDriveSelected(userInfo);
    }
    QString drive(const QString &name) const { return env.mountRoot() + QLatin1Char('/') + name; }

    // Declared before the controller, so the controller is built inside this environment and
    // destroyed before it goes.
    TestEnvironment env;
    ObservingController controller;
};

} // namespace

// The stops are decided from the running-jobs file, by account, profile, type and start type. Of
// Alice's three backups, start types 0 and 1 are stopped and 2 is left alone, which makes 2. Both
// of her type 1 jobs are stopped, which makes 2, and the type 2 job makes 1. The type 3 job adds
// nothing.
TEST_F(SystemObserversTest, PowerOffStopsThisProfilesJobsButNotScheduledBackups)
{
    const QString me = HCUtility::currentConsoleUserName();
    const QString path = env.keys().value(QStringLiteral("CurrentJobs")).toString();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The last job in Alice's list belongs to another profile, and Bob's list to another account.
    // Counting either would give more than 2 backup stops, and Bob's would also give a third
    // restore stop.
    ASSERT_TRUE(platform::PropertyList::write(
        path, QVariantMap{{"Alice",
                           QVariantList{job(me, 0, 0), job(me, 0, 1), job(me, 0, 2), job(me, 2, 1), job(me, 3, 0),
                                        job(me, 1, 1), job(me, 1, 2), job("someone", 0, 0)}},
                          {"Bob", QVariantList{job(me, 0, 0), job(me, 1, 0)}}}));
    // Raised on the watcher directly, so the case needs no real shutdown and can read the counts
    // right after it.
    emit controller->sessionWatcher()->willPowerOff();
    // Interactive and monitor-started backups, both restores (even the
    // scheduled one), the monitor-started local backup.
    EXPECT_EQ(controller.backupStops(), 2);
    EXPECT_EQ(controller.remoteStops.stops, 2);
    EXPECT_EQ(controller.localStops(), 1);
}

TEST_F(SystemObserversTest, SessionSwitchesAreTracked)
{
    // Cleared first, so the name found afterwards can only come from the handler.
    controller->setProfileNameBeforeLockingScreen(QString());
    emit controller->sessionWatcher()->sessionDidResignActive();
    EXPECT_EQ(controller->profileNameBeforeLockingScreen(), HCUtility::currentConsoleUserName());
}

// Each row gives the remembered network, the one now reported, the calls expected on the local
// view and the network remembered afterwards. From "home" to "office", the drives of "home" are
// removed before those of "office" are added. No change means no calls at all.
TEST_F(SystemObserversTest, WifiNetworkChangesMoveTheWifiDriveList)
{
    auto *wifi = new ScriptedWifi;
    controller->setWifiController(wifi);
    struct Case {
        const char *name;
        QString before;
        QString now; // null: no Wi-Fi name at all
        QStringList calls;
        QString kept;
    };
    // The last row differs from "leaves every network" only in what is remembered. An empty name
    // clears it, while a null name still empties the drive list but keeps "home".
    const QList<Case> cases{
        {"joins a network", "", "home", {"remove:", "add:home"}, "home"},
        {"moves to another", "home", "office", {"remove:home", "add:office"}, "office"},
        {"leaves every network", "office", "", {"remove:office", "add:"}, ""},
        {"still none", "", "", {}, ""},
        {"no Wi-Fi name at all", "home", QString(), {"remove:home", "add:"}, "home"},
    };
    for (const Case &c : cases) {
        // Each row sets its own starting network, so it does not depend on what the row before it
        // left behind.
        controller->setCurrentSSID(c.before);
        controller.steps.clear();
        wifi->name = c.now;
        emit wifi->ssidDidChange(QStringLiteral("wlan0"));
        // The rows use short forms to stay readable: "add:home" stands for the step
        // "local.addWifiDeviceToList:home".
        QStringList expected = c.calls;
        expected.replaceInStrings(QStringLiteral("remove:"), QStringLiteral("local.removeWifiDeviceFromList:"));
        expected.replaceInStrings(QStringLiteral("add:"), QStringLiteral("local.addWifiDeviceToList:"));
        // Joined into one text, so both the order and the number of calls count, and a failure
        // shows the two sequences side by side.
        EXPECT_EQ(controller.localCalls().join(QLatin1Char(' ')).toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString())
            << c.name;
        EXPECT_EQ(controller->currentSSID().toStdString(), c.kept.toStdString()) << c.name;
    }
}

// Goes through the ways a drive can be chosen, and for each checks what is started afresh and what
// is kept. Each part begins with seed(), which sets the drive that was in use before; the choice
// then either matches it or does not.
TEST_F(SystemObserversTest, DestinationDriveChanges)
{
    const QString destinationFile = file(ApplicationFile::DestinationDrivePath);
    const QString permissionFile = file(ApplicationFile::DestinationDrivePermissionCheck);
    const QString restoreSet = file(ApplicationFile::LocalRestoresetPath);
    // Both folders really exist, so the handler finds the drive present. The case of a drive that
    // is missing comes further down.
    QDir().mkpath(drive("Old"));
    QDir().mkpath(drive("ReadOnlyNew"));
    // Puts the earlier drive in both places that remember it, the file and the file manager, and
    // creates a restore set so that its removal can be seen. The steps are cleared last, so only
    // what the choice itself causes is compared.
    const auto seed = [&](const QString &current) {
        ASSERT_TRUE(platform::AtomicFile::write(destinationFile, current.toUtf8()));
        OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(current, nullptr);
        ASSERT_TRUE(platform::AtomicFile::write(restoreSet, "set"));
        controller.steps.clear();
    };

    // A new drive: the local-drive database and the restore set start afresh.
    seed(drive("Old"));
    chooseDrive(QStringLiteral("ReadOnlyNew"));
    EXPECT_EQ(readText(destinationFile), drive("ReadOnlyNew"));
    // The writability test refuses this name, so no permission file is left for it. Choosing the
    // writable "Old" further down does leave one.
    EXPECT_FALSE(QFileInfo::exists(permissionFile));
    EXPECT_FALSE(QFileInfo::exists(restoreSet));
    EXPECT_EQ(controller.localCalls(), (QStringList{kRemoveLastSelected, kOpenDatabase}));
    EXPECT_EQ(controller.remoteCalls(), QStringList{"remote.restoreInitialise"});
    // The button shows the folder used on the drive and not the drive alone: the application's
    // name with "Local" added, below the volume.
    EXPECT_EQ(controller.local->mBackupPathBtn()->text(),
              drive("ReadOnlyNew") + QLatin1Char('/') + HCLocalizedString(QStringLiteral("ApplicationName")) + "Local");

    // The same drive chosen again only relabels.
    seed(drive("ReadOnlyNew"));
    chooseDrive(QStringLiteral("ReadOnlyNew"));
    EXPECT_EQ(controller.localCalls(), QStringList{kRemoveLastSelected});
    // The restore set belongs to the drive, so it stays as long as the drive stays the same.
    EXPECT_TRUE(QFileInfo::exists(restoreSet));

    // A Wi-Fi drive mounted again is opened again, same path or not.
    seed(drive("ReadOnlyNew"));
    chooseDrive(QStringLiteral("ReadOnlyNew"), {{"WifiVolumeMounted", true}});
    EXPECT_EQ(controller.localCalls(), (QStringList{kRemoveLastSelected, kOpenDatabase}));

    // During a local-disk restore the restore view lists again instead.
    seed(drive("ReadOnlyNew"));
    // The flag adds the listing step after the initialising one; the order is checked, as the new
    // list has to come after the old state is dropped.
    controller.remote->setMIsLocalDiskRestore(true);
    chooseDrive(QStringLiteral("Old"));
    EXPECT_EQ(controller.remoteCalls(), (QStringList{"remote.restoreInitialise", "remote.authList"}));
    EXPECT_TRUE(QFileInfo::exists(permissionFile));
    // The same view serves the next part, which must not be taken for a restore.
    controller.remote->setMIsLocalDiskRestore(false);

    // The drive came back after going away: recorded and relabelled, nothing reopened.
    seed(drive("Old"));
    // Only the file manager forgets the drive here. The file still names it, which is the state
    // left when a drive has gone away for a while.
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(QString(), nullptr);
    // The extra information names the drive that had gone, and it is the one now chosen. That
    // makes this a return and not a new choice, so the restore set survives and the view takes no
    // step.
    chooseDrive(QStringLiteral("Old"), {{"UnmountedVolumnPath", drive("Old")}});
    EXPECT_TRUE(controller.localCalls().isEmpty()) << controller.localCalls().join(' ').toStdString();
    EXPECT_EQ(OVSupportFileManager::ovFileManager()->destinationDrive(), drive("Old"));
    EXPECT_TRUE(QFileInfo::exists(restoreSet));
}

// The label changes only when both conditions hold: the search is one on the drive, and there is a
// path. An online search, or an empty path, leaves the text for the online account.
TEST_F(SystemObserversTest, OnlyADriveSearchShowsTheNewDriveAsItsLocation)
{
    auto *search = new SearchViewController;
    controller->setSearchViewController(search);
    struct Case {
        const char *name;
        bool localSearch;
        QString path;
        QString label;
    };
    const QList<Case> cases{
        {"drive search", true, drive("Backups"), "[Location: " + drive("Backups") + "]"},
        {"online search", false, drive("Backups"), "[Location: Online Account]"},
        {"drive gone", true, QString(), "[Location: Online Account]"},
    };
    for (const Case &c : cases) {
        // Set back before each row; otherwise the drive's name from the first row would still be
        // there in the second.
        search->mBackupPathLabel()->setText(QStringLiteral("[Location: Online Account]"));
        search->setIsLocalSearch(c.localSearch);
        controller->changeBackupPathLableWithPath(c.path);
        EXPECT_EQ(search->mBackupPathLabel()->text().toStdString(), c.label.toStdString()) << c.name;
    }
}

// The result is put together from four files, each in its own way. The user's entry in the monitor
// file goes in at the top level, the protection file goes in whole under CDPState, the user's
// value from the computers file under MultipleMacState, and the daemon file whole under
// daemonPreference.
TEST_F(SystemObserversTest, PreferencesOfAUserGatherTheirStateFiles)
{
    const QString user = QStringLiteral("alice");
    const QString monitor = env.keys().value(QStringLiteral("MonitorUserDefaultsFile")).toString();
    const QString protection = file(ApplicationFile::CDPFilePath);
    const QString computers = file(ApplicationFile::MultiplePCStateFilePath);
    const QString daemon = file(ApplicationFile::DeamonPreferencePath);
    // Begins like a property list and then breaks off, so it exists but cannot be parsed.
    const QByteArray broken("<plist><dict><key>Enabled");
    const auto plist = [](const QVariantMap &content) { return platform::PropertyList::toData(content); };
    struct Case {
        const char *name;
        QMap<QString, QByteArray> files;
        QVariantMap expected;
    };
    // Missing and unreadable are not the same for the protection state. Without the file there is
    // no CDPState entry, while a broken file yields one that says "0" for the user asked about.
    // Broken daemon settings are treated as if they were missing.
    const QList<Case> cases{
        {"nothing written", {}, {}},
        {"every file",
         {{monitor, plist({{"alice", QVariantMap{{"AutoUpdate", true}}}, {"bob", QVariantMap{{"AutoUpdate", false}}}})},
          {protection, plist({{"Enabled", "1"}, {"Username", "alice"}})},
          {computers, plist({{"alice", "2"}, {"bob", "1"}})},
          {daemon, plist({{"LogLevel", 3}})}},
         {{"AutoUpdate", true},
          {"CDPState", QVariantMap{{"Enabled", "1"}, {"Username", "alice"}}},
          {"MultipleMacState", "2"},
          {"daemonPreference", QVariantMap{{"LogLevel", 3}}}}},
        {"other users only", {{monitor, plist({{"bob", QVariantMap{{"AutoUpdate", false}}}})}, {computers, plist({{"bob", "1"}})}}, {}},
        {"unreadable protection state is off", {{protection, broken}},
         {{"CDPState", QVariantMap{{"Enabled", "0"}, {"Username", "alice"}}}}},
        {"unreadable daemon settings are left out", {{daemon, broken}}, {}},
    };
    for (const Case &c : cases) {
        // A row names only the files it needs, so those of the row before it have to go first.
        for (const QString &path : {monitor, protection, computers, daemon})
            QFile::remove(path);
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
            QDir().mkpath(QFileInfo(it.key()).absolutePath());
            ASSERT_TRUE(platform::AtomicFile::write(it.key(), it.value())) << c.name;
        }
        // The whole map is compared, so a value of the other user slipping in would fail the row.
        EXPECT_EQ(controller->getPreferencesSettingForUser(user), c.expected) << c.name;
    }
}

// The folder "Gone" is not created, so the chosen drive is not there. The earlier drive stays in
// the destination file and is offered in the list, whether or not a backup was running; the
// running one is stopped as well, and the controller remembers that it was interrupted.
TEST_F(SystemObserversTest, DriveGoneDuringABackupStopsItAndOffersTheOldOneAsEjected)
{
    ASSERT_TRUE(platform::AtomicFile::write(file(ApplicationFile::DestinationDrivePath), drive("Old").toUtf8()));
    struct Case {
        const char *name;
        bool running;
        int stops;
    };
    for (const Case &c : {Case{"backup running", true, 1}, Case{"idle", false, 0}}) {
        controller.steps.clear();
        // The first row leaves this flag set, so the idle row would find it true without the
        // reset.
        controller->setMIsDiskEjectedWhileBackupIsInprogress(false);
        controller.local->setMBackupRunning(c.running);
        chooseDrive(QStringLiteral("Gone"));
        EXPECT_EQ(controller.localStops(), c.stops) << c.name;
        EXPECT_EQ(controller->mIsDiskEjectedWhileBackupIsInprogress(), c.running) << c.name;
        EXPECT_EQ(controller.localCalls(), QStringList{"local.addLastSelectedDestinationVolumeIfEjected:Old"})
            << c.name;
        // The missing drive must not be recorded, or the earlier one could no longer be offered.
        EXPECT_EQ(readText(file(ApplicationFile::DestinationDrivePath)), drive("Old")) << c.name;
    }
}

// The path of the installation is read from a cache file and matched against the mounted volumes.
// When no listed volume holds it, the answer is the startup volume.
TEST_F(SystemObserversTest, InstallationVolumeIsTheMountedVolumeHoldingTheInstallation)
{
    MountTableFixture table(env.root() + QStringLiteral("/mounts"));
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    // One volume's name is the beginning of the other's. A path on "Apps Backup" also begins with
    // the text of "Apps", so comparing the text alone could choose the wrong volume.
    table.addDisk(drive("Apps"), QStringLiteral("exfat"), MountTableFixture::Bus::Usb, true);
    table.addDisk(drive("Apps Backup"), QStringLiteral("exfat"), MountTableFixture::Bus::Usb, true);
    table.install();
    const QString cache = SessionValues::keyPath(QStringLiteral("InstallationDrivePath"));
    QDir().mkpath(QFileInfo(cache).absolutePath());

    // Without a cache the executable's place is remembered; it is not on a volume here.
    EXPECT_EQ(controller->getInstallationVolume(), platform::StartupVolume::path());
    EXPECT_EQ(readText(cache).trimmed().toStdString(), QCoreApplication::applicationFilePath().toStdString());

    struct Case {
        const char *name;
        QByteArray cached;
        QString volume;
    };
    // In the second row the first line lies on "Apps", which is mounted, but the last lies on
    // "Other", which is not, so the startup volume is the answer. In the third row "Apps Backupx"
    // begins with a volume's name but goes on with a letter instead of a slash, so it is no match.
    const QList<Case> cases{
        {"on a mounted volume", (drive("Apps Backup") + "/Orvane/bin/orvane\n").toUtf8(), drive("Apps Backup")},
        {"last line counts", (drive("Apps") + "/x\n" + drive("Other") + "/y\n").toUtf8(), platform::StartupVolume::path()},
        {"prefix of a name is no match", (drive("Apps Backupx") + "/bin\n").toUtf8(), platform::StartupVolume::path()},
        {"empty cache", QByteArray(), platform::StartupVolume::path()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(platform::AtomicFile::write(cache, c.cached));
        EXPECT_EQ(controller->getInstallationVolume().toStdString(), c.volume.toStdString()) << c.name;
    }
}

// Goes through the real launcher first and then counts starts on a second controller. The first
// part shows that a start happens at all; the second that a running monitor prevents it and that a
// stopped one allows it again.
TEST_F(SystemObserversTest, MonitorIsStartedOnlyWhenNotRunningForThisUser)
{
    // A stand-in monitor: a copy of sleep under the monitor's name.
    const QString monitorName = QStringLiteral("ovmonitorstand");
    // The name has 14 characters, within the 15 that Linux keeps of a process name, so it is not
    // cut short there.
    const QString monitor = env.root() + QLatin1Char('/') + monitorName;
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), monitor));
    const QString marker = env.root() + QStringLiteral("/monitor-started");
    const QString launcher = env.root() + QStringLiteral("/launch-monitor");
    // The launcher only leaves a marker behind, so the test can see that it ran without a monitor
    // staying alive.
    ASSERT_TRUE(platform::AtomicFile::write(launcher, ("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8()));
    // The shell script can only be started as a program once its owner may execute it.
    QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner);
    // The keys name the process to look for and the program to start. They differ on purpose:
    // running the launcher does not make the monitor count as running.
    env.setKeys({{QStringLiteral("MonitorName"), monitorName}, {QStringLiteral("MonitorExecPath"), launcher}});

    controller->launchMonitor();
    // The launcher is a process of its own, so its marker may appear some time after
    // launchMonitor() has returned.
    EXPECT_TRUE(waitForCondition([&marker] { return QFileInfo::exists(marker); }));
    QFile::remove(marker);

    // A second controller, because its way of starting the monitor is replaced by a counter. The
    // first one has to keep the real way for the check above.
    ObservingController counting;
    int starts = 0;
    counting->neighbours.startMonitor = [&starts] {
        ++starts;
        return true;
    };
    QProcess running;
    running.start(monitor, {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    // The process has to be seen by the controller's own check first; otherwise launchMonitor()
    // might be asked too early and count a start.
    ASSERT_TRUE(waitForCondition([&counting] { return counting->isMonitorRunning(); }));
    counting->launchMonitor();
    EXPECT_EQ(starts, 0);
    running.kill();
    // Also collects the ended child. Without that it would linger in the process table under the
    // monitor's name.
    running.waitForFinished();
    counting->launchMonitor();
    EXPECT_EQ(starts, 1);
}

// Writes the path once the ordinary way and checks the value and the mode, then makes the file
// impossible to write and checks that two failures in a row lead to a single message.
TEST_F(SystemObserversTest, HomePathFileIsWrittenWholeForTheDaemonToReadAndAFailureIsToldOnce)
{
    const QString path = OVMainController::userHomePathFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    controller->writeUserHomePath(QStringLiteral("/home/tester"));
    EXPECT_EQ(controller->userHomeDirectory(), QStringLiteral("/home/tester"));
    // The shared folder's: nobody outside its group reads or writes it.
    const QFileDevice::Permissions mode = QFileInfo(path).permissions();
    EXPECT_FALSE(mode & (QFileDevice::ReadOther | QFileDevice::WriteOther));

    // Something in its place that cannot be replaced: told once, in words.
    ASSERT_TRUE(QFile::remove(path));
    // A regular file cannot be renamed over a folder, and a folder with something in it cannot be
    // removed as an empty one. The write therefore fails for root as well, which permissions would
    // not ensure.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in-the-way")));
    controller->writeUserHomePath(QStringLiteral("/home/other"));
    controller->writeUserHomePath(QStringLiteral("/home/third"));
    // Read first, refused as no file; then not written, told once.
    const QString notWritten = path + " could not be written in the folder shared by the users";
    // Counts only messages that begin with this file's path and this text, as the refused read
    // leads to a message of its own.
    const auto toldNotWritten = [&] {
        return int(std::count_if(controller.questions.cbegin(), controller.questions.cend(),
                                 [&](const QString &question) { return question.startsWith(notWritten); }));
    };
    ASSERT_TRUE(waitForCondition([&] { return toldNotWritten() > 0; })) << controller.questions.join('\n').toStdString();
    // The wait ends with the first message. Running the queued events once more gives a second one
    // the chance to arrive before the count is compared with 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(toldNotWritten(), 1) << controller.questions.join('\n').toStdString();
}

// Two files fail to be written in the same way, but only one of the writers announces that it
// reports the failure itself. That one must appear in the trace and not as a question, and the
// other one as a single question for two failed writes.
TEST_F(SystemObserversTest, AFailedSharedWriteIsToldByItsWriterOrElseOnceByTheSharedFolder)
{
    // The last check reads the trace, so its folder has to be there before the first failure is
    // written to it.
    ServiceTestFiles::prepareTraceFolder();
    // Two files with something in their place that cannot be replaced.
    const QString mine = SessionValues::keyPath(QStringLiteral("RunCLUCommand"));
    const QString nobodys = SessionValues::applicationFile(ApplicationFile::DrivePermissions);
    for (const QString &path : {mine, nobodys}) {
        // A regular file of that name would keep the folder from being created in its place.
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in-the-way")));
    }
    const auto toldNotWritten = [&](const QString &path) {
        const QString notWritten = path + " could not be written in the folder shared by the users";
        return int(std::count_if(controller.questions.cbegin(), controller.questions.cend(),
                                 [&](const QString &question) { return question.startsWith(notWritten); }));
    };
    // A writer that tells its own failure: traced, and no second alert.
    {
        // The announcement holds for as long as this object lives. The block ends it right after
        // the write, so that the writes to the other file are not covered by it.
        const platform::SharedFiles::FailureToldByWriter told;
        EXPECT_FALSE(platform::AtomicFile::write(mine, "x"));
    }
    // Writes nobody tells: the shared folder's notice, once. Notices come in
    // order: once this one is there, one for the told write would be too.
    EXPECT_FALSE(platform::AtomicFile::write(nobodys, "y"));
    EXPECT_FALSE(platform::AtomicFile::write(nobodys, "z"));
    ASSERT_TRUE(waitForCondition([&] { return toldNotWritten(nobodys) > 0; })) << controller.questions.join('\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(toldNotWritten(nobodys), 1) << controller.questions.join('\n').toStdString();
    EXPECT_EQ(toldNotWritten(mine), 0) << controller.questions.join('\n').toStdString();
    // The failure that was not put to the user must still leave its mark, and the trace may be
    // written a little later, hence the wait.
    EXPECT_TRUE(waitForCondition([&] {
        return ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("The shared file %1 could not be written").arg(mine));
    }));
}

// A file that every user can write is refused even though its content is valid. Each of the two
// files is read twice and must be told once, so four refused reads lead to two messages.
TEST_F(SystemObserversTest, AScheduleOrSettingThatOthersCouldHaveChangedIsToldOnce)
{
    ServiceTestFiles::prepareTraceFolder();
    const QString archive = SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile);
    const QString preferences = BandwidthPreferences::path();
    for (const QString &path : {archive, preferences}) {
        // Written as a proper property list, so the refusal can only be due to the permission
        // added on the next line.
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"planted", true}}));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther));
    }
    // The readers of the scheduler and of the bandwidth pane, twice each.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(AccountFiles::unattached().readScheduleArchive(archive));
        EXPECT_FALSE(BandwidthPreferences::read().readable);
    }
    // The wait ends at two messages and the events are run once more, so a repeated message would
    // be there when the exact number is checked.
    ASSERT_TRUE(waitForCondition([this] { return controller.questions.size() >= 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.questions.size(), 2);
    // The messages keep the order of the reads: the schedule was read first, the bandwidth
    // settings second.
    EXPECT_TRUE(controller.questions.at(0).startsWith("The scheduled jobs could not be read: " + archive +
                                                      " is not protected from users outside the group"))
        << controller.questions.at(0).toStdString();
    EXPECT_TRUE(controller.questions.at(1).startsWith("The settings could not be read: " + preferences))
        << controller.questions.at(1).toStdString();
    EXPECT_TRUE(controller.questions.at(1).contains("(every user can change it)"));
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(
        archive + QStringLiteral(" is not used and left as it is: every user can change it")));
}

// What a member planted in a file's place is named, with what was done:
// the home-path file, written at once after it is read, is replaced; a
// settings file only read is not, until it is saved.
TEST_F(SystemObserversTest, APlantedLinkOrFifoIsToldAsWhatItIsAndWhatWasDone)
{
    ServiceTestFiles::prepareTraceFolder();
    const QString home = OVMainController::userHomePathFile();
    const QString preferences = BandwidthPreferences::path();
    QDir().mkpath(QFileInfo(home).absolutePath());
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    // The user's own file, which the link points at.
    const QString elsewhere = env.root() + QStringLiteral("/own.txt");
    // The content is a path of its own. If the link were followed when reading, this path would be
    // taken over; if it were followed when writing, the file would no longer hold it.
    ASSERT_TRUE(platform::AtomicFile::write(elsewhere, "/home/planted"));
    // Neither a link nor a FIFO can be created under a name that is still taken.
    QFile::remove(home);
    QFile::remove(preferences);
    ASSERT_TRUE(QFile::link(elsewhere, home));
    // The mode gives other users no access, so what is refused is the kind of file and not its
    // permissions. A plain open for reading would wait until some writer came along, and the test
    // would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(preferences).constData(), 0660), 0);

    // This call reads the old file and then writes the new one, which is why its message can
    // already say that the link was replaced. The next line only reads, so its message speaks of
    // the next time the file is saved.
    controller->writeUserHomePath(QStringLiteral("/home/tester"));
    EXPECT_FALSE(BandwidthPreferences::read().readable);
    ASSERT_TRUE(waitForCondition([this] { return controller.questions.size() >= 2; }));
    QCoreApplication::processEvents();
    const QString told = controller.questions.join('\n');
    ASSERT_EQ(controller.questions.size(), 2) << told.toStdString();
    EXPECT_TRUE(controller.questions.at(0).startsWith("A link was found in place of the file " + home))
        << told.toStdString();
    EXPECT_TRUE(controller.questions.at(0).contains("It was not read, and it has been replaced by a regular file"))
        << told.toStdString();
    EXPECT_TRUE(controller.questions.at(1).startsWith("A FIFO was found in place of the file " + preferences))
        << told.toStdString();
    EXPECT_TRUE(controller.questions.at(1).contains("it is replaced by a regular file of this application when the "
                                                    "file is next saved"))
        << told.toStdString();
    // These are the words for a regular file with the wrong permissions. They would be untrue for
    // the link, which has been replaced, and would give the wrong reason for the FIFO.
    EXPECT_FALSE(told.contains("left as it is")) << told.toStdString();
    EXPECT_FALSE(told.contains("not protected")) << told.toStdString();
    // As said: the home-path file is a file of its own, the planted target
    // untouched; the FIFO is there still.
    EXPECT_FALSE(QFileInfo(home).isSymLink());
    EXPECT_EQ(controller->userHomeDirectory(), QStringLiteral("/home/tester"));
    EXPECT_EQ(FileInspection::bytesOf(elsewhere), QByteArray("/home/planted"));
    struct stat fifo {};
    // lstat looks at the entry itself without opening it, so the FIFO can be examined without
    // waiting for a writer.
    ASSERT_EQ(::lstat(QFile::encodeName(preferences).constData(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
}

// Posts the notifications on a real session bus, as another program would, and checks that they
// come back to the controller's handlers.
TEST_F(SystemObserversTest, OtherProgramsNotificationsReachTheirHandlers)
{
    // Without a bus nothing could arrive, so the case stops here with a clear reason instead of
    // running into the waits below.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
    using platform::DistributedNotificationCenter;
    for (const char *name : {"ShowLastWeekLogs", "ShowLastTwoWeeksLogs", "ShowLastOneMonthLogs", "ShowLogsFromTheBeginning"})
        ASSERT_TRUE(DistributedNotificationCenter::post(HCLocalizedString(QLatin1String(name))));
    ASSERT_TRUE(DistributedNotificationCenter::post(HCLocalizedString(QStringLiteral("ShowFDA"))));
    const QVariantMap language{{"tester", "1"}, {"language", "de"}};
    ASSERT_TRUE(DistributedNotificationCenter::post(HCLocalizedString(QStringLiteral("changeLanguage")), QString(), language));
    // Waits only for the notification posted last. The check of the permission window after it has
    // no wait of its own and so counts on the notifications arriving in the order they were
    // posted.
    ASSERT_TRUE(waitForCondition([this] { return !controller.languageNotices.isEmpty(); }));
    EXPECT_EQ(controller.languageNotices, QList<QVariantMap>{language});
    // One notification must open the permission window once, so the counter is compared with 1 and
    // not merely checked for being set.
    EXPECT_EQ(controller.fdaShown, 1);
}

// The upgrade page's token request against the web-service stand-in.
TEST(Upgrade, TokenRequestOpensTheUpgradePageAndNothingGoesOutWhenTheGateRefuses)
{
    TestEnvironment env;
    WebServiceStandIn server;
    ASSERT_TRUE(server.start());
    server.pointServiceKeysAt(env);
    ServiceTestFiles::prepareTraceFolder();
    setUpTestAccount();
    User *user = User::sharedUser();
    user->setZarnUser(true);
    // The name and the password contain characters with a meaning of their own in a form body.
    // Sent as they are, the "&" would end the name early and the "=" and the space would garble
    // the password.
    user->setUserName(QStringLiteral("ann&co"));
    user->setPassword(QStringLiteral("p=ss word"));
    user->setWebServerIP(server.hostAndPort());
    const QString tokenPath = QStringLiteral("/orvane/desktop/getToken");
    // The token is what follows "SUCCESS:", without the line end: the page opened below is asked
    // for with tok1 only.
    server.setReply(tokenPath, WebServiceStandIn::Reply::ok("SUCCESS:tok1\n"));

    OVMainController controller;
    QList<QUrl> opened;
    // Records the page in place of opening a browser.
    controller.setPageOpener([&opened](const QUrl &page) { opened.append(page); });
    controller.upgrade();
    // The page can only be opened once the reply has come, so the event loop has to run until
    // then.
    ASSERT_TRUE(waitForCondition([&opened] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded),
              HCLocalizedString(QStringLiteral("WebApplicationHostURL")) + QStringLiteral("/orvane/desktop/Auto?token=tok1"));
    const QList<WebServiceStandIn::Request> sent = server.requestsFor(tokenPath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, QByteArray("POST"));
    // Fixes the order of the fields and their encoding: "&" becomes %26, "=" becomes %3D and the
    // space becomes %20, not a plus sign.
    EXPECT_EQ(sent.first().body, QByteArray("uid=ann%26co&pwd=p%3Dss%20word&op_type=upgrade"));

    // Forgets the first round's request, so that any request found at the end belongs to the
    // second.
    server.clearRequests();
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    // From here on the settings lead through the forged proxy, which the gate has to refuse before
    // the name and the password are sent.
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    QStringList told;
    // Replaces the question for this controller, so the refusal is recorded and answered at once
    // instead of waiting for a click.
    controller.neighbours.question = [&told](const QString &message, const QString &, const QStringList &) {
        told << message;
        return qint64(1);
    };
    controller.upgrade();
    // Checked right after the call without running the event loop, so the refusal has to be
    // complete, with its trace and its message, when upgrade() returns.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(
        QStringLiteral("Proxy Failure:Failed to get token for upgrade")));
    EXPECT_EQ(told, QStringList{ProxyGate::refusedText()});
    // The User is shared with the other tests in this process, so the name used here must not stay
    // behind.
    User::sharedUser()->setUserName(QStringLiteral("Alice"));
}
