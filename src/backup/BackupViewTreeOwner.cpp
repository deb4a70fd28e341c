/*
 * Forwards the calls of the set trees to the backup view through a QPointer, which turns null once
 * the view is destroyed, so a later command does nothing and a later question is answered with
 * false.
 */
#include "backup/BackupViewTreeOwner.h"

#include "backup/BackupViewController.h"

// The view is not owned: destroying this object leaves it alone.
BackupViewTreeOwner::BackupViewTreeOwner(BackupViewController *view)
    : mView(view)
{
}

void BackupViewTreeOwner::BackupSetSavedAtPath(const QString &path)
{
    if (mView)
        mView->BackupSetSavedAtPath(path);
}

void BackupViewTreeOwner::resetFDAControls()
{
    if (mView)
        mView->resetFDAControls();
}

void BackupViewTreeOwner::setEnumNow(bool enumerate)
{
    if (mView)
        mView->setEnumNow(enumerate);
}

bool BackupViewTreeOwner::isCDPOfDedup() const
{
    return mView && mView->isCDPOfDedup();
}

bool BackupViewTreeOwner::mBackupRunning() const
{
    return mView && mView->mBackupRunning();
}

bool BackupViewTreeOwner::isBackupsetEnumerationInProgress() const
{
    return mView && mView->isBackupsetEnumerationInProgress();
}

void BackupViewTreeOwner::startEnumerationForFiles(const QStringList &files)
{
    // The view queues a call from a worker onto the main thread itself.
    if (mView)
        mView->startEnumerationForFiles(QVariant(files));
}

void BackupViewTreeOwner::seprateNetworkDriveData()
{
    if (mView)
        mView->requestSeprateNetworkDriveData();
}
