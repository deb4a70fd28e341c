// Web-management pushes: settings changed on the service's console or by
// another client, applied to the views and the account's files.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/ExcludeViewController.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityMachine.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "restore/RemoteViewController.h"
#include "session/RemoteManagePush.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "session/SessionValues.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// A per-user text the daemon leaves for a push; empty when missing.
QString perUserText(const char *key)
{
    QFile file(SessionValues::keyPath(QLatin1String(key), User::sharedUser()->UserName()));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The set that another client left in the temporary local set replaces the
// local set in one rename; without it the local set stays as it is.
bool replaceLocalSetFromTemporary()
{
    const QString temporary = applicationFile(ApplicationFile::TempLocalBackupsetPath);
    QFile source(temporary);
    if (!source.open(QIODevice::ReadOnly)) {
        trace(QStringLiteral("No temporary local backup set to take over"));
        return false;
    }
    const QByteArray content = source.readAll();
    source.close();
    QString error;
    // A failed write returns before the temporary file is removed, so the pushed set is still
    // there for a later attempt.
    if (!platform::AtomicFile::write(applicationFile(ApplicationFile::LocalBackupsetPath), content,
                                     platform::FileAccess::Shared, &error)) {
        trace(QStringLiteral("Could not replace the local backup set: %1").arg(error));
        return false;
    }
    // Removed only once its content is in place. If it stayed, the next push for the local set
    // would take the same old content over again.
    QFile::remove(temporary);
    return true;
}

} // namespace

void OVMainController::applyBackupSetLocks()
{
    emit stepTaken(QStringLiteral("checkFoBackupsetLock"));
    // The controller's own check runs first, then those of the views that exist. Each step signal
    // goes out just before the call it names, so a listener sees the calls in their order.
    checkFoBackupsetLock();
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.checkFoOnlineBackupsetLock"));
        mBackupView->checkFoOnlineBackupsetLock();
    }
    if (mLocalBackupView) {
        emit stepTaken(QStringLiteral("local.checkFoLocalBackupsetLock"));
        mLocalBackupView->checkFoLocalBackupsetLock();
    }
}

// Refreshes the tree, runs beforeSetTable, then reads the set from its file into the table. A
// caller that has to correct the file after the tree's refresh does so in the callback, which is
// the last moment before the table reads it.
void OVMainController::reloadOnlineSetViews(const std::function<void()> &beforeSetTable)
{
    if (mBackupView) {
        emit stepTaken(QStringLiteral("backup.refreshFileSystemTree"));
        mBackupView->refreshFileSystemTree();
    }
    // The callback runs whether or not either view exists, since it may have work to do on the
    // file itself.
    if (beforeSetTable)
        beforeSetTable();
    if (mBackupsetView) {
        mBackupsetView->readBackupSetFromFile();
        mBackupsetView->reloadData();
    }
}

// Works in the same order as the online reload, but here one view owns both the tree and the
// table.
void OVMainController::reloadLocalSetViews(const std::function<void()> &beforeSetTable)
{
    if (mLocalBackupView) {
        emit stepTaken(QStringLiteral("local.refreshFileSystemTree"));
        mLocalBackupView->refreshFileSystemTree();
    }
    if (beforeSetTable)
        beforeSetTable();
    // Tested again after the callback and not once at the top, so that the callback still runs
    // when there is no local view.
    if (!mLocalBackupView)
        return;
    mLocalBackupView->readBackupSetFromFile();
    mLocalBackupView->reloadData();
}

void OVMainController::updateClientUI(const QVariantMap &data)
{
    const RemoteManagePush push = RemoteManagePush::read(data);
    const QString &propChannel = push.propChannelType;
    // Propagated pushes are finished inside this block: the two set channels reload their views,
    // and any other channel only has the locks applied before the return.
    if (push.propagated) {
        if (propChannel == QLatin1String("OnlineBackupSet")) {
            if (HCUtility::isDedupServer()) {
                // On a dedup server the set file is neither saved beforehand nor written back. The
                // network tree and the backup container are brought up to date instead, each only
                // if it exists.
                reloadOnlineSetViews();
                if (mBackupView && mBackupView->networkSystemController())
                    mBackupView->networkSystemController()->refreshLocalView();
                if (mBackupContainer)
                    mBackupContainer->setMainUI();
            } else {
                // The tree's refresh may rewrite the set; the pushed one stays,
                // and the set's table shows it once it is back.
                const std::optional<QStringList> set = files().readSet(applicationFile(ApplicationFile::BackupsetPath));
                // Capturing the set by reference works because reloadOnlineSetViews calls the
                // function before it returns and does not keep it.
                reloadOnlineSetViews([this, &set] { writeSetBack(ApplicationFile::BackupsetPath, set); });
            }
        } else if (propChannel == QLatin1String("LocalBackupSet")) {
            const std::optional<QStringList> set =
                files().readSet(applicationFile(ApplicationFile::LocalBackupsetPath));
            replaceLocalSetFromTemporary();
            reloadLocalSetViews([this, &set] { writeSetBack(ApplicationFile::LocalBackupsetPath, set); });
        }
        applyBackupSetLocks();
        return;
    }
    // Channel names are compared exactly, and a push that matches none of the branches below
    // changes nothing.
    const QString &channel = push.channelType;
    if (channel == QLatin1String("OnlineBackupSet")) {
        // Unlike the propagated case, no copy of the set is taken here, so the table shows
        // whatever the file holds after the tree's refresh.
        reloadOnlineSetViews();
        applyBackupSetLocks();
    } else if (channel == QLatin1String("LocalBackupSet")) {
        // The result is not needed: with nothing to take over, the views simply reload the local
        // set that is already there.
        replaceLocalSetFromTemporary();
        reloadLocalSetViews();
        applyBackupSetLocks();
    } else if (channel == QLatin1String("Settings")) {
        settingsPushed(push.settingType);
    } else if (channel == QLatin1String("Scheduler")) {
        if (mScheduler) {
            mScheduler->setSchedulerUIOnSelectionChange();
            mScheduler->lockSchedulerDetails();
        }
    } else if (channel == QLatin1String("LogChannel")) {
        // Only the last part of the path is shown, so "/Volumes/Disk" gives "Disk". A path ending
        // in a slash gives an empty name, as a missing file does.
        const QString destination = perUserText("RemoteDestDrivePath");
        if (mLocalBackupView)
            mLocalBackupView->setLocalBackupUI(destination.isEmpty() ? QString() : QFileInfo(destination).fileName());
        if (mRemoteView)
            mRemoteView->addDestinationsToPopupButton();
    } else if (channel == QLatin1String("RestoreChannel")) {
        if (mRemoteView) {
            // Read only when there is a restore view to receive it. A missing file gives an empty
            // path, which is passed on like any other.
            const QString path = perUserText("RemoteRestorePath");
            emit stepTaken(QStringLiteral("remote.setRestoreDestination:") + path);
            mRemoteView->setRestoreDestination(path);
        }
    } else if (channel == QLatin1String("RefreshRestoreTreeView")) {
        refreshRestoreTree(data);
    } else if (channel == QLatin1String("StartStop")) {
        if (mScheduler)
            mScheduler->setIsDirtyWindow(false);
        if (mSettingsView)
            mSettingsView->setIsDirtyWindow(false);
        if (mLoginView) {
            mLoginView->showLoginAsDifferentUserButton(mState.isThinClient);
            mLoginView->blockProfile();
        }
    } else if (channel == QLatin1String("UpdateLockDetails")) {
        updateLocks(data.value(QStringLiteral("tabType")).toString());
    } else if (channel == QLatin1String("archivecleanup")) {
        if (mSettingsView) {
            emit stepTaken(QStringLiteral("settings.loadPrefrences"));
            mSettingsView->loadPrefrences();
        }
    }
}

void OVMainController::settingsPushed(const QString &settingType)
{
    // Done for each settings push, before the tests for the views, so it does not depend on any of
    // them being there.
    reloadRemoteDetailsClient();
    if (mNetworkView)
        mNetworkView->loadPrefrences();
    if (mSettingsView) {
        emit stepTaken(QStringLiteral("settings.loadPrefrences"));
        mSettingsView->loadPrefrences();
        // Compared only after loadPrefrences, so the field holds what that call left in it. With
        // "Office" stored and "Home" in the field the name is updated; equal texts make no
        // request. A missing stored name counts as empty and so differs from any text in the
        // field.
        const QString folder = HCUtility::storedComputerFolderName().value_or(QString());
        // The view moves its own request off the main thread.
        if (folder != mSettingsView->mpcNameText()->text()) {
            emit stepTaken(QStringLiteral("settings.updateMPCName"));
            mSettingsView->updateMPCName();
        }
        mSettingsView->showGeneralView();
        if (mSettingsView->advanceView())
            mSettingsView->advanceView()->loadPrefrences();
    }
    if (mExcludeView) {
        mExcludeView->loadTableViews();
        mExcludeView->fetchPreferenceValuesFromFile();
        mExcludeView->loadPartialExcludePreference();
        mExcludeView->loadExcludePreference();
    }
    // This is the one place where settingType matters: every other value gets the same reload as
    // above and stops there.
    if (HCUtility::isDedupServer() && settingType == QLatin1String("newCDP") && mBackupView)
        mBackupView->updateTimerDetails(QVariant());
}

void OVMainController::refreshRestoreTree(const QVariantMap &data)
{
    if (!mRemoteView)
        return;
    // A device in the push counts only on a dedup server. Otherwise the tree is just refreshed
    // with the device that is already selected.
    if (data.contains(QStringLiteral("device_id")) && HCUtility::isDedupServer()) {
        const QString device = data.value(QStringLiteral("device_id")).toString();
        mRemoteView->setMRestoreDeviceId(device);
        mRemoteView->setMRestoreNickName(data.value(QStringLiteral("nick_name")).toString());
        const QVariantList devices = mRemoteView->onlineDeviceList();
        // Zero is also the result when the device is not in the list, so the first entry is then
        // selected. A match in the third entry gives index 2.
        int index = 0;
        for (int i = 0; i < devices.size(); ++i) {
            // The device id is the first value of each entry. Using value(0) makes an empty entry
            // read as an empty text instead of going out of range.
            if (devices.at(i).toList().value(0).toString() == device) {
                index = i;
                break;
            }
        }
        emit stepTaken(QStringLiteral("remote.setOnlineSelectedIndex:%1").arg(index));
        mRemoteView->setOnlineSelectedIndex(index);
    }
    // Comes last, so that the refresh runs with the device, nickname and index set above.
    emit stepTaken(QStringLiteral("remote.refresh:"));
    mRemoteView->refresh(QVariant());
}

void OVMainController::updateLocks(const QString &tabType)
{
    // "AllTabs" passes each test below, while a single name such as "sch" passes just one. A push
    // without a tabType arrives as an empty text and locks nothing.
    const bool all = tabType == QLatin1String("AllTabs");
    if (all || tabType == QLatin1String("bck"))
        applyBackupSetLocks();
    if ((all || tabType == QLatin1String("sch")) && mScheduler)
        mScheduler->lockSchedulerDetails();
    if ((all || tabType == QLatin1String("set")) && mSettingsView) {
        emit stepTaken(QStringLiteral("settings.lockDetails"));
        mSettingsView->lockDetails();
    }
    if ((all || tabType == QLatin1String("exc")) && mExcludeView) {
        emit stepTaken(QStringLiteral("exclude.lockExcludeDetails"));
        mExcludeView->lockExcludeDetails();
    }
    if ((all || tabType == QLatin1String("periodic_Cleanup")) && mSettingsView) {
        emit stepTaken(QStringLiteral("settings.updatePeriodicCleanupLock"));
        mSettingsView->updatePeriodicCleanupLock();
    }
}

// Puts back a set that was read before a tree refresh, then hands the same set to the tree that
// owns it. The number chooses both the file and the tree: LocalBackupsetPath means the local
// view's tree, any other number the online one's.
void OVMainController::writeSetBack(int number, const std::optional<QStringList> &set)
{
    // Nothing to put back when the pushed set could not be read.
    if (!set)
        return;
    // A failed write is only logged, and the size calculation below still gets the set held in
    // memory.
    if (!files().writeSet(applicationFile(number), *set))
        trace(QStringLiteral("Could not write the backup set back"));
    // The set's tree keeps its size list and the daemon's size flag in step.
    if (number != ApplicationFile::LocalBackupsetPath)
        saveBackupSetForSizeCalculation(*set, false);
    else if (FileSystemController *tree = mLocalBackupView ? mLocalBackupView->fileSystemController() : nullptr)
        tree->saveBackupSetForSizeCalculation(*set, false);
}

// Does nothing until the backup view and its tree both exist. A value that cannot be read as a
// list of strings reaches the tree as an empty list.
void OVMainController::saveBackupSetForSizeCalculation(const QVariant &set, bool isNetworkDrive)
{
    if (FileSystemController *tree = mBackupView ? mBackupView->fileSystemController() : nullptr)
        tree->saveBackupSetForSizeCalculation(set.toStringList(), isNetworkDrive);
}
