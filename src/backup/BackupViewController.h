#pragma once

#include "shell/OVViewController.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include "backup/ProgressViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"

// The online backup view: starts, follows and stops online backups.
class BackupViewController : public OVViewController {
    Q_OBJECT
public:
    explicit BackupViewController(QObject *parent = nullptr);

    // Asked by the daemon's typed messages; the file-system controller's
    // tree is reached through the view.
    virtual void refreshFileSystemTree() {}
    virtual void detachFileSystemTree() {}
    virtual void initializeFileSystemTree() {}
    virtual void checkFoOnlineBackupsetLock() {}
    virtual void showEnumerationProgressWithDetails(const QVariant &, int) {}
    virtual void setIsBackupsetEnumerationInProgress(bool) {}
    virtual void setInitializingDBStatus() {}
    virtual void setIsArchiveCleanupRunning(bool value) { mIsArchiveCleanupRunning = value; }
    bool isArchiveCleanupRunning() const { return mIsArchiveCleanupRunning; }
    virtual void orderOutFirstWindow() {}
    virtual void fetchFilesAndDisplayForArchiveCleanup() {}
    virtual void didreceiveProgressMessage(const QVariantList &) {}
    virtual void closeBackupsetWindow() {}

    void setBackupsetViewController(BackupsetViewController *controller) { mBackupsetViewController = controller; }
    BackupsetViewController *backupsetViewController() const { return mBackupsetViewController; }
    void setNetworkDriveBackupSetViewController(NetworkDriveBackupSetViewController *controller) { mNetworkDriveBackupSetViewController = controller; }
    NetworkDriveBackupSetViewController *networkDriveBackupSetViewController() const { return mNetworkDriveBackupSetViewController; }
    void setProgressViewController(ProgressViewController *controller) { mProgressViewController = controller; }

    // The whole "operationProgress" object of an online backup.
    virtual void didReceiveOperationProgress(const QVariantMap &message);
    // The daemon could not be asked to run the operation: back to idle, saying why.
    virtual void didFailToSendCoreOperation(const QVariantMap &operation, const QString &message);

    virtual void setProgressValueWithJobType(const QString &jobType) { mJobType = jobType; }
    virtual void setMInteractiveOperation(bool value) { mInteractiveOperationFlag = value; }
    bool mInteractiveOperation() const { return mInteractiveOperationFlag; }
    virtual void setMOtherClient(bool value) { mOtherClientFlag = value; }
    bool mOtherClient() const { return mOtherClientFlag; }
    virtual void setIsNetworkDriveBackup(bool value) { mIsNetworkDriveBackup = value; }
    bool isNetworkDriveBackup() const { return mIsNetworkDriveBackup; }
    virtual void setIsNetworkDriveBackupRunning(bool value) { mIsNetworkDriveBackupRunning = value; }
    bool isNetworkDriveBackupRunning() const { return mIsNetworkDriveBackupRunning; }
    virtual void setMBackupRunning(bool value) { mBackupRunningFlag = value; }
    bool mBackupRunning() const { return mBackupRunningFlag; }

    virtual void resetView();
    virtual void updateTimerDetails(const QVariant &details) { mTimerDetails = details; }
    QVariant timerDetails() const { return mTimerDetails; }
    virtual void setControlsStatus(bool enabled) { mControlsEnabled = enabled; }
    bool controlsStatus() const { return mControlsEnabled; }
    virtual void displayGuide(bool show) { mGuideShown = show; }

    QLabel *totalBackupSize() { return &mTotalBackupSize; }
    QLabel *fileNameDisplayForEnum() { return &mFileNameDisplayForEnum; }
    // Online (tag 0) or local (tag 1) backup.
    QButtonGroup *backupStateButton() { return &mBackupStateButton; }

private:
    QPointer<BackupsetViewController> mBackupsetViewController;
    QPointer<NetworkDriveBackupSetViewController> mNetworkDriveBackupSetViewController;
    QPointer<ProgressViewController> mProgressViewController;
    QString mJobType;
    QVariant mTimerDetails;
    QLabel mTotalBackupSize;
    QLabel mFileNameDisplayForEnum;
    QButtonGroup mBackupStateButton;
    bool mInteractiveOperationFlag = true;
    bool mOtherClientFlag = false;
    bool mIsNetworkDriveBackup = false;
    bool mIsNetworkDriveBackupRunning = false;
    bool mBackupRunningFlag = false;
    bool mControlsEnabled = true;
    bool mGuideShown = false;
    bool mIsArchiveCleanupRunning = false;
};
