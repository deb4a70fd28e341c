/*
 * Checks the trash rules as plain functions, without a window, a signed-in account or a process.
 * TrashRows turns a listed record into a table row, words the page counter and messages, and
 * builds the restore set. mergeTrashListing takes one folder's rows with the restore set and saved
 * paths, and returns nodes with check states plus the saved paths found and those gone. Most merge
 * cases sit in one table, flattened to string lists, so a failure prints whole paths and states.
 */
#include "restore/SearchRows.h"
#include "restore/TrashListingMerge.h"
#include "restore/TrashRows.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Date and version are the same for every row, so cases differ only by name, type and size. Size
// is text, as in the records given to the row conversion.
QVariantMap listed(const QString &name, const char *type = "F", const char *size = "10")
{
    return {{"FileName", name},
            {"FileSize", size},
            {"FileType", type},
            {"FileModificationDate", "2024/01/15 10:00:00"},
            {"VersionInfo", "2"}};
}

// The part of a merge result the case table compares. String lists let gtest print a readable
// difference, and their order counts: a node moved to another row fails the case.
struct Outcome {
    QStringList states; // "path=state" per node, in row order
    QStringList checked;
    QStringList vanished;
};

// Joins each node's path and state into one string, so a folder with something checked below it
// reads "Docs/sub=-1". Dates, sizes and versions are left out here and checked by the last test.
Outcome merged(const TrashListingInput &input)
{
    const TrashListingResult result = mergeTrashListing(input);
    Outcome out;
    for (const TrashListingNode &node : result.nodes)
        out.states << QStringLiteral("%1=%2").arg(node.path).arg(node.state);
    out.checked = result.checkedPaths;
    out.vanished = result.vanishedPaths;
    return out;
}

} // namespace

TEST(TrashRowsTable, RecordsPagesAndMessages)
{
    const QVariantMap record{{"FileName", "/Mac/Docs/a.txt"},
                             {"FileSize", "2048"},
                             {"FileModificationDate", "2024/01/15 10:00:00"},
                             {"VersionInfo", "3"},
                             {"RefId", "17"}};
    const FileSystemNode row = TrashRows::convert(record, true);
    EXPECT_EQ(row.fullPath(), "/Mac/Docs/a.txt");
    // Sizes are shown in decimal units: 2048 / 1000 = 2.048, rounded to 2.05 KB. The exact byte
    // count stays available through mSize().
    EXPECT_EQ(row.fileSize(), "2.05 KB");
    EXPECT_EQ(row.modificationDate().toString(), "01/15/2024 10:00:00");
    EXPECT_EQ(row.fileVersion(), "3");
    EXPECT_EQ(row.mSize(), 2048);
    EXPECT_TRUE(row.isAFile());
    // The same record with a trailing slash in its name. Only the flag differs between the two
    // conversions below, so it decides whether this row is a file or a folder.
    QVariantMap folder = record;
    folder.insert("FileName", "/Mac/Docs/");
    EXPECT_TRUE(TrashRows::convert(folder, true).isAFile()) << "storage-service trash rows are files";
    EXPECT_FALSE(TrashRows::convert(folder, false).isAFile());

    struct Page {
        qsizetype shown;
        int skipped;
        bool full;
    };
    // Shown and skipped rows must add up to exactly 1000: 995 + 5 is full, while 999 + 0 and 995 +
    // 10 = 1005 are not.
    for (const Page &p : {Page{1000, 0, true}, Page{995, 5, true}, Page{999, 0, false}, Page{995, 10, false}})
        EXPECT_EQ(TrashRows::isFullPage(p.shown, p.skipped), p.full) << p.shown << "+" << p.skipped;
    // The page index counts from zero and each earlier page takes 1000 numbers, so index 2 with
    // 250 rows runs from 2 * 1000 + 1 to 2 * 1000 + 250.
    EXPECT_EQ(TrashRows::pageCountText(2, 250), "2001 - 2250 items");
    EXPECT_EQ(TrashRows::pageCountText(0, 1), "1 - 1 item");

    // One file and one folder, with only the folder checked, so the file must appear in neither
    // part of the selection.
    QList<FileSystemNode> rows{TrashRows::convert(record, true), TrashRows::convert(folder, false)};
    rows[1].setCheckBoxState(1);
    const TrashRows::Selection chosen = TrashRows::restoreSelection(rows);
    // The set maps a path to whether it is a file, hence false for the folder. The size list
    // carries the raw byte count as text, not the "2.05 KB" form.
    EXPECT_EQ(chosen.set, (QVariantMap{{"/Mac/Docs/", false}}));
    EXPECT_EQ(chosen.sizes,
              (QVariantList{QVariantMap{{"FileName", "/Mac/Docs/"}, {"FileType", "Folder"}, {"fileSize", "2048"}}}));

    TrashRows::MessagePlace place;
    // The place comes back through the pointer, and the same variable is reused, so each call has
    // to write it.
    EXPECT_EQ(TrashRows::messageText("Error: unauthorized user", &place), "Unexpected error");
    EXPECT_EQ(place, TrashRows::MessagePlace::OperationLine);
    EXPECT_EQ(TrashRows::messageText("No items selected to put back", &place), "No items selected to put back");
    EXPECT_EQ(place, TrashRows::MessagePlace::NoItemLabel);
}

TEST(TrashListingMergeTable, StatesAndSavedPathsByWholeComponents)
{
    struct Case {
        const char *name;
        TrashListingInput input;
        Outcome expected;
    };
    TrashListingInput checkedFolder;
    checkedFolder.key = "Docs";
    // The restore set stays empty here, so the state 1 of both rows can come only from the checked
    // parent. Such rows are not reported as checked paths.
    checkedFolder.parentChecked = true;
    checkedFolder.rows = {listed("a.txt"), listed("sub", "D", "0")};

    TrashListingInput mixedBelow;
    mixedBelow.key = "Docs";
    mixedBelow.rows = {listed("sub", "D", "0"), listed("b.txt")};
    // One path equals a row and gives it state 1, the other lies two levels below "sub" and gives
    // that folder -1. The deep path is not reported as vanished, because the row "sub" still
    // stands above it.
    mixedBelow.restoreSet = {"Docs/sub/deep/x.txt", "Docs/b.txt"};
    mixedBelow.savedPaths = {"Docs/b.txt", "Docs/sub/deep/x.txt"};

    TrashListingInput siblingPrefix; // "a/b" is not a folder above "a/bc/x"
    siblingPrefix.key = "a";
    siblingPrefix.rows = {listed("b", "D", "0"), listed("bc", "D", "0")};
    siblingPrefix.restoreSet = {"a/bc/x"};
    siblingPrefix.savedPaths = {"a/bc/x"};

    TrashListingInput listingKeepsSiblingCheck; // listing "a/b" leaves "a/bc/x" alone
    listingKeepsSiblingCheck.key = "a/b";
    listingKeepsSiblingCheck.rows = {listed("c.txt")};
    listingKeepsSiblingCheck.restoreSet = {"a/bc/x", "a/b/gone.txt"};
    listingKeepsSiblingCheck.savedPaths = {"a/b/gone.txt", "a/bc/x"};

    TrashListingInput vanishedSibling; // a row "a/b" does not keep a vanished "a/bc"
    vanishedSibling.key = "a";
    vanishedSibling.rows = {listed("b", "D", "0")};
    vanishedSibling.restoreSet = {"a/bc"};
    vanishedSibling.savedPaths = {"a/bc"};

    TrashListingInput rootListing; // every saved path is judged at the root
    // The key is left empty, so paths carry no folder in front and the leading slash is dropped:
    // "/Docs" becomes "Docs" and matches the set. "/.hidden" yields no node, as showHidden is not
    // turned on.
    rootListing.rows = {listed("/Docs", "D", "0"), listed("/.hidden")};
    rootListing.restoreSet = {"Docs", "Old/x"};
    rootListing.savedPaths = {"Docs", "Old/x"};

    TrashListingInput fullNames; // rows named by their whole path
    fullNames.key = "Docs";
    // A name that already starts with the key must not get it twice, so "Docs/a.txt" stays as it
    // is while "b.txt" becomes "Docs/b.txt".
    fullNames.rows = {listed("Docs/a.txt"), listed("b.txt")};
    fullNames.restoreSet = {"Docs/a.txt"};
    fullNames.savedPaths = {"Docs/a.txt"};

    TrashListingInput timeMachine;
    timeMachine.key = "Mac/Backups.backupdb";
    timeMachine.rows = {listed(".__x.idxlist"), listed("x.idxlist"), listed("2024-01-01", "D", "0")};
    // Hidden names are shown so that ".__x.idxlist" can be dropped only by the attribute list
    // rule. The copy below, under another key, then keeps the same three rows.
    timeMachine.showHidden = true;
    TrashListingInput attributeListElsewhere = timeMachine;
    attributeListElsewhere.key = "Mac/Other";

    // Each expected outcome is written as states, checked paths, vanished paths, in the field
    // order of Outcome.
    const QList<Case> cases = {
        {"checked folder", checkedFolder, {{"Docs/a.txt=1", "Docs/sub=1"}, {}, {}}},
        {"mixed below a set path, equal path leaves the saved set", mixedBelow,
         {{"Docs/sub=-1", "Docs/b.txt=1"}, {"Docs/b.txt"}, {}}},
        {"a/b against a/bc", siblingPrefix, {{"a/b=0", "a/bc=-1"}, {}, {}}},
        {"listing a/b keeps a check under a/bc", listingKeepsSiblingCheck, {{"a/b/c.txt=0"}, {}, {"a/b/gone.txt"}}},
        {"a vanished a/bc is not kept by a/b", vanishedSibling, {{"a/b=0"}, {}, {"a/bc"}}},
        {"root listing", rootListing, {{"Docs=1"}, {"Docs"}, {"Old/x"}}},
        {"whole-path names", fullNames, {{"Docs/a.txt=1", "Docs/b.txt=0"}, {"Docs/a.txt"}, {}}},
        {"attribute lists only under Backups.backupdb", timeMachine, {{"Mac/Backups.backupdb/2024-01-01=0"}, {}, {}}},
        {"attribute lists elsewhere are files", attributeListElsewhere,
         {{"Mac/Other/.__x.idxlist=0", "Mac/Other/x.idxlist=0", "Mac/Other/2024-01-01=0"}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = merged(c.input);
        EXPECT_EQ(out.states, c.expected.states);
        EXPECT_EQ(out.checked, c.expected.checked);
        EXPECT_EQ(out.vanished, c.expected.vanished);
    }
}

TEST(TrashListingMergeTable, NodesDatesAndRefreshKeys)
{
    TrashListingInput input;
    input.key = "Docs";
    // The folder is given with a trailing slash and a size of its own. Its node path must lose the
    // slash, and its size must read "-" instead of 4096 bytes.
    input.rows = {listed("a.txt", "F", "1536"), listed("sub/", "D", "4096")};
    const TrashListingResult result = mergeTrashListing(input);
    // Stops the test on a wrong count, since at() below must not be called with an index outside
    // the list.
    ASSERT_EQ(result.nodes.size(), 2);
    EXPECT_EQ(result.nodes.at(0).name, "a.txt");
    EXPECT_FALSE(result.nodes.at(0).isDir);
    EXPECT_EQ(result.nodes.at(0).fileSize, "1.54 KB");
    EXPECT_EQ(result.nodes.at(0).bytes, 1536);
    EXPECT_EQ(result.nodes.at(0).version, "2");
    EXPECT_EQ(result.nodes.at(0).date, "01/15/2024 10:00:00");
    EXPECT_EQ(result.nodes.at(1).path, "Docs/sub");
    EXPECT_EQ(result.nodes.at(1).fileSize, "-");

    EXPECT_EQ(trashListingDateText("Mon Jan 15 10:00:00 2024", false), "01/15/2024 10:00:00");
    // The same text that parses above gives an empty string once the flag is set, and text that is
    // no date gives an empty string too.
    EXPECT_EQ(trashListingDateText("Mon Jan 15 10:00:00 2024", true), "");
    EXPECT_EQ(trashListingDateText("soon", false), "");

    // "*" and "?" are ordinary characters of a name.
    const QStringList keys{"a*", "a*/x", "ab/x", "a*b/y", "a?/z", "a*/deep/y"};
    // Keys come back in their given order and without "a*" itself. "ab/x" would match if the star
    // were a wildcard, and "a*b/y" if a bare prefix were enough without the slash.
    EXPECT_EQ(trashKeysBelow(keys, "a*"), (QStringList{"a*/x", "a*/deep/y"}));
    EXPECT_EQ(trashKeysBelow(keys, "a?"), QStringList{"a?/z"});
}
