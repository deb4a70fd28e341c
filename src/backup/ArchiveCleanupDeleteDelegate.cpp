/*
 * Passes the callbacks of a running delete on to the backup view and answers questions about the
 * account from it. The view is held by a QPointer, which turns null when the view is destroyed, so
 * each method tests it first: a late callback then does nothing, and a question gets false or an
 * empty string.
 */
#include "backup/ArchiveCleanupDeleteDelegate.h"

#include "backup/BackupViewController.h"
#include "session/Session.h"
#include "session/SessionState.h"

void ArchiveCleanupDeleteDelegate::deleteStarted()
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

void ArchiveCleanupDeleteDelegate::deleteFinished()
{
    if (mView)
        mView->deleteDidFinishSuccessfully();
}

void ArchiveCleanupDeleteDelegate::deleteFailed(const QString &error)
{
    if (mView)
        mView->deleteDidFailWithError(error);
}

void ArchiveCleanupDeleteDelegate::deleteCancelled()
{
    if (mView)
        mView->deleteDidCancel();
}

bool ArchiveCleanupDeleteDelegate::isW2Account() const
{
    // Without a view or a session the account counts as not W2.
    return mView && mView->session() && mView->session()->state().isW2Account();
}

void ArchiveCleanupDeleteDelegate::deleteDidReceiveData(const QVariantList &items)
{
    // The overload taking rows goes to a handler of another name than the one taking a single
    // path.
    if (mView)
        mView->deleteDidReceiveDataRows(items);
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
