// The list of Time Machine backup folders the user put into the set, kept
// for the settings pane, and the check-box action that keeps it current.

#include "backupset/FileSystemController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/StartupVolume.h"
#include "session/AccountFiles.h"

#include <QFileInfo>

namespace {

const QString kTimeMachineFolder = QStringLiteral("Backups.backupdb");

} // namespace

QString FileSystemController::timeMachineListPath() const
{
    return AccountFiles::timeMachineListPath(mUserNameText);
}

std::optional<QStringList> FileSystemController::readTimeMachineList() const
{
    return files().readTimeMachineList(mUserNameText);
}

// A missing file and an unreadable one both come back as no list, so the existence check tells
// them apart. With no file this is false and a first list may be written; with a file that gave no
// list it is true and the file must not be overwritten.
bool FileSystemController::timeMachineListUnreadable(const std::optional<QStringList> &list) const
{
    return !list && QFileInfo::exists(timeMachineListPath());
}

void FileSystemController::writeTimeMachineList(const QStringList &list) const
{
    files().writeTimeMachineList(mUserNameText, list);
}

void FileSystemController::postTimeMachineChange()
{
    platform::DistributedNotificationCenter::post(HCLocalizedString(QStringLiteral("MonitorTimeMachineFileBackup")));
}

// Reads the check state as it is before the click takes effect. State 1 therefore means the tick
// is about to go, and the folder leaves the list; any other state adds it.
void FileSystemController::handleTimeMachineNode(const TreeViewNodePtr &node)
{
    if (!node || node->relativePath() != kTimeMachineFolder)
        return;
    // The list holds disk paths, not tree paths, so adding and removing must both use the
    // converted path to match.
    const QString realPath = platform::StartupVolume::diskPath(node->fullPath());
    std::optional<QStringList> list = readTimeMachineList();
    if (timeMachineListUnreadable(list)) {
        // Left as it is: it may hold the folders of other sets.
    } else if (node->checkState() != 1) {
        // Without a file the list starts empty, and the first ticked folder creates it.
        QStringList entries = list.value_or(QStringList());
        // One entry per folder.
        if (!entries.contains(realPath))
            entries << realPath;
        writeTimeMachineList(entries);
    } else if (list) {
        list->removeAll(realPath);
        writeTimeMachineList(*list);
    }
    // Posted even when the list was left alone.
    postTimeMachineChange();
}

void FileSystemController::toggleCheckBoxState(const TreeViewNodePtr &node)
{
    // Must come before the base class call: after the toggle the state would read the other way
    // round, and a newly ticked folder would be removed.
    handleTimeMachineNode(node);
    BackupSetFileController::toggleCheckBoxState(node);
}

void FileSystemController::handleTimeMachinePath(const QString &path)
{
    // Takes the text after the last slash: "/a/Backups.backupdb" passes, while
    // "/a/Backups.backupdb/" gives an empty name and is ignored.
    if (path.section(QLatin1Char('/'), -1) != kTimeMachineFolder)
        return;
    // The path is compared as given, so it has to be a disk path like the stored entries.
    if (std::optional<QStringList> list = readTimeMachineList()) {
        list->removeAll(path);
        writeTimeMachineList(*list);
    }
    postTimeMachineChange();
}

void FileSystemController::handleTimeMachine()
{
    const std::optional<QStringList> list = readTimeMachineList();
    // A list that is missing, unreadable or already empty is neither rewritten nor announced.
    if (!list || list->isEmpty())
        return;
    writeTimeMachineList({});
    postTimeMachineChange();
}
