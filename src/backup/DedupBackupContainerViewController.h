#pragma once

#include "shell/OVViewController.h"

#include <QPointer>
#include <QPushButton>

#include "backup/BackupViewController.h"
#include "localbackup/LocalBackupViewController.h"
#include "settings/SchedulerController.h"

// Switches between the online, local and network-drive backup panes.
class DedupBackupContainerViewController : public OVViewController {
    Q_OBJECT
public:
    explicit DedupBackupContainerViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("DedupBackupContainerView"), parent) {}

    // Sign-in and account set-up.
    virtual void setMainUI() {}
    virtual void loadBackupType() {}
    virtual void isOnlineTab(bool online) { Q_UNUSED(online); }
    QPushButton *archiveCleanupButton() { return &mArchiveCleanupButton; }

    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    void setBackupViewController(BackupViewController *controller) { mBackupViewController = controller; }
    void setLocalBackupViewController(LocalBackupViewController *controller) { mLocalBackupViewController = controller; }
    void setSchedulerController(SchedulerController *controller) { mSchedulerController = controller; }

    virtual void setControlsStatus(bool enabled) { mControlsEnabled = enabled; }
    bool controlsStatus() const { return mControlsEnabled; }
    virtual void resetBackupViewFrame() {}
    // The image name of the online-backup radio button; "radio_btn_slctd" when chosen.
    virtual QString onlineBackupRadioButtonImageName() const { return {}; }

private:
    QPointer<QObject> mDelegate;
    QPointer<BackupViewController> mBackupViewController;
    QPointer<LocalBackupViewController> mLocalBackupViewController;
    QPointer<SchedulerController> mSchedulerController;
    QPushButton mArchiveCleanupButton;
    bool mControlsEnabled = true;
};
