#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What the restore tree's context menu shows and enables, and what a folder
// size result tells the user: functions of plain inputs, so that the view
// only applies them.
namespace RestoreOutlineRules {

// --- The context menu as it opens
struct MenuInputs {
    bool drive = false;
    bool dedup = false;
    // "ShouldRecreateDB" of the archive-cleanup details.
    bool recreateDB = false;
    // The account's plan ("Unlimited" hides Rename on top-level items).
    QString planType;
    // The selected row's full path (no leading "/").
    QString selectedPath;
};
// Each item: hidden or shown; nothing: left as it was.
struct MenuState {
    std::optional<bool> shareHidden;
    std::optional<bool> renameHidden;
    std::optional<bool> folderVersionHidden;
    std::optional<bool> separatorHidden;
    std::optional<bool> reindexHidden;
    std::optional<bool> previousVersionsHidden;
    std::optional<bool> recreateDBHidden;
    // The folder-version item taken out of the menu (true) or put back
    // (false).
    std::optional<bool> folderVersionTakenOut;
    bool operator==(const MenuState &) const = default;
};
MenuState menuWillOpen(const MenuInputs &inputs);

// --- Enabling an item by its action
enum class Action {
    GetFolderSize,
    ShowVersionHistory,
    RestoreFolderVersion,
    RenameFile,
    SearchFile,
    RefreshRemoteView,
    ViewTrash,
    ShareFileFromMenu,
    ReIndexLocalDisk,
    RecreateArchiveCleanupDB,
    MachineIdChanged,
    // "Restore to...": the drop of a drag-out, with the folder chosen.
    RestoreTo,
    // "Delete" of the clicked row (delteFile).
    DelteFile,
    Other,
};
struct RowInputs {
    bool clickedRow = false;
    bool isPlaceholder = false;
    bool isFolder = false;
    int version = 0;
    bool zarn = true;
    bool drive = false;
    bool defaultKey = true;
    // A local backup, local restore or re-index is active.
    bool localOperationActive = false;
};
struct ItemState {
    bool enabled = false;
    std::optional<bool> hidden;
    bool operator==(const ItemState &) const = default;
};
ItemState validateMenuItem(Action action, const RowInputs &row);

// --- A folder size result
struct SizeOutcome {
    enum class Kind { Alert, SignOutCancelled, DeviceCheck, KeyVerificationAlert };
    Kind kind = Kind::Alert;
    QString message;
    bool operator==(const SizeOutcome &) const = default;
};
// "fileSize" (-1 to -5 are conditions) and, from storage accounts,
// "FileCount"; without a count the size is in kilobytes.
SizeOutcome folderSizeOutcome(const QVariantMap &result);

} // namespace RestoreOutlineRules
