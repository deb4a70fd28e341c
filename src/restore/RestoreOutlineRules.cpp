/*
 * Decides, from plain input structs, which items of the restore tree's context menu are hidden or
 * enabled, and what a folder size reply turns into. menuWillOpen settles the menu as a whole,
 * validateMenuItem one item for one row, and folderSizeOutcome a finished size request. They do
 * not call each other or keep state between calls, so their order does not matter here.
 */
#include "restore/RestoreOutlineRules.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"

namespace RestoreOutlineRules {

MenuState menuWillOpen(const MenuInputs &in)
{
    MenuState state;
    if (in.drive) {
        state.shareHidden = true;
        // With dedup on, renameHidden stays unset, so the item keeps the state it already had.
        if (!in.dedup)
            state.renameHidden = true;
        state.folderVersionHidden = true;
        state.separatorHidden = true;
        state.reindexHidden = false;
        state.previousVersionsHidden = true;
        state.recreateDBHidden = true;
        return state;
    }
    state.recreateDBHidden = !in.recreateDB;
    state.separatorHidden = false;
    state.shareHidden = false;
    if (!in.dedup) {
        // "Photos" has no slash and is top level, "Photos/2020" is not; an empty path counts as
        // top level too.
        const bool topLevel = !in.selectedPath.contains(QLatin1Char('/'));
        state.renameHidden = in.planType == QLatin1String("Unlimited") && topLevel;
        state.folderVersionTakenOut = false;
    } else {
        state.folderVersionTakenOut = true;
    }
    state.reindexHidden = true;
    state.previousVersionsHidden = false;
    return state;
}

ItemState validateMenuItem(Action action, const RowInputs &row)
{
    // enabledIf leaves the hidden flag unset, while shownIf ties the two together: shownIf(false)
    // gives disabled and hidden.
    const auto enabledIf = [](bool yes) { return ItemState{yes, std::nullopt}; };
    const auto shownIf = [](bool yes) { return ItemState{yes, !yes}; };
    // ReIndexLocalDisk and MachineIdChanged are decided before the test for a clicked row, which
    // would otherwise disable both of them when no row is clicked.
    if (action == Action::ReIndexLocalDisk)
        return enabledIf(!row.localOperationActive);
    if (action == Action::MachineIdChanged)
        return enabledIf(!row.clickedRow);
    if (!row.clickedRow)
        return enabledIf(false);
    switch (action) {
    case Action::GetFolderSize:
    case Action::SearchFile:
    case Action::RefreshRemoteView:
        return enabledIf(row.isFolder);
    case Action::ShowVersionHistory:
        // A file at version 1 has no earlier version to list, so the item appears from version 2
        // on.
        return shownIf(!row.isFolder && row.version >= 2 && row.zarn);
    case Action::RestoreFolderVersion:
        return shownIf(row.isFolder && !row.drive);
    case Action::RenameFile:
        return enabledIf(row.zarn);
    case Action::ViewTrash:
        return enabledIf(row.isFolder && row.zarn);
    case Action::ShareFileFromMenu:
        return enabledIf(row.defaultKey);
    case Action::RecreateArchiveCleanupDB:
        return enabledIf(true);
    case Action::RestoreTo:
    case Action::DelteFile:
        return enabledIf(!row.isPlaceholder);
    default:
        return enabledIf(false);
    }
}

SizeOutcome folderSizeOutcome(const QVariantMap &result)
{
    const qint64 size = result.value(QStringLiteral("fileSize")).toLongLong();
    // The negative codes are sorted out first, so they are never scaled or formatted as a size. A
    // missing "fileSize" reads as 0 and goes on as an empty folder.
    switch (size) {
    case -2:
        return {SizeOutcome::Kind::Alert,
                HCLocalizedString(QStringLiteral("Your account is under maintenance. Try later."))};
    case -3:
        return {SizeOutcome::Kind::SignOutCancelled, QString()};
    case -4:
        return {SizeOutcome::Kind::DeviceCheck, QString()};
    case -5:
        return {SizeOutcome::Kind::KeyVerificationAlert, QString()};
    case -1:
        return {SizeOutcome::Kind::Alert,
                HCLocalizedString(QStringLiteral("Unable to retrieve the file size at this moment. Try again later. "))};
    default:
        break;
    }
    if (result.contains(QStringLiteral("FileCount"))) {
        const QString count = TextExtensions::numberFormat(result.value(QStringLiteral("FileCount")).toString());
        return {SizeOutcome::Kind::Alert,
                TextFormat::fill(HCLocalizedString(QStringLiteral("Folder Size: %@\nFile Count: %@")),
                                 {HCUtility::formatedFileSizeAsString(QVariant(size)), count})};
    }
    // The legacy result is in kilobytes.
    return {SizeOutcome::Kind::Alert,
            TextFormat::fill(HCLocalizedString(QStringLiteral("Folder Size: %@")),
                             {HCUtility::formatedFileSizeAsString(QVariant(size * 1000))})};
}

} // namespace RestoreOutlineRules
