/*
 * Stands between the controllers that delete, rename and fetch a share token and the restore view
 * that shows their results. Each callback goes straight on to the view and does nothing when the
 * view is gone. The object decides nothing itself: the logs, sets and flags it holds are not
 * touched by these methods.
 */
#include "restore/RemoteFileCommands.h"

#include "restore/RemoteViewController.h"
#include "session/Session.h"
#include "session/SessionState.h"

// The view is also the parent, so it destroys this object. The guarded pointer turns null before a
// QObject deletes its children, so a callback during that teardown is dropped.
RemoteFileCommands::RemoteFileCommands(RemoteViewController *view)
    : QObject(view)
    , mView(view)
{
}

// --- Deleting: both controllers end in the view's members.

void RemoteFileCommands::deleteStarted()
{
    if (mView)
        mView->deleteDidStart();
}

void RemoteFileCommands::deleteDidReceiveData(const QString &itemPath)
{
    if (mView)
        mView->deleteDidReceiveData(itemPath);
}

void RemoteFileCommands::deleteDidReceiveErrors(const QString &itemPath)
{
    if (mView)
        mView->deleteDidReceiveErrors(itemPath);
}

void RemoteFileCommands::deleteFinished()
{
    if (mView)
        mView->deleteDidFinishSuccessfully();
}

void RemoteFileCommands::deleteFailed(const QString &error)
{
    if (mView)
        mView->deleteDidFailWithError(error);
}

void RemoteFileCommands::deleteCancelled()
{
    if (mView)
        mView->deleteDidCancel();
}

bool RemoteFileCommands::isW2Account() const
{
    // Without a view or a session the answer is false, the same as for an account of another kind.
    return mView && mView->session() && mView->session()->state().isW2Account();
}

void RemoteFileCommands::deleteDidReceiveData(const QVariantList &items)
{
    if (mView)
        mView->deleteDidReceiveData(items);
}

QString RemoteFileCommands::mRestoreDeviceId() const
{
    return mView ? mView->mRestoreDeviceId() : QString();
}

void RemoteFileCommands::shouldAddFolderToDelete(const QString &folderPath)
{
    if (mView)
        mView->shouldAddFolderToDelete(folderPath);
}

// --- Renaming

void RemoteFileCommands::renameDidStart(OVRenameController *)
{
    // The controller isn't passed on here, so the view can't tell from this call which rename has
    // started.
    if (mView)
        mView->renameDidStart();
}

void RemoteFileCommands::renameDidReceiveDataNewPath(const QString &oldPath, const QString &newPath)
{
    if (mView)
        mView->renameDidReceiveDataNewPath(oldPath, newPath);
}

void RemoteFileCommands::renameDidReceiveErrorsForOldPathToNewPathForObj(const QString &error, const QString &oldPath,
                                                                         const QString &newPath, OVRenameController *)
{
    if (mView)
        mView->renameDidReceiveErrorsForOldPathToNewPath(error, oldPath, newPath);
}

void RemoteFileCommands::renameDidFailWithError(const QString &error, OVRenameController *)
{
    if (mView)
        mView->renameDidFailWithError(error);
}

void RemoteFileCommands::renameDidFailWithError(const QString &error, OVRenameController *, const QString &firstLine)
{
    if (mView)
        mView->renameDidFailWithError(error, firstLine);
}

void RemoteFileCommands::renameDidFinishSuccessfully(OVRenameController *)
{
    if (mView)
        mView->renameDidFinishSuccessfully();
}

void RemoteFileCommands::renameDiDFinish(OVRenameController *controller)
{
    // The controller goes along this time: it is the key under which renameOriginals keeps the
    // paths of that rename.
    if (mView)
        mView->renameDiDFinish(controller);
}

// --- Sharing

void RemoteFileCommands::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    if (mView)
        mView->shareTokenReceived(data, connection);
}

void RemoteFileCommands::connectionFailedWithErrorConnection(const ConnectionError &, ScriptURLConnection *connection)
{
    // The error's details stop here; the view learns just which connection failed.
    if (mView)
        mView->shareTokenFailed(connection);
}
