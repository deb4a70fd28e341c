// The local backup set as the local backup view opens it for editing.

#include "localbackup/LocalBackupViewController.h"

#include "backupset/FileSystemController.h"
#include "backupset/LocalTreeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/AtomicFile.h"
#include "session/Session.h"

#include <QFile>

// Opens the local backup set for editing in a tree window that is built on first use and kept.
// changeBackupSet gets the window from localTreeViewController, which creates and wires it once,
// reloads its tree from disk and copies the set file aside before showing it. fileSystemController
// only looks the tree up and gives null until the window exists.
FileSystemController *LocalBackupViewController::fileSystemController() const
{
    return mLocalTreeView ? mLocalTreeView->fileSystemController() : nullptr;
}

LocalTreeViewController *LocalBackupViewController::localTreeViewController()
{
    // The signals are connected before initializers runs, so a request emitted while it runs is
    // already received.
    if (!mLocalTreeView) {
        mLocalTreeView = new LocalTreeViewController(this);
        mLocalTreeView->setLocalViewController(this);
        mLocalTreeView->setSession(session());
        connect(mLocalTreeView, &LocalTreeViewController::readBackupSetFromFileRequested, this,
                [this] { readBackupSetFromFile(); });
        connect(mLocalTreeView, &LocalTreeViewController::saveChangesBoxHiddenRequested, this,
                &LocalBackupViewController::saveChangesBoxHiddenRequested);
        mLocalTreeView->initializers();
    }
    return mLocalTreeView;
}

// Does nothing until the window has been built, since fileSystemController does not create it.
void LocalBackupViewController::refreshFileSystemTree()
{
    if (FileSystemController *tree = fileSystemController()) {
        tree->refreshLocalView();
        tree->remoteLoadDataFromDisk();
        tree->reloadData();
    }
}

void LocalBackupViewController::changeBackupSet()
{
    // The administrator's lock guards the set from every button, not only its own.
    if (mIsChangeButtonLocked)
        return;
    // The edit is refused while a backup runs, with or without a session to show the message.
    if (mBackupRunning()) {
        if (Session *session = this->session())
            session->askUserWithTitle(HCLocalizedString(QStringLiteral(
                                       "Local backup is in progress. To modify backupset, please stop current backup "
                                       "operation or wait until it is completed.")),
                                   HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                   {HCLocalizedString(QStringLiteral("OK"))});
        return;
    }
    LocalTreeViewController *window = localTreeViewController();
    // localTreeViewController sets the session only when it creates the window, so a window kept
    // from an earlier opening gets the current one here.
    window->setSession(session());
    FileSystemController *tree = window->fileSystemController();
    tree->refreshLocalView();
    tree->remoteLoadDataFromDisk();
    window->dismissSaveChanges();
    // The set as it is now, for Cancel and the close button to put back.
    const OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    QFile set(files->pathForApplicationFile(ApplicationFile::LocalBackupsetPath));
    if (set.open(QIODevice::ReadOnly))
        platform::AtomicFile::write(files->pathForApplicationFile(ApplicationFile::TempLocalBackupsetPath), set.readAll());
    window->themeChanged();
    window->window()->show();
    window->window()->raise();
}
