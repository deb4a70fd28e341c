// Actions of the tab area that hand over to other controllers: the account
// panel, the full-disk-access window, the local backup guides and the help
// of the view in front.

#include "shell/OVTabViewController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/FullDiskAccessWindow.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "sync/SyncViewController.h"

#include <QPointer>

namespace {

// How long the local backup guides stay after a first sign-in.
constexpr int kLocalVisualHelpMs = 10000;

} // namespace

void OVTabViewController::ClickOnLoginPopup()
{
    OVMainController *main = mainController();
    LoginViewController *login = main ? main->mLoginViewController() : nullptr;
    if (!login)
        return;
    if (main->isLoginCompleted())
        login->showDisconnectWindow();
    else
        login->showViewLogDisconnectWindow();
}

void OVTabViewController::openFDAURL()
{
    if (!HCUtility::isMojaveOrLaterOS())
        return;
    OVMainController *main = mainController();
    BackupViewController *backup = main ? main->mBackupViewController() : nullptr;
    if (!backup)
        return;
    // A window the user closed comes back when asked for by name.
    if (!backup->fullDiskAccessWindow()->isVisible())
        backup->setForcefullyClosedFDAWindow(false);
    backup->presentFullDiskAccessWindow();
}

void OVTabViewController::showVisualHelpOfLocal()
{
    if (!mShouldShowLocalVisualHelpFlag)
        return;
    mShouldShowLocalVisualHelpFlag = false;
    OVMainController *main = mainController();
    LocalBackupViewController *local = main ? main->mLocalBackupViewController() : nullptr;
    if (!local)
        return;
    emit stepTaken(QStringLiteral("local.hideAndShowVisualHelp:0"));
    local->hideAndShowVisualHelp(false);
    QPointer<OVTabViewController> self(this);
    main->afterDelay(kLocalVisualHelpMs, [self] {
        if (self)
            self->hideLocalBackupVisualHelp();
    });
}

void OVTabViewController::hideLocalBackupVisualHelp()
{
    OVMainController *main = mainController();
    if (LocalBackupViewController *local = main ? main->mLocalBackupViewController() : nullptr) {
        emit stepTaken(QStringLiteral("local.hideAndShowVisualHelp:1"));
        local->hideAndShowVisualHelp(true);
    }
}

void OVTabViewController::onlineHelp(QWidget *)
{
    OVMainController *main = mainController();
    const int row = selectedRow();
    // The four-row layout has no Cloud Drive row: its -1 is no selection.
    if (!main || row < 0)
        return;
    if (row == 0) {
        if (BackupViewController *backup = main->mBackupViewController()) {
            emit stepTaken(QStringLiteral("backup.onlineHelp"));
            backup->onlineHelp();
        }
    } else if (row == 1) {
        if (RemoteViewController *remote = main->mRemoteViewController())
            remote->onlineHelp();
    } else if (row == 2) {
        if (SchedulerController *scheduler = main->schedulerController())
            scheduler->onlineHelp();
    } else if (row == TabLayout::syncRow(mKind)) {
        if (SyncViewController *sync = main->syncController()) {
            emit stepTaken(QStringLiteral("sync.onlineHelp"));
            sync->onlineHelp();
        }
    } else if (row == TabLayout::settingsRow(mKind)) {
        if (SettingsViewController *settings = main->settingsViewController())
            settings->onlineHelp();
    }
}
