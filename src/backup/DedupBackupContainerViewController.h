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
    virtual void isOnlineTab(bool online) { mOnlineTab = online; }
    QPushButton *archiveCleanupButton() { return &mArchiveCleanupButton; }

    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    void setBackupViewController(BackupViewController *controller) { mBackupViewController = controller; }
    void setLocalBackupViewController(LocalBackupViewController *controller) { mLocalBackupViewController = controller; }
    void setSchedulerController(SchedulerController *controller) { mSchedulerController = controller; }

    virtual void setControlsStatus(bool enabled) { mControlsEnabled = enabled; }
    bool controlsStatus() const { return mControlsEnabled; }
    virtual void resetBackupViewFrame() {}
    // NO: the view is set up again the next time it is shown.
    virtual void setIsViewLoaded(bool) {}
    // The image name of the online-backup radio button; "radio_btn_slctd" when chosen.
    virtual QString onlineBackupRadioButtonImageName() const { return {}; }

    // Asked by the tab list when it switches tabs.
    bool onlineTabShown() const { return mOnlineTab; }
    // Which of the two radio buttons shows the selected image.
    virtual bool isOnlineRadioSelected() const { return mOnlineTab; }
    virtual bool isLocalRadioSelected() const { return !mOnlineTab; }
    virtual void setMBackupTimerDisplayButtonHidden(bool hidden) { mBackupTimerButtonHidden = hidden; }
    bool mBackupTimerDisplayButtonHidden() const { return mBackupTimerButtonHidden; }
    // Asked when the backup box brings a running backup forward.
    virtual void updateRadioButtonSelection(int) {}
    virtual void setArchiveCleanupButtonHidden(bool) {}
    virtual void refreshView() {}
    // Expands the network-drive backup set into the mapped box.
    virtual void showNetworkDriveBackupSet() {}
    virtual void reAdjustViews() {}
private:
    QPointer<QObject> mDelegate;
    QPointer<BackupViewController> mBackupViewController;
    QPointer<LocalBackupViewController> mLocalBackupViewController;
    QPointer<SchedulerController> mSchedulerController;
    QPushButton mArchiveCleanupButton;
    bool mControlsEnabled = true;
    bool mOnlineTab = true;
    bool mBackupTimerButtonHidden = true;
};
