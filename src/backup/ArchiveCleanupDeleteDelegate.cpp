#include "backup/ArchiveCleanupDeleteDelegate.h"

#include "backup/BackupViewController.h"
#include "session/Session.h"
#include "session/SessionState.h"

void ArchiveCleanupDeleteDelegate::deleteDidStart(ZarnDeleteController *)
{
    if (mView)
        mView->deleteDidStart();
}

void ArchiveCleanupDeleteDelegate::deleteDidReceiveData(const QString &itemPath)
{
    if (mView)
        mView->deleteDidReceiveData(itemPath);
}

void ArchiveCleanupDeleteDelegate::deleteDidReceiveErrors(const QString &itemPath)
{
    if (mView)
        mView->deleteDidReceiveErrors(itemPath);
}

void ArchiveCleanupDeleteDelegate::deleteDidFinishSuccessfully(ZarnDeleteController *)
{
    if (mView)
        mView->deleteDidFinishSuccessfully();
}

void ArchiveCleanupDeleteDelegate::deleteDidFailWithError(const QString &message, ZarnDeleteController *)
{
    if (mView)
        mView->deleteDidFailWithError(message);
}

void ArchiveCleanupDeleteDelegate::deleteDidCancel(ZarnDeleteController *)
{
    if (mView)
        mView->deleteDidCancel();
}

void ArchiveCleanupDeleteDelegate::deleteDidCancel(RSyncDeleteController *)
{
    if (mView)
        mView->deleteDidCancel();
}

bool ArchiveCleanupDeleteDelegate::isW2Account() const
{
    return mView && mView->session() && mView->session()->state().isW2Account();
}

void ArchiveCleanupDeleteDelegate::deleteDidStart(RSyncDeleteController *)
{
    if (mView)
        mView->deleteDidStart();
}

void ArchiveCleanupDeleteDelegate::deleteDidReceiveData(const QVariantList &items)
{
    if (mView)
        mView->deleteDidReceiveDataRows(items);
}

void ArchiveCleanupDeleteDelegate::deleteDidFinishSuccessfully(RSyncDeleteController *)
{
    if (mView)
        mView->deleteDidFinishSuccessfully();
}

void ArchiveCleanupDeleteDelegate::deleteDidFailWithError(const QString &error, RSyncDeleteController *)
{
    if (mView)
        mView->deleteDidFailWithError(error);
}

QString ArchiveCleanupDeleteDelegate::mRestoreDeviceId() const
{
    return mView ? mView->mRestoreDeviceId() : QString();
}

void ArchiveCleanupDeleteDelegate::deleteFilesFromCleanupTablesForFilePath(const QString &batchFilePath)
{
    if (mView)
        mView->deleteFilesFromCleanupTablesForFilePath(batchFilePath);
}

void ArchiveCleanupDeleteDelegate::deleteFilesForRenamedmpc(const QString &itemPath)
{
    if (mView)
        mView->deleteFilesForRenamedmpc(itemPath);
}
