// Settings channels: the daemon is told which group of the account's
// settings changed, every group 10 s after each sign-in, and the account's
// settings defaults are merged into the user defaults.

#include "shell/OVMainController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "backupset/ExcludeViewController.h"
#include "settings/AdvanceViewController.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVTabViewController.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace {

const int kChannelDelayMs = 10000;

const QStringList kChannels{QStringLiteral("OnlineBackupSet"), QStringLiteral("LocalBackupSet"),
                            QStringLiteral("Settings"), QStringLiteral("Scheduler"),
                            QStringLiteral("archivecleanup")};

// The keys the last pushed settings file set, so that the next one can take
// back those it no longer holds.
const QString kPushedSettingsKeys = QStringLiteral("PushedSettingsKeys");

} // namespace

QString OVMainController::settingsDefaultsPath()
{
    return SessionValues::keyPath(QStringLiteral("DriveDefaultsSettingsPath"), User::sharedUser()->UserName());
}

void OVMainController::afterDelay(int milliseconds, std::function<void()> step)
{
    QTimer::singleShot(qMax(0, qRound(milliseconds * mDelayScale)), this, std::move(step));
}

void OVMainController::updateDetailsServer(const QString &channel)
{
    QVariantMap data{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                     {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                     {QStringLiteral("ChannelType"), channel}};
    if (channel == QLatin1String("Scheduler"))
        data.insert(QStringLiteral("BackupType"), QStringLiteral("online"));
    sendDataTag({{QStringLiteral("type"), QStringLiteral("RemoteManage")}, {QStringLiteral("data"), data}}, 0);
}

void OVMainController::sendval()
{
    for (const QString &channel : kChannels)
        updateDetailsServer(channel);
}

void OVMainController::reloadPreferences()
{
    const bool zarn = User::sharedUser()->isZarnUser();
    if (zarn)
        applyBackupSetLocks();
    if (mScheduler)
        mScheduler->resetUI();
    if (mSettingsView) {
        emit stepTaken(QStringLiteral("settings.resetUI"));
        mSettingsView->resetUI();
    }
    if (mExcludeView)
        mExcludeView->lockExcludeDetails();
    reloadRemoteDetailsClient();
    if (mSettingsView) {
        emit stepTaken(QStringLiteral("settings.showGeneralView"));
        mSettingsView->showGeneralView();
        emit stepTaken(QStringLiteral("settings.loadPrefrences"));
        mSettingsView->loadPrefrences();
    }
    if (mExcludeView) {
        mExcludeView->loadExcludeSet();
        mExcludeView->saveExcludePreference();
    }
    if (mSettingsView) {
        emit stepTaken(QStringLiteral("settings.mpcNamefromFile"));
        mSettingsView->mpcNamefromFile();
        if (zarn) {
            emit stepTaken(QStringLiteral("settings.lockDetails"));
            mSettingsView->lockDetails();
        }
    }
    if (mAdvanceView)
        mAdvanceView->loadPrefrences();
    if (mNetworkView)
        mNetworkView->loadPrefrences();
    if (mSettingsView) {
        emit stepTaken(QStringLiteral("settings.saveSettings"));
        mSettingsView->saveSettings();
    }
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->enableBackupUnderwayButton();
    afterDelay(kChannelDelayMs, [this] { sendval(); });
}

void OVMainController::reloadRemoteDetailsClient()
{
    const QString path = settingsDefaultsPath();
    if (!QFileInfo::exists(path))
        return;
    bool ok = false;
    const QVariantMap defaults = platform::PropertyList::readDictionary(path, &ok);
    if (!ok) {
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("The account's settings defaults could not be read"), true);
        return;
    }
    // The pushed file replaces what the last push set, so a setting the
    // console dropped is no longer in force; the application's own keys (the
    // interface language, the window frame) stay.
    QSettings settings;
    const QStringList lastPushed = settings.value(kPushedSettingsKeys).toStringList();
    for (const QString &key : lastPushed) {
        if (!defaults.contains(key))
            settings.remove(key);
    }
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.setValue(kPushedSettingsKeys, QStringList(defaults.keys()));
    settings.sync();
}

void OVMainController::profileSwitchHandle()
{
    sendDataTag({{QStringLiteral("type"), QStringLiteral("PingMessage")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()}}}},
                kLoginTag);
    mState.profileNameBeforeLockingScreen = HCUtility::currentConsoleUserName();
}

void OVMainController::moveBackupSetPlistFilesToPath(const QString &path)
{
    // The user's folder and the shared one are this installation's two
    // places for the application's files: the twin is found by whole
    // components below them, whatever the home's path holds.
    const QString own = QDir::cleanPath(SessionValues::keyPath(QStringLiteral("ApplicationUserFolderPath")));
    const QString shared = QDir::cleanPath(SessionValues::keyPath(QStringLiteral("ApplicationRootFolderPath")));
    if (own.isEmpty() || shared.isEmpty() || own == shared || !TextFormat::isPlainPathBelow(path, own))
        return;
    const QString source = shared + path.mid(own.size());
    struct stat info {};
    if (::lstat(QFile::encodeName(source).constData(), &info) != 0
        || ::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return;
    // Taken only as a file nobody else could have changed; left otherwise.
    QString error;
    if (!platform::AtomicFile::move(source, path, platform::FileAccess::Shared, &error))
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Could not move %1 to %2: %3").arg(source, path, error), true);
}
