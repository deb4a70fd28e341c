#pragma once

#include "ui/OVViewController.h"
#include "ui/SwatchButton.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QVariantMap>

class FileSystemController;
class LocalTreeViewController;

// The local and Wi-Fi drive backup view.
class LocalBackupViewController : public OVViewController {
    Q_OBJECT
public:
    explicit LocalBackupViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("DedupLocalBackup"), parent) {}
    ~LocalBackupViewController() override
    {
        delete mVolumes.data();
        delete mDestinationPath.data();
        delete mFileTypeBox.data();
        delete mProgressPathBox.data();
    }

    // Sign-in and account set-up.
    // The local set's tree: the local backup-set window's; none until the
    // window is made.
    virtual FileSystemController *fileSystemController() const;
    // The local backup-set window, made on first use.
    LocalTreeViewController *localTreeViewController();
    // Opens the local backup-set window unless a local backup runs.
    virtual void changeBackupSet();
    virtual void initializers() {}
    virtual void monitorVolumes() {}
    virtual void changeBackupType(int type) { Q_UNUSED(type); }
    virtual void startBackupSetTimer() {}
    virtual void setTableMenu() {}

    // Asked by the daemon's typed messages.
    // The local set was replaced from outside: the window's tree reads it.
    virtual void refreshFileSystemTree();
    virtual void readBackupSetFromFile() {}
    virtual void reloadData() {}
    virtual void checkFoLocalBackupsetLock() {}
    virtual void setLocalBackupUI(const QString &) {}
    virtual void didreceiveProgressMessage(const QVariantList &) {}

    // The whole "operationProgress" object of a local backup.
    virtual void didReceiveOperationProgress(const QVariantMap &) {}
    // The daemon could not be asked to run the operation: back to idle, saying why.
    virtual void didFailToSendCoreOperation(const QVariantMap &, const QString &message)
    {
        resetView();
        setStatusMessage(message);
    }

    virtual void setProgressValueWithJobType(const QString &jobType) { mJobType = jobType; }
    virtual void setMInteractiveOperation(bool value) { mInteractiveOperationFlag = value; }
    bool mInteractiveOperation() const { return mInteractiveOperationFlag; }
    virtual void setMOtherClient(bool value) { mOtherClientFlag = value; }
    bool mOtherClient() const { return mOtherClientFlag; }
    virtual void setMBackupRunning(bool value) { mBackupRunningFlag = value; }
    bool mBackupRunning() const { return mBackupRunningFlag; }
    virtual void resetView()
    {
        mBackupRunningFlag = false;
        mOtherClientFlag = false;
    }
    virtual void setControlsStatus(bool enabled) { mControlsEnabled = enabled; }
    // Stops the running local backup.
    virtual void stopLocalBackup() {}
    // A sign-out collapses the progress box and stops the refresh timer.
    virtual void collapseProgressBox() {}
    virtual void stopTimer() {}
    bool controlsStatus() const { return mControlsEnabled; }

    // The destination drive: the volume pop-up, the chosen volume's name,
    // a remembered volume that is not mounted, and the path control.
    virtual QComboBox *volumesPopUpButton()
    {
        if (!mVolumes)
            mVolumes = new QComboBox;
        return mVolumes;
    }
    virtual void setMLocalVolume(const QString &name) { mLocalVolumeName = name; }
    QString mLocalVolume() const { return mLocalVolumeName; }
    virtual void addLastSelectedDestinationVolumeIfEjected(const QString &) {}
    virtual void selectVolumeRow() {}
    virtual QWidget *localBackupDestinationPath()
    {
        if (!mDestinationPath)
            mDestinationPath = new QLabel;
        return mDestinationPath;
    }

    // Selects a cell of localBackupStateButton by tag (1 local backup).
    virtual void selectLocalBackupStateCell(int) {}
    virtual void setIsCustomBtnTap(bool value) { mIsCustomBtnTap = value; }
    bool isCustomBtnTap() const { return mIsCustomBtnTap; }
    virtual void showBackupProgress() {}
    virtual void hideAndShowProgressBar(bool) {}
    // Hides (YES) or shows the four guide images of the view.
    virtual void hideAndShowVisualHelp(bool hidden) { Q_UNUSED(hidden); }

    // What the backup-type container hosts and reads: the file-type box
    // (its header), the progress path box and the backup-type choice.
    QWidget *localFileTypeBox()
    {
        if (!mFileTypeBox) {
            mFileTypeBox = new QWidget;
            mFileTypeBox->setObjectName(QStringLiteral("localFileTypeBox"));
        }
        return mFileTypeBox;
    }
    QWidget *LocalbackupViewPath()
    {
        if (!mProgressPathBox) {
            mProgressPathBox = new QWidget;
            mProgressPathBox->setObjectName(QStringLiteral("LocalbackupViewPath"));
            mProgressPathBox->hide();
        }
        return mProgressPathBox;
    }
    QButtonGroup *localBackupStateButton() { return &mLocalBackupStateButton; }
    // The local set's "Change..." button and the lock shown while an
    // administrator locks the local set.
    SwatchButton *localChangeBackupSetButton() { return &mLocalChangeBackupSetButton; }
    QLabel *localLockImage() { return &mLocalLockImage; }
    void setIsChangeButtonLocked(bool value) { mIsChangeButtonLocked = value; }
    bool isChangeButtonLocked() const { return mIsChangeButtonLocked; }
    // The Wi-Fi drives offered as destinations follow the network's name.
    virtual void removeWifiDeviceFromList(const QString &networkName) { Q_UNUSED(networkName); }
    virtual void addWifiDeviceToList(const QString &networkName) { Q_UNUSED(networkName); }
    virtual void removeLastSeletedVolumeFromMenu() {}
    // Opens the local-drive database the view browses (the account's, in listing mode).
    virtual void returbDB() {}
    // The path button under the destination and the used-space text.
    QPushButton *mBackupPathBtn() { return &mBackupPathButton; }
    virtual void updateLocalBackupUsedSapce() {}

signals:
    // A destination drive was chosen, came back or was mounted over Wi-Fi
    // ("UnmountedVolumnPath", "WifiVolumeMounted").
    void destinationDriveSelected(const QVariantMap &userInfo);
    // The local backup-set window asks the tab list to hide its unsaved-changes box.
    void saveChangesBoxHiddenRequested(bool hidden);

private:
    QPointer<QWidget> mFileTypeBox;
    QPointer<QWidget> mProgressPathBox;
    QButtonGroup mLocalBackupStateButton;
    QPointer<LocalTreeViewController> mLocalTreeView;
    QPointer<QComboBox> mVolumes;
    QPointer<QLabel> mDestinationPath;
    QString mLocalVolumeName;
    QString mJobType;
    bool mInteractiveOperationFlag = true;
    bool mOtherClientFlag = false;
    bool mBackupRunningFlag = false;
    bool mControlsEnabled = true;
    bool mIsCustomBtnTap = false;
    SwatchButton mLocalChangeBackupSetButton{tr("Change...")};
    QLabel mLocalLockImage;
    QPushButton mBackupPathButton;
    bool mIsChangeButtonLocked = false;
};
