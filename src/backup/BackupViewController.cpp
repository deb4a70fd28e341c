#include "backup/BackupViewController.h"

BackupViewController::BackupViewController(QObject *parent)
    : OVViewController(QStringLiteral("DedupBackupView"), parent)
{
}

void BackupViewController::didReceiveOperationProgress(const QVariantMap &)
{
}

void BackupViewController::didFailToSendCoreOperation(const QVariantMap &, const QString &message)
{
    resetView();
    setStatusMessage(message);
}

void BackupViewController::resetView()
{
    mBackupRunningFlag = false;
    mOtherClientFlag = false;
    mIsNetworkDriveBackupRunning = false;
}
