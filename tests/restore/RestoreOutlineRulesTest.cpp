// The restore tree's context menu and folder-size results as tables.

#include "foundation/system/HCUtilityFiles.h"
#include "restore/RestoreOutlineRules.h"

#include <gtest/gtest.h>

using namespace RestoreOutlineRules;

namespace {

// Turns the three states of an optional flag into a word, so a failed comparison prints "hidden",
// "shown" or "unchanged". An empty optional means the rules made no decision, which must not be
// mistaken for false, an explicit "shown".
std::string text(const std::optional<bool> &value)
{
    return value ? (*value ? "hidden" : "shown") : "unchanged";
}

} // namespace

// Source x account kind x plan "Unlimited" x top-level row.
TEST(RestoreOutlineMenu, MenuWillOpenBySourceAccountPlanAndRow)
{
    // The expected values are hidden flags, so true means the item is hidden and false means it is
    // shown.
    struct Case {
        const char *name;
        MenuInputs in;
        std::optional<bool> rename;
        std::optional<bool> share;
        std::optional<bool> reindex;
        std::optional<bool> recreateDB;
        std::optional<bool> versionTakenOut;
    };
    // The second "top level" row differs from the first only in its plan. With "Unlimited" rename
    // is hidden, with "Basic" it is shown, so the plan alone decides there.
    const QList<Case> cases = {
        {"drive, standard", {true, false, true, "Unlimited", "Docs"}, true, true, false, true, std::nullopt},
        {"drive, deduplicated", {true, true, false, "", "Docs"}, std::nullopt, true, false, true, std::nullopt},
        {"online, unlimited, top level", {false, false, false, "Unlimited", "Docs"}, true, false, true, true, false},
        {"online, unlimited, deeper", {false, false, true, "Unlimited", "Docs/a.txt"}, false, false, true, false, false},
        {"online, other plan, top level", {false, false, false, "Basic", "Docs"}, false, false, true, true, false},
        {"online, deduplicated", {false, true, false, "Unlimited", "Docs"}, std::nullopt, false, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MenuState state = menuWillOpen(c.in);
        EXPECT_EQ(text(state.renameHidden), text(c.rename));
        EXPECT_EQ(text(state.shareHidden), text(c.share));
        EXPECT_EQ(text(state.reindexHidden), text(c.reindex));
        EXPECT_EQ(text(state.recreateDBHidden), text(c.recreateDB));
        // Compared as an optional, without text(), since this is no hidden flag. std::nullopt
        // equals only std::nullopt, so the drive rows fail if the rules answer false where they
        // should leave the value unset.
        EXPECT_EQ(state.folderVersionTakenOut, c.versionTakenOut);
        // Needs no column in the table: the expected value is the drive input itself.
        EXPECT_EQ(state.previousVersionsHidden, c.in.drive);
    }
}

// Action x row kind x account x local-disk flag.
TEST(RestoreOutlineMenu, ValidateMenuItemByActionRowAndAccount)
{
    // The base row that the others are copied from, so a changed answer can be traced to the
    // fields a copy sets. The values are positional and follow the declaration order in RowInputs;
    // reordering its fields would change these rows.
    RowInputs folder{true, false, true, 1, true, false, true, false};
    RowInputs file = folder;
    file.isFolder = false;
    RowInputs fileWithVersions = file;
    fileWithVersions.version = 2;
    // Keeps version 2, so its hidden version history comes from the account flag and not from
    // having too few versions.
    RowInputs legacyFile = fileWithVersions;
    legacyFile.zarn = false;
    RowInputs driveFolder = folder;
    driveFolder.drive = true;
    // Relies on the default member values of RowInputs to stand for "no row".
    RowInputs noRow;
    RowInputs busy = folder;
    busy.localOperationActive = true;
    RowInputs privateKey = file;
    privateKey.defaultKey = false;
    RowInputs placeholder = folder;
    placeholder.isPlaceholder = true;
    // The first two states leave visibility undecided, the next two set it together with enabling.
    // Only the version history and folder version actions expect a visibility.
    const ItemState on{true, std::nullopt};
    const ItemState off{false, std::nullopt};
    const ItemState shown{true, false};
    const ItemState hidden{false, true};
    struct Case {
        const char *name;
        Action action;
        RowInputs row;
        ItemState state;
    };
    const QList<Case> cases = {
        {"size of a folder", Action::GetFolderSize, folder, on},
        {"size of a file", Action::GetFolderSize, file, off},
        {"size without a row", Action::GetFolderSize, noRow, off},
        {"versions of a file with two", Action::ShowVersionHistory, fileWithVersions, shown},
        {"versions of a file with one", Action::ShowVersionHistory, file, hidden},
        {"versions on a legacy account", Action::ShowVersionHistory, legacyFile, hidden},
        {"versions of a folder", Action::ShowVersionHistory, folder, hidden},
        {"folder version online", Action::RestoreFolderVersion, folder, shown},
        {"folder version on a drive", Action::RestoreFolderVersion, driveFolder, hidden},
        {"folder version of a file", Action::RestoreFolderVersion, file, hidden},
        {"rename, storage", Action::RenameFile, file, on},
        {"rename, legacy", Action::RenameFile, legacyFile, off},
        {"trash of a folder", Action::ViewTrash, folder, on},
        {"share, default key", Action::ShareFileFromMenu, file, on},
        {"share, private key", Action::ShareFileFromMenu, privateKey, off},
        {"re-index idle", Action::ReIndexLocalDisk, noRow, on},
        {"re-index while a local operation runs", Action::ReIndexLocalDisk, busy, off},
        {"recreate database", Action::RecreateArchiveCleanupDB, file, on},
        {"device item with a row", Action::MachineIdChanged, folder, off},
        {"device item without a row", Action::MachineIdChanged, noRow, on},
        {"restore to, a row", Action::RestoreTo, driveFolder, on},
        {"restore to, the placeholder", Action::RestoreTo, placeholder, off},
        {"any other action", Action::Other, folder, off},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ItemState state = validateMenuItem(c.action, c.row);
        EXPECT_EQ(state.enabled, c.state.enabled);
        EXPECT_EQ(text(state.hidden), text(c.state.hidden));
    }
}

// A negative fileSize is a status code, not a size. Otherwise the presence of FileCount tells the
// unit: with it the size is in bytes, without it in kilobytes of 1000, so 1234 becomes 1234000
// before formatting.
TEST(RestoreOutlineMenu, FolderSizeResults)
{
    using Kind = SizeOutcome::Kind;
    struct Case {
        const char *name;
        QVariantMap result;
        SizeOutcome outcome;
    };
    // Messages are compared exactly, including the trailing space of the first one. The kinds
    // other than Alert carry an empty message.
    const QList<Case> cases = {
        {"size unknown", {{"fileSize", -1}},
         {Kind::Alert, "Unable to retrieve the file size at this moment. Try again later. "}},
        {"maintenance", {{"fileSize", -2}}, {Kind::Alert, "Your account is under maintenance. Try later."}},
        {"cancelled account", {{"fileSize", -3}}, {Kind::SignOutCancelled, ""}},
        {"unknown device", {{"fileSize", -4}}, {Kind::DeviceCheck, ""}},
        {"key verification", {{"fileSize", -5}}, {Kind::KeyVerificationAlert, ""}},
        {"bytes and files", {{"fileSize", 1234567}, {"FileCount", 42}},
         {Kind::Alert, "Folder Size: " + HCUtility::formatedFileSizeAsString(QVariant(qint64(1234567))) + "\nFile Count: 42"}},
        {"legacy kilobytes", {{"fileSize", 1234}},
         {Kind::Alert, "Folder Size: " + HCUtility::formatedFileSizeAsString(QVariant(qint64(1234000)))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SizeOutcome outcome = folderSizeOutcome(c.result);
        // Cast to int so that a mismatch prints the two kinds as plain numbers.
        EXPECT_EQ(int(outcome.kind), int(c.outcome.kind));
        EXPECT_EQ(outcome.message, c.outcome.message);
    }
}
