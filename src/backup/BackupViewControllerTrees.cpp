// The backup view's two set trees and the split view around its set table:
// made once when the main controller sets the view up, then reached by the
// daemon's notices, the sign-in and the sign-out.

#include "backup/BackupViewController.h"

#include "backup/BackupViewTreeOwner.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "session/AccountFiles.h"
#include "ui/OVSplitView.h"

#include <QEventLoop>
#include <QPointer>

void BackupViewController::loadTreeControllers()
{
    if (mFileSysController)
        return;
    mTreeOwner = std::make_unique<BackupViewTreeOwner>(this);
    mFileSysController = std::make_unique<FileSystemController>();
    mNetworkSysController = std::make_unique<NetworkSystemController>();
    attachTrees();
    mFileSysController->awakeFromNib();
    mNetworkSysController->awakeFromNib();
}

void BackupViewController::attachTrees()
{
    for (BackupSetFileController *tree : {static_cast<BackupSetFileController *>(mFileSysController.get()),
                                          static_cast<BackupSetFileController *>(mNetworkSysController.get())}) {
        if (tree) {
            tree->setOwner(mTreeOwner.get());
            tree->setSession(session());
        }
    }
}

FileSystemController *BackupViewController::fileSystemController() const
{
    return mFileSysController.get();
}

NetworkSystemController *BackupViewController::networkSystemController() const
{
    return mNetworkSysController.get();
}

void BackupViewController::refreshFileSystemTree()
{
    // The set files were rewritten outside the tree: it starts again from them.
    if (FileSystemController *tree = fileSystemController()) {
        tree->refreshLocalView();
        tree->loadDataFromDisk();
        tree->reloadData();
    }
}

void BackupViewController::detachFileSystemTree()
{
    // Loads still running end without touching the tree that goes.
    if (FileSystemController *tree = fileSystemController())
        tree->setmCancelOperation(true);
}

void BackupViewController::initializeFileSystemTree()
{
    if (FileSystemController *tree = fileSystemController())
        tree->initializeTreeView();
}

bool BackupViewController::addDefaultBackupset()
{
    // Only one selection at a time: the local loop below would let a
    // second Backup Now start another.
    static bool selecting = false;
    FileSystemController *tree = fileSystemController();
    if (!tree || selecting)
        return false;
    selecting = true;
    // The walk lists folders on load threads; the window stays live while
    // the selection waits for them.
    QPointer<BackupViewController> self(this);
    QEventLoop loop;
    bool done = false;
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    tree->addDefaultBackupset([&done, &loop] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    selecting = false;
    if (!self || !done)
        return false;
    return !AccountFiles::of(session()).readSet(tree->pathForDataFile()).value_or(QStringList()).isEmpty();
}

OVSplitView *BackupViewController::splitView() const
{
    return mSplitView;
}

OVSplitView *BackupViewController::ensureSplitView()
{
    ensureView();
    if (!mSplitView) {
        mSplitView = new OVSplitView(Qt::Vertical);
        mSplitView->setObjectName(QStringLiteral("mSplitView"));
        mSplitView->setChildrenCollapsible(false);
        embed(mSplitView, &mDummyView);
    }
    return mSplitView;
}

void BackupViewController::setSplitViewShouldDrag(bool shouldDrag)
{
    ensureSplitView()->setShouldDrag(shouldDrag);
}

bool BackupViewController::setTablesShowFDAControls() const
{
    return (mBackupsetViewController && mBackupsetViewController->showFDAControls())
           || (mNetworkDriveBackupSetViewController && mNetworkDriveBackupSetViewController->showFDAControls());
}
