// What the main controller answers of the session, the system and other
// programs: session switches and power-off, the Wi-Fi network name, the
// destination drive, notifications of other programs, and a few small
// services (installation volume, monitor, upgrade page, home-path file).

#include "shell/OVMainController.h"
#include "foundation/widgets/AppearanceWatcher.h"

#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/SharedFileRefusals.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/URLRequest.h"
#include "localbackup/LocalBackupViewController.h"
#include "session/OVWifi.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MountRoot.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedFiles.h"
#include "platform/PropertyList.h"
#include "platform/SessionWatcher.h"
#include "platform/StartupVolume.h"
#include "platform/VolumeSource.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchViewController.h"
#include "session/MonitorLogsRequest.h"
#include "shell/OVMainWindow.h"
#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>

namespace {

using SessionValues::applicationFile;
using SessionValues::keyPath;
using SessionValues::trace;

// These are keys, not the names that arrive: the observer below compares a notification's name
// with the localized text of each.
const QStringList kLogRangeKeys{QStringLiteral("ShowLastWeekLogs"), QStringLiteral("ShowLastTwoWeeksLogs"),
                                QStringLiteral("ShowLastOneMonthLogs"), QStringLiteral("ShowLogsFromTheBeginning")};

// A small text file: a path or a few lines.
QString readText(const QString &path)
{
    // Reads at most 1 MiB. Any status other than Read gives a null string, which compares equal to
    // an empty one, so callers cannot tell a missing or refused file from a blank one.
    const platform::SharedFiles::Contents file = platform::SharedFiles::read(path, 1024 * 1024);
    return file.status == platform::SharedFiles::Contents::Read ? QString::fromUtf8(file.bytes).trimmed() : QString();
}

} // namespace

platform::SessionWatcher *OVMainController::sessionWatcher() const
{
    return mSessionWatcher;
}

// Connects only what exists at the time of the call: a main window or local backup view set later
// gets no connection from here. The Wi-Fi controller is the exception, since its setter connects
// it afterwards. The early return matters because connections to lambdas cannot be made unique and
// a second pass would handle each notice twice.
void OVMainController::registerObservers()
{
    // The session watcher lives as long as this controller: once made, the
    // observers are registered.
    if (mSessionWatcher)
        return;
    auto *watcher = new platform::SessionWatcher(this);
    mSessionWatcher = watcher;
    if (!watcher->isWatching())
        trace(QStringLiteral("Session switches and power-off are not observed: %1").arg(watcher->problem()));
    connect(watcher, &platform::SessionWatcher::sessionDidBecomeActive, this, &OVMainController::profileSwitchHandle);
    connect(watcher, &platform::SessionWatcher::sessionDidResignActive, this, &OVMainController::loginWindow);
    connect(watcher, &platform::SessionWatcher::willPowerOff, this, &OVMainController::profileLogut);
    // The delay lock was given up when the power-off was announced, so a cancelled power-off has
    // to take it again. Passing the stored wish does that only if a hold is still wanted.
    connect(watcher, &platform::SessionWatcher::powerOffCancelled, this, [this] { holdPowerOff(mHoldPowerOff); });

    // The desktop's light or dark theme: the views apply their colours again.
    connect(new AppearanceWatcher(this), &AppearanceWatcher::appearanceChanged, this, &OVMainController::darkModeChanged);
    // The setter makes the same connection when the watcher already exists; the unique type keeps
    // one change of network from being handled twice.
    if (mOVWifi)
        connect(mOVWifi, &OVWifi::ssidDidChange, this, &OVMainController::serializeNotification, Qt::UniqueConnection);
    if (mMainWindow) {
        connect(mMainWindow, &OVMainWindow::windowDidResize, this, &OVMainController::windowDidResize);
        connect(mMainWindow, &OVMainWindow::windowDidMove, this, &OVMainController::windowDidMove);
        connect(mMainWindow, &OVMainWindow::windowDidEndLiveResize, this, &OVMainController::windowDidEndLiveResize);
    }
    if (mLocalBackupView)
        connect(mLocalBackupView, &LocalBackupViewController::destinationDriveSelected, this,
                &OVMainController::destinationDriveDidChange);

    connect(platform::NotificationCenter::defaultCenter(), &platform::NotificationCenter::posted, this,
            [this](const platform::Notification &notice) {
                if (notice.name == SharedFileRefusals::kNotificationName)
                    tellSharedFileRefused(notice.userInfo);
            });

    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this,
            [this](const QString &name, const QVariantMap &userInfo) {
                // Names are compared in their localized form, so a sender must use the same
                // interface language for its notice to match.
                for (const QString &key : kLogRangeKeys) {
                    if (name == HCLocalizedString(key))
                        updatePopUpMenu();
                }
                if (name == HCLocalizedString(QStringLiteral("ShowFDA")))
                    showFDA();
                else if (name == HCLocalizedString(QStringLiteral("changeLanguage")))
                    changeLanguage(userInfo);
            });
}

// Turns a refusal into one of three messages. NotWritten is tested first, then a non-empty Found,
// meaning something else stood in the file's place; what remains is a file whose protection was
// not sufficient.
void OVMainController::tellSharedFileRefused(const QVariantMap &refusal)
{
    const QString path = refusal.value(QStringLiteral("Path")).toString();
    const QString reason = refusal.value(QStringLiteral("Reason")).toString();
    const QString found = refusal.value(QStringLiteral("Found")).toString();
    const QString group = platform::SharedFiles::groupName();
    bool schedules = false;
    // Both sides are cleaned, so "/a//b" and "/a/b" count as the same file. The result only
    // chooses the wording of the last branch, where schedules are named instead of settings.
    for (const char *key : {"SchedulerSettingsFile", "SchedulerStatusFilePath", "SchedulerState"})
        schedules = schedules || QDir::cleanPath(keyPath(QString::fromLatin1(key))) == QDir::cleanPath(path);
    QString message;
    if (refusal.value(QStringLiteral("NotWritten")).toBool()) {
        // The pattern is translated first and filled afterwards, since the translation is looked
        // up by the text with its placeholders. The three values go in with one call, which
        // replaces them in a single pass: a path that itself contains "%2" is left as it is.
        message = HCLocalizedString(
                      QStringLiteral("%1 could not be written in the folder shared by the users of this computer in "
                                     "the group \"%2\" (%3). What this application keeps there is not saved until "
                                     "the administrator of this computer makes this user a member of the group and "
                                     "restores the folder's owner, group and mode."))
                      .arg(path, group, reason);
    } else if (!found.isEmpty()) {
        // A member put it in the file's place: nothing reads or writes
        // through it, and the next write puts a file of ours there.
        message = HCLocalizedString(
                      refusal.value(QStringLiteral("Replaced")).toBool()
                          ? QStringLiteral("%1 was found in place of the file %2 in the folder shared by the users of "
                                           "this computer in the group \"%3\". It was not read, and it has been "
                                           "replaced by a regular file of this application.")
                          : QStringLiteral("%1 was found in place of the file %2 in the folder shared by the users of "
                                           "this computer in the group \"%3\". It was not read, and it is replaced by "
                                           "a regular file of this application when the file is next saved."))
                      .arg(found.left(1).toUpper() + found.mid(1), path, group);
    } else {
        message = HCLocalizedString(
                      schedules
                          ? QStringLiteral("The scheduled jobs could not be read: %1 is not protected from users "
                                           "outside the group \"%2\" (%3). It is left as it is, and no schedule is "
                                           "saved until the administrator of this computer restores its owner, group "
                                           "and mode.")
                          : QStringLiteral("The settings could not be read: %1 is not protected from users outside the "
                                           "group \"%2\" (%3). It is left as it is, and these settings are not saved "
                                           "until the administrator of this computer restores its owner, group and "
                                           "mode."))
                      .arg(path, group, reason);
    }
    queueDaemonAlert({QString(), message, {HCLocalizedString(QStringLiteral("OK"))}, {}});
}

// The controller becomes the parent and so deletes the object with itself. Before the observers
// are registered nothing is connected here, because registerObservers does it then. Null just
// clears the member.
void OVMainController::setWifiController(OVWifi *wifi)
{
    mOVWifi = wifi;
    if (!wifi)
        return;
    wifi->setParent(this);
    if (mSessionWatcher)
        connect(wifi, &OVWifi::ssidDidChange, this, &OVMainController::serializeNotification, Qt::UniqueConnection);
}

void OVMainController::serializeNotification()
{
    // A null name and an empty one differ here: null leaves the stored name as it was, while an
    // empty, non-null name replaces it.
    const QString fresh = mOVWifi ? mOVWifi->getWifiName1() : QString();
    const QString old = mState.currentSSID;
    if (!fresh.isNull())
        mState.currentSSID = fresh;
    // Tested after the name has been stored, so the state stays current even without a local
    // backup view. The call goes on when either name is set, so joining (empty to "Home") and
    // leaving ("Home" to empty) both reach the list.
    if ((fresh.isEmpty() && old.isEmpty()) || !mLocalBackupView)
        return;
    emit stepTaken(QStringLiteral("local.removeWifiDeviceFromList:") + old);
    mLocalBackupView->removeWifiDeviceFromList(old);
    emit stepTaken(QStringLiteral("local.addWifiDeviceToList:") + fresh);
    mLocalBackupView->addWifiDeviceToList(fresh);
}

void OVMainController::loginWindow()
{
    mState.profileNameBeforeLockingScreen = consoleUserName();
}

// The order is fixed: queue the stops, write them out, then release the lock. Once the lock is
// gone the computer may go down at any moment, and messages still queued would be lost.
void OVMainController::profileLogut()
{
    trace(QStringLiteral("Profile loggedout for:%1").arg(mLoggedInprofileName));
    // Unlike a sign-out, the computer going down also ends jobs started by
    // the monitor (start type 2) and scheduled restores.
    stopProfileJobs([](int type, int startType) {
        // Restores are stopped whatever started them; other jobs only if their start type is not
        // 1. A restore of start type 1 therefore ends, while a backup of start type 1 is left
        // alone.
        if (type == OnlineRestore || type == LocalRestore)
            return true;
        return startType != 1;
    });
    // The session manager waits for the lock: the stops go out first.
    if (!flushDaemonMessages(kTerminationFlushMs))
        trace(QStringLiteral("Some stop messages for the daemon were not written before power-off"));
    // Reached even when the flush failed, so an unresponsive daemon delays the power-off by no
    // more than the flush allows.
    if (mSessionWatcher)
        mSessionWatcher->releaseDelayLock();
}

// While signed in, power-off waits for this program's stop messages.
void OVMainController::holdPowerOff(bool hold)
{
    // Remembered before the watcher is looked at, because the handler for a cancelled power-off
    // passes this value back in to take the lock again.
    mHoldPowerOff = hold;
    if (!mSessionWatcher)
        return;
    if (!hold)
        mSessionWatcher->releaseDelayLock();
    else if (!mSessionWatcher->takeDelayLock(QStringLiteral("Stopping this user's backups and restores")))
        trace(QStringLiteral("Power-off does not wait for the stop messages: the session manager gave no delay lock"));
}

// The file is a marker and its content is empty: it exists while the drive is writable and is
// absent otherwise. It has to be renewed whenever the destination changes, or it would describe
// the previous drive.
void OVMainController::updateDestinationPermissionFile(const QString &drive)
{
    const QString permissionFile = applicationFile(ApplicationFile::DestinationDrivePermissionCheck);
    if (isWritable(drive))
        platform::AtomicFile::write(permissionFile, QByteArray());
    else
        QFile::remove(permissionFile);
}

// Compares the drive now selected with the path saved in the destination file and takes one of
// three ways: the drive is gone, the same drive is back, or another one was chosen. Only the last
// can renew the database and the restore lists.
void OVMainController::destinationDriveDidChange(const QVariantMap &userInfo)
{
    const QString volume = currentDestinationDrive();
    const QString fresh = volume.isEmpty() ? QString() : platform::MountRoot::volumePath(volume);
    const QString destinationFile = applicationFile(ApplicationFile::DestinationDrivePath);
    const QString old = readText(destinationFile);
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    LocalBackupViewController *local = mLocalBackupView;

    // A drive counts as gone both when none is selected and when its path no longer exists, as
    // after an unplugging that left the selection in place.
    if (fresh.isEmpty() || !QFileInfo::exists(fresh)) {
        // The drive went away.
        if (local && local->mBackupRunning()) {
            // Set before the stop, so that anything run from within stopLocalBackup already sees
            // that the drive's loss is the cause.
            mState.mIsDiskEjectedWhileBackupIsInprogress = true;
            emit stepTaken(QStringLiteral("local.stopLocalBackup"));
            local->stopLocalBackup();
        }
        if (local && !old.isEmpty()) {
            const QString name = platform::MountRoot::volumeName(old);
            emit stepTaken(QStringLiteral("local.addLastSelectedDestinationVolumeIfEjected:") + name);
            local->addLastSelectedDestinationVolumeIfEjected(name);
        }
        // The destination file is left untouched here. The path in it is what lets a later mount
        // be recognised as the same drive.
        return;
    }
    bool changed = false;
    // The saved path is compared with the one the notice says was unmounted, not with the fresh
    // path. A drive that was at "/media/u/Disk" and returns at "/media/u/Disk1" is thus still the
    // same drive, and the new path is saved. The database and restore lists stay as they are, and
    // the value put in changed is not used.
    if (!old.isEmpty() && userInfo.value(QStringLiteral("UnmountedVolumnPath")).toString() == old) {
        // The same drive came back.
        platform::AtomicFile::write(destinationFile, fresh.toUtf8());
        updateDestinationPermissionFile(fresh);
        files->setDestinationDriveIsChanged(fresh, &changed);
        changeBackupPathLableWithPath(fresh);
        return;
    }
    if (local) {
        emit stepTaken(QStringLiteral("local.removeLastSeletedVolumeFromMenu"));
        local->removeLastSeletedVolumeFromMenu();
    }
    platform::AtomicFile::write(destinationFile, fresh.toUtf8());
    files->setDestinationDriveIsChanged(fresh, &changed);
    updateDestinationPermissionFile(fresh);
    // A Wi-Fi drive is mounted afresh each time: its database is opened again.
    if (userInfo.value(QStringLiteral("WifiVolumeMounted")).toBool())
        changed = true;
    // With the same destination only the labels are refreshed. Going on would reset the search and
    // restore views and discard the local restore set for nothing.
    if (!changed) {
        changeBackupPathLableWithPath(fresh);
        return;
    }
    // The database manager is renewed first, before the search and restore views are set up again.
    renewLocalDBManager();
    if (mSearchView)
        mSearchView->initializersAfterDisconnect();
    // The saved local restore set and its size were made for the previous destination. Removing a
    // file that does not exist merely returns false, so no test is needed.
    QFile::remove(applicationFile(ApplicationFile::LocalRestoresetPath));
    QFile::remove(applicationFile(ApplicationFile::LocalRestoreSetSizePath));
    changeBackupPathLableWithPath(fresh);
    if (mRemoteView) {
        emit stepTaken(QStringLiteral("remote.restoreInitialise"));
        mRemoteView->restoreInitialise();
    }
    // One list is reloaded, not both: the restore view's when it is restoring from a local disk,
    // otherwise the local backup view's. The order of the test also guarantees that the restore
    // view exists in the else branch.
    if (!mRemoteView || !mRemoteView->mIsLocalDiskRestore()) {
        if (local) {
            emit stepTaken(QStringLiteral("local.returbDB"));
            local->returbDB();
        }
    } else {
        emit stepTaken(QStringLiteral("remote.authList"));
        mRemoteView->authList();
    }
}

// An empty path clears the button's title and tooltip but leaves the destination popup and the
// search label alone. The used space is updated in both cases.
void OVMainController::changeBackupPathLableWithPath(const QString &path)
{
    LocalBackupViewController *local = mLocalBackupView;
    if (local) {
        QPushButton *button = local->mBackupPathBtn();
        // With the path "/media/Disk" and an application name of "App" the title is
        // "/media/Disk/AppLocal".
        const QString title = path.isEmpty()
            ? QString()
            : QStringLiteral("%1/%2Local").arg(path, HCLocalizedString(QStringLiteral("ApplicationName")));
        QFont font = button->font();
        font.setUnderline(true);
        font.setPointSize(13);
        button->setFont(font);
        button->setText(title);
        button->setToolTip(title);
    }
    if (!path.isEmpty() && mRemoteView)
        mRemoteView->addDestinationsToPopupButton();
    if (!path.isEmpty() && mSearchView && mSearchView->isLocalSearch()) {
        QLabel *label = mSearchView->mBackupPathLabel();
        label->setText(tr("[Location: %1]").arg(path));
        // Setting the text does not resize a label by itself, so a longer path could be cut off
        // without this.
        label->adjustSize();
    }
    if (local)
        local->updateLocalBackupUsedSapce();
}

// Returns the mount point of the volume under the mount root that holds the executable, or the
// startup volume when no such volume does.
QString OVMainController::getInstallationVolume()
{
    // The installation is the executable's place, remembered per user so
    // that a later lookup finds the same volume.
    const QString cache = keyPath(QStringLiteral("InstallationDrivePath"));
    QString installed;
    if (!cache.isEmpty() && QFileInfo::exists(cache)) {
        // If the file has several lines, the last one that is not empty counts.
        const QStringList lines = readText(cache).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        installed = lines.isEmpty() ? QString() : lines.last();
    } else {
        installed = QCoreApplication::applicationFilePath();
        if (!cache.isEmpty()) {
            // On a user's first lookup the folder may not exist yet.
            QDir().mkpath(QFileInfo(cache).absolutePath());
            platform::AtomicFile::write(cache, installed.toUtf8() + '\n');
        }
    }
    const QString root = platform::MountRoot::path();
    for (const platform::MountedVolume &volume : platform::VolumeSource::current().mountedVolumes()) {
        const QString mountPoint = volume.mountPoint;
        // Leaves only real volumes strictly below the mount root. "/" would hold every path and
        // the root is just the parent folder, so either would match too much. With the root
        // "/media", a program in "/media/Disk/app" gives "/media/Disk", while one in "/opt/app"
        // matches nothing and falls through to the startup volume.
        if (volume.isPseudo || mountPoint == QLatin1String("/") || !platform::StartupVolume::isAtOrBelow(mountPoint, root)
            || mountPoint == root)
            continue;
        if (platform::StartupVolume::isAtOrBelow(installed, mountPoint))
            return mountPoint;
    }
    return platform::StartupVolume::path();
}

bool OVMainController::isMonitorRunning() const
{
    return MonitorLogsRequest::isMonitorRunning();
}

bool OVMainController::startMonitor()
{
    if (neighbours.startMonitor)
        return neighbours.startMonitor();
    const QString monitor = keyPath(QStringLiteral("MonitorExecPath"));
    QProcess process;
    process.setProgram(monitor);
    // The monitor outlives this call and possibly this program; with its output discarded it does
    // not write to the terminal this program was started from.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means only that the process was started, not that the monitor is ready. A detached
    // process is not ended when the local QProcess object goes out of scope.
    return process.startDetached();
}

void OVMainController::launchMonitor()
{
    launchMonitorApplication();
}

// Returns true when the monitor already runs or was started now, so calling it repeatedly does not
// start a second one while the first is seen as running.
bool OVMainController::launchMonitorApplication()
{
    if (isMonitorRunning())
        return true;
    // Nothing waits for the monitor to come up: it reads the jobs itself.
    if (startMonitor())
        return true;
    trace(QStringLiteral("The monitor application could not be started: %1")
              .arg(keyPath(QStringLiteral("MonitorExecPath"))));
    return false;
}

void OVMainController::upgrade()
{
    // The window takes input while the proxy check waits: a second Upgrade
    // meanwhile starts nothing.
    switch (mUpgradeGate.ask(this, mainWindow())) {
    // Both answers end the call at once, without a message and without touching a member. Only a
    // closed gate is reported to the user.
    case ProxyGate::Answer::Busy:
    case ProxyGate::Answer::Gone:
        return;
    case ProxyGate::Answer::Closed:
        trace(QStringLiteral("Proxy Failure:Failed to get token for upgrade"));
        askUser(mUpgradeGate.closedText(), {QStringLiteral("OK")});
        return;
    case ProxyGate::Answer::Open:
        break;
    }
    User *user = User::sharedUser();
    QString host = user->WebServerIP();
    // Turns a host such as "web12" into "app12". replace() changes each occurrence in the name,
    // not just the first.
    host.replace(QStringLiteral("web"), QStringLiteral("app"));
    const QUrl url(QStringLiteral("https://") + host + QStringLiteral("/orvane/desktop/getToken"));
    const QByteArray body = URLRequest::formBody({{QStringLiteral("uid"), user->UserName()},
                                                  {QStringLiteral("pwd"), user->Password()},
                                                  {QStringLiteral("op_type"), QStringLiteral("upgrade")}});
    // Only one token request is kept. The earlier one is stopped so that its late reply cannot be
    // taken for the new one, and its deletion is deferred to the event loop because it may still
    // be delivering a signal.
    if (mGetAccessTokenConnection) {
        mGetAccessTokenConnection->stopLoading();
        mGetAccessTokenConnection->deleteLater();
    }
    // The same address is passed for the first try and for the retry.
    mGetAccessTokenConnection = setupConnectionForURLAndRetryURLWithHTTPBodyWithOutPutFormat(url, url, body, QStringLiteral("0"));
}

QString OVMainController::userHomePathFile()
{
    return QDir(keyPath(QStringLiteral("ApplicationRootFolderPath"))).filePath(QStringLiteral("userhomePath.txt"));
}

// The file is written only if its trimmed text differs from the given folder. A missing file reads
// as null, so any non-empty folder is written the first time, while an empty folder with no file
// writes nothing. A failed write is traced and the caller is not told.
void OVMainController::writeUserHomePath(const QString &homeFolder)
{
    // The daemon reads it; nobody else may change it. A start by the same
    // user finds it as it would write it and leaves it.
    if (readText(userHomePathFile()) == homeFolder)
        return;
    // A failure is told by the shared folder's writer.
    QString error;
    if (!platform::AtomicFile::write(userHomePathFile(), homeFolder.toUtf8(), platform::FileAccess::Shared, &error))
        trace(QStringLiteral("The home-path file could not be written: %1").arg(error));
}

QString OVMainController::userHomeDirectory() const
{
    return readText(userHomePathFile());
}

// Starts from the user's own entry in the monitor's file, which is an empty map if there is none,
// and adds up to three parts from other files. An added part replaces an entry of the same name.
QVariantMap OVMainController::getPreferencesSettingForUser(const QString &userName) const
{
    QVariantMap settings =
        platform::PropertyList::readDictionary(keyPath(QStringLiteral("MonitorUserDefaultsFile"))).value(userName).toMap();
    const QString protection = applicationFile(ApplicationFile::CDPFilePath);
    if (QFileInfo::exists(protection)) {
        bool readable = false;
        const QVariantMap state = platform::PropertyList::readDictionary(protection, &readable);
        // A file that exists but cannot be read is reported as disabled for this user; without the
        // file no CDPState is added.
        settings.insert(QStringLiteral("CDPState"),
                        readable ? state
                                 : QVariantMap{{QStringLiteral("Enabled"), QStringLiteral("0")},
                                               {QStringLiteral("Username"), userName}});
    }
    const QVariantMap computers =
        platform::PropertyList::readDictionary(applicationFile(ApplicationFile::MultiplePCStateFilePath));
    if (computers.contains(userName))
        settings.insert(QStringLiteral("MultipleMacState"), computers.value(userName));
    bool readable = false;
    const QVariantMap daemon =
        platform::PropertyList::readDictionary(applicationFile(ApplicationFile::DeamonPreferencePath), &readable);
    // Unlike CDPState, an unreadable file gets no substitute here: the key is simply left out.
    if (readable)
        settings.insert(QStringLiteral("daemonPreference"), daemon);
    return settings;
}

void OVMainController::changeApplicationAboutMenu()
{
    if (!mMainWindow)
        return;
    // value(0) gives null for an empty menu bar, where indexing would be out of range. The first
    // entry may also be a plain action without a menu, which is why the menu is tested as well.
    QAction *first = mMainWindow->menuBar()->actions().value(0);
    QMenu *menu = first ? first->menu() : nullptr;
    if (!menu)
        return;
    const QString fullName = HCLocalizedString(QStringLiteral("ApplicationFullName"));
    menu->setTitle(fullName);
    const QStringList titles{tr("About %1"), tr("Hide %1"), tr("Quit %1")};
    const QList<QAction *> items = menu->actions();
    // Titles are given by position, not by what an action does, so the menu's first three actions
    // must stay in the order about, hide, quit. A separator is an action too and takes up a
    // position. A menu with two actions gets only the first two titles.
    for (qsizetype i = 0; i < qMin(items.size(), titles.size()); ++i)
        items[i]->setText(titles[i].arg(fullName));
}
