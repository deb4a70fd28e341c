// The restore set of the restore view: the mode's pair of files, rewritten
// whole from the checked items, and the panel that shows them.

#include "restore/RemoteViewController.h"

#include "foundation/config/User.h"
#include "session/AccountFiles.h"
#include "session/Session.h"

#include <algorithm>

// The checked items of the tree become a pair of files that the daemon restores from, one pair for
// each mode. Saving and emptying both work out the mode from the current flags at the moment they
// are called, so a caller that changes mode must place the call on the correct side of the change.
// Both then bring the panel in step with the files. Saving returns false for an empty choice as
// well as for a failed write, and Restore Now refuses to start on either.
RestoreSetFiles::Mode RemoteViewController::restoreMode() const
{
    if (mIsLocalDiskRestoreFlag)
        return RestoreSetFiles::Mode::Drive;
    if (mIsSnapShotForDedup)
        return RestoreSetFiles::Mode::Snapshot;
    return RestoreSetFiles::Mode::Online;
}

// The paths come from the stored list during a folder version restore, and from the tree's checked
// items otherwise. A QSet has no dependable order, so the paths are sorted to give the same choice
// the same file order each time.
QStringList RemoteViewController::restoreSetPaths() const
{
    if (mIsFolderVersionRestore)
        return mRestoreFilesListValue;
    if (!mController)
        return {};
    const QSet<QString> checked = mController->getBackupSet();
    QStringList paths(checked.cbegin(), checked.cend());
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool RemoteViewController::saveDataToDisk()
{
    const RestoreSetFiles::Mode mode = restoreMode();
    AccountFiles &files = AccountFiles::of(session());
    const QStringList paths = restoreSetPaths();
    const RestoreSetFiles::Pair pair = RestoreSetFiles::pairFor(mode, files);
    // Read before the file is rewritten, because build takes the earlier entries as an input.
    const QVariantList previous = files.readArray(pair.sizeFile).value_or(QVariantList());
    if (paths.isEmpty()) {
        saveEmptyDataToDisk();
        return false;
    }
    TreeViewController *tree = mController.get();
    // A path that the tree does not hold gives nullopt, leaving build to deal with it. The lambda
    // borrows the tree pointer and must not outlive this call.
    const RestoreSetFiles::Lookup lookup = [tree](const QString &path) -> std::optional<RestoreSetFiles::Known> {
        const TreeViewNodePtr node = tree ? tree->mMapTable().value(path) : nullptr;
        if (!node)
            return std::nullopt;
        return RestoreSetFiles::Known{node->isAFile(), node->mSize(), node->fileVersion()};
    };
    RestoreSetFiles::Options options;
    // File versions are written for snapshots alone.
    options.withVersions = mode == RestoreSetFiles::Mode::Snapshot;
    options.replaceSignInName = !User::sharedUser()->isZarnUser();
    options.signInName = User::sharedUser()->LoggedUserName();
    options.storageUserName = User::sharedUser()->UserName();
    const RestoreSetFiles::Content content = RestoreSetFiles::build(paths, lookup, previous, options);
    // The result is kept until the end, so the panel is brought up to date even when the write
    // failed.
    const bool written = RestoreSetFiles::write(files, mode, content, getLocalRestoreSourceVolume());
    if (!mShouldRestoreSetViewHidden)
        showRestoresetView();
    if (mRestoresetViewController) {
        mRestoresetViewController->setRestoreViewController(this);
        mRestoresetViewController->setMIsLocalRemoteView(mode == RestoreSetFiles::Mode::Drive);
        mRestoresetViewController->updateRestoreSet();
    }
    return written;
}

// Empties the pair of the mode in force now. Entering a snapshot therefore sets the mode flag
// before this call, and Back clears it afterwards.
void RemoteViewController::saveEmptyDataToDisk()
{
    const RestoreSetFiles::Mode mode = restoreMode();
    RestoreSetFiles::clear(AccountFiles::of(session()), mode, getLocalRestoreSourceVolume());
    removeRestoresetView();
    if (mRestoresetViewController) {
        mRestoresetViewController->setRestoreViewController(this);
        mRestoresetViewController->setMIsLocalRemoteView(mode == RestoreSetFiles::Mode::Drive);
        mRestoresetViewController->updateRestoreSet();
    }
}

void RemoteViewController::toggleCheckBoxState(const TreeViewNodePtr &node)
{
    if (mProgressState.isRestoreRunning)
        toggleProgressView(true);
    if (!mController || !node)
        return;
    // The toggle waits for the event loop, so the caller's own handling ends first. The view may
    // be gone by then, hence the guarded pointer and the second test of the controller.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<RemoteViewController>(this), node] {
            if (self && self->mController)
                self->mController->toggleCheckboxStateforNode(node);
        },
        Qt::QueuedConnection);
}
