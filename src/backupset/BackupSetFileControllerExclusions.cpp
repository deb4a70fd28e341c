/*
 * Toggles the exclusion of a clicked tree node and applies exclusion notices to the tree. A click
 * goes to the saved store first, then to the node, the settings view and mExclusions; a failed
 * write stops before any of these change. Notices come in through the observer and update
 * mExclusions with the tree's node table. Both paths end in a queued redraw.
 */
#include "backupset/BackupSetFileController.h"

#include "backupset/ExclusionNotices.h"

void BackupSetFileController::excludefilePath(const TreeViewNodePtr &clickedNode)
{
    if (!clickedNode)
        return;
    const QString stored = ExclusionLists::storedPath(clickedNode->fullPath());
    // The node's current flag picks the direction for every step below: an excluded node gives
    // false, so writeUnexcluded, "remove" and removePath run.
    const bool exclude = !clickedNode->isExcluded();
    // The store first: the daemon and the settings view read it when told,
    // and a store that cannot be read changes nothing at all.
    QString error;
    const bool written = exclude ? ExclusionLists::writeFilePathToExcludePreferences(
                                       mUserNameText, stored, 1, ExclusionLists::isPartOfUserSpecificDefaultExclusion(stored),
                                       &error)
                                 : ExclusionLists::writeUnexcluded(mUserNameText, stored, &error);
    if (!written) {
        ExclusionNotices::reportFailure(mSession, error);
        return;
    }
    clickedNode->setIsExcluded(exclude);
    ExclusionNotices::postToSettingsView(exclude ? QStringLiteral("add") : QStringLiteral("remove"), stored);
    if (exclude)
        mExclusions.addPath(stored);
    else
        mExclusions.removePath(stored);
    mExclusions.excludeNode(clickedNode);
    // Only queued for the main thread, and dropped if a new tree generation starts first.
    reloadData();
    if (mSession)
        ExclusionNotices::postTreeExclusionChanged(tellsDaemonOfExclusionChanges());
}

void BackupSetFileController::ExlucdeFiles(const platform::Notification &notification)
{
    mExclusions.ExlucdeFiles(notification.object.toString(), notification.userInfo, mTree.mMapTable());
    reloadData();
}

platform::NotificationCenter::Observation BackupSetFileController::observeExclusionNotices()
{
    // The handler captures a bare this, so the observation must end before the controller is
    // destroyed.
    return platform::NotificationCenter::defaultCenter()->addObserver(
        ExclusionNotices::treesNoticeName(), [this](const platform::Notification &notification) { ExlucdeFiles(notification); });
}
