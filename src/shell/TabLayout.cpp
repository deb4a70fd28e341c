/*
 * Maps an account type to one of two tab layouts and derives row and item numbers from it. Rows
 * come first, then search, trash and local backup, counted on from the settings row, so a change
 * to rows must be matched in settingsRow, syncRow and controllerCount.
 */
#include "shell/TabLayout.h"

namespace TabLayout {

Kind kindFor(bool isStorageAccount, bool isPrivateCloud)
{
    return isStorageAccount && !isPrivateCloud ? Kind::CloudDrive : Kind::FourRow;
}

QList<Row> rows(Kind kind)
{
    QList<Row> list{{QStringLiteral("Backup"), QStringLiteral("tab_backup"), 0},
                    {QStringLiteral("Restore"), QStringLiteral("tab_restore"), 1},
                    {QStringLiteral("Scheduler"), QStringLiteral("tab_scheduler"), 2}};
    if (kind == Kind::CloudDrive)
        list.append({QStringLiteral("Cloud Drive"), QStringLiteral("tab_sync"), 3});
    // The size before appending is the new row's index: 3 with four rows, 4 with Cloud Drive, as
    // in settingsRow.
    list.append({QStringLiteral("Settings"), QStringLiteral("tab_settings"), int(list.size())});
    return list;
}

int controllerCount(Kind kind) { return kind == Kind::CloudDrive ? 8 : 7; }
int settingsRow(Kind kind) { return kind == Kind::CloudDrive ? 4 : 3; }
int syncRow(Kind kind) { return kind == Kind::CloudDrive ? 3 : -1; }
int searchItem(Kind kind) { return settingsRow(kind) + 1; }
int trashItem(Kind kind) { return settingsRow(kind) + 2; }
int localBackupItem(Kind kind) { return settingsRow(kind) + 3; }

Shown show(Kind kind, int item)
{
    // For Cloud Drive this is item 4 + 3 = 7.
    if (kind == Kind::CloudDrive && item == localBackupItem(kind))
        return {0, true};
    return {item, false};
}

RestorePlaceholder restorePlaceholder(bool localRestore, int last, bool searching, bool localBackupColumn,
                                      bool firstLoginRefresh, bool deduplicated)
{
    // The first matching test wins, so a local restore with last at 1 stays on the local disk even
    // during a search.
    if (localRestore && last == 1)
        return {Placeholder::LocalDisk, false};
    if (searching && last != 0)
        return {Placeholder::Account, false};
    if (localRestore && last == 0 && searching && !localBackupColumn)
        return {Placeholder::Account, false};
    if (localRestore)
        return {Placeholder::LocalDisk, false};
    if (last == 0 && searching)
        return {localBackupColumn ? Placeholder::LocalDisk : Placeholder::Account, false};
    // Reached only without a search and without a local restore.
    return {Placeholder::Account, firstLoginRefresh && deduplicated};
}

} // namespace TabLayout
