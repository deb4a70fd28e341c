/*
 * Checks how restoreListingRowsToNodes turns the rows of a folder listing into tree nodes, along
 * with their keys, their check states and the lists of saved paths to confirm or drop. Most tests
 * build row maps with row(), wrap them with folder(), set a few flags on the input and compare the
 * result in row order. One test feeds the same utility output through two ZarnListingController
 * objects and requires the in-place reading to match the reading as maps. The last one carries a
 * result on into a real tree, where nodes are first entered in the map by key and then set as
 * sorted children. The date test changes the TZ variable of the whole process and has to put it
 * back before it ends.
 */
#include "restore/RestoreListingRows.h"

#include "storage/operations/ZarnListingController.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <ctime>

namespace {

// Builds a listing row as a map. A null type leaves the FileType key out altogether, which differs
// from a row whose type is present but empty.
QVariantMap row(const QString &name, const QString &type = QStringLiteral("F"), const QString &size = QStringLiteral("10"),
                const QString &date = QStringLiteral("2024/01/15 10:00:00"))
{
    QVariantMap map{{QStringLiteral("FileName"), name},
                    {QStringLiteral("FileSize"), size},
                    {QStringLiteral("FileModificationDate"), date},
                    {QStringLiteral("VersionInfo"), QStringLiteral("3")}};
    if (!type.isNull())
        map.insert(QStringLiteral("FileType"), type);
    return map;
}

QStringList names(const RestoreListingResult &result)
{
    // The order of the nodes is kept, so comparing the returned list checks the order of the rows
    // as well as which ones were shown.
    QStringList out;
    for (const TreeViewNodePtr &node : result.nodes)
        out << node->relativePath();
    return out;
}

// Uses one path both as the listing's key and as the parent's full path. No parent node is set, so
// a test that needs one has to add it; an empty key stands for the root.
RestoreListingInput folder(const QString &key, const QVariantList &rows)
{
    RestoreListingInput input;
    input.key = key;
    input.parentFullPath = key;
    input.rows = rows;
    return input;
}

} // namespace

TEST(RestoreListingRows, RowsShownOrSkipped)
{
    struct Case {
        const char *name;
        QString key;
        bool showHidden;
        bool drive;
        QStringList shown;
    };
    // The four rows combine two traits, a leading dot and the .idxlist ending, so that each filter
    // shows on its own. With hidden rows on, ".y.idxlist" appears in Docs but not under
    // Backups.backupdb, where the ending alone is enough to leave a row out.
    const QVariantList rows = {row("/.hidden"), row("/a.txt"), row("/x.idxlist"), row("/.y.idxlist")};
    const QList<Case> cases = {
        {"hidden off", "Docs", false, false, {"a.txt", "x.idxlist"}},
        {"hidden on", "Docs", true, false, {".hidden", "a.txt", "x.idxlist", ".y.idxlist"}},
        {"time machine store, hidden on", "Mac/Backups.backupdb", true, false, {".hidden", "a.txt"}},
        {"time machine store on a drive", "Mac/Backups.backupdb", false, true, {"a.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestoreListingInput input = folder(c.key, rows);
        input.showHidden = c.showHidden;
        input.isDriveListing = c.drive;
        EXPECT_EQ(names(restoreListingRowsToNodes(input)), c.shown);
    }
}

TEST(RestoreListingRows, RowFields)
{
    RestoreListingInput input = folder("Docs", {row("/Docs/a.txt", "F", "2500"), row("/Docs/Sub", "D", "0"),
                                                row("/Docs/NoType", QString(), "5"),
                                                row("/Docs/bad.txt", "F", "7", "yesterday")});
    RestoreListingResult result = restoreListingRowsToNodes(input);
    // The checks below index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(result.nodes.size(), 4);
    const TreeViewNode &file = *result.nodes[0];
    EXPECT_EQ(file.relativePath(), "a.txt");
    // keys runs parallel to nodes. A key is the full path without the leading slash of the listed
    // name.
    EXPECT_EQ(result.keys[0], "Docs/a.txt");
    EXPECT_TRUE(file.isAFile());
    EXPECT_EQ(file.mSize(), 2500);
    // Sizes are shown in steps of 1000, not 1024: 2500 bytes give 2.50 KB.
    EXPECT_EQ(file.fileSize(), "2.50 KB");
    EXPECT_EQ(file.fileVersion(), "3");
    EXPECT_EQ(file.modificationDate(), QVariant("01/15/2024 10:00:00"));
    EXPECT_FALSE(result.nodes[1]->isAFile());
    EXPECT_EQ(result.nodes[1]->fileSize(), "-");
    // A row without a type is a folder.
    EXPECT_FALSE(result.nodes[2]->isAFile());
    // An unreadable date shows empty online; a drive shows its text as it is.
    EXPECT_EQ(result.nodes[3]->modificationDate(), QVariant(""));
    input.isDriveListing = true;
    EXPECT_EQ(restoreListingRowsToNodes(input).nodes[3]->modificationDate(), QVariant("yesterday"));
    EXPECT_EQ(restoreListingRowsToNodes(input).nodes[0]->modificationDate(), QVariant("2024/01/15 10:00:00"));
}

TEST(RestoreListingRows, StatesFromTheRestoreSet)
{
    struct Case {
        const char *name;
        bool parentChecked;
        QStringList restoreSet;
        QList<qint64> states; // of Docs/a.txt, Docs/Sub, Docs/Sub2
    };
    // In these states 1 is checked, 0 is unchecked and -1 is a folder with something selected
    // below it. A checked parent settles every row, even when the set names just an unrelated
    // path. In the last case "Docs/Sub" comes first and gives 1; had the later "Docs/Sub/x"
    // decided, Sub would be -1.
    const QList<Case> cases = {
        {"empty set, parent off", false, {}, {0, 0, 0}},
        {"empty set, parent on", true, {}, {1, 1, 1}},
        {"parent on with a set", true, {"Other"}, {1, 1, 1}},
        {"equal path", false, {"Docs/a.txt"}, {1, 0, 0}},
        {"path below a folder", false, {"Docs/Sub/deep/x"}, {0, -1, 0}},
        // "Docs/Sub2/x" is below Sub2, not below Sub.
        {"whole components", false, {"Docs/Sub2/x"}, {0, 0, -1}},
        {"the first deciding path wins", false, {"Docs/Sub", "Docs/Sub/x"}, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestoreListingInput input =
            folder("Docs", {row("/Docs/a.txt"), row("/Docs/Sub", "D"), row("/Docs/Sub2", "D")});
        input.parentChecked = c.parentChecked;
        input.restoreSet = c.restoreSet;
        const RestoreListingResult result = restoreListingRowsToNodes(input);
        // A failed ASSERT leaves the whole test, so the remaining cases would not run; the EXPECT
        // below lets them go on.
        ASSERT_EQ(result.nodes.size(), 3);
        QList<qint64> states;
        for (const TreeViewNodePtr &node : result.nodes)
            states << node->checkState();
        EXPECT_EQ(states, c.states);
    }
}

TEST(RestoreListingRows, SavedPathsUnderTheFolder)
{
    RestoreListingInput input = folder("Docs", {row("/Docs/a.txt"), row("/Docs/Sub", "D")});
    input.restoreSet = {"Docs/a.txt", "Docs/Gone/x", "Docs2/x", "Docs/Sub/y"};
    // "Docs/Sub/y" is kept because its folder Sub is still listed, though y itself has no row
    // here. "Docs/Sub" is listed too, so it is not dropped, but it is not reported as checked
    // either: the restore set holds just a path below it.
    input.savedPaths = {"Docs/a.txt", "Docs/Gone/x", "Docs2/x", "Docs/Sub/y", "Docs/Sub"};
    const RestoreListingResult result = restoreListingRowsToNodes(input);
    // A vanished selection under the folder goes; "Docs2/x" is not under "Docs".
    EXPECT_EQ(result.droppedPaths, QStringList{"Docs/Gone/x"});
    EXPECT_EQ(result.checkedPaths, QStringList{"Docs/a.txt"});

    // The root: every saved path is under it.
    RestoreListingInput root = folder(QString(), {row("/Docs", "D")});
    // "Docs/a.txt" survives because the row Docs covers it. "Docs2/x" has no row above it and is
    // dropped, unlike in the listing of Docs, where it lay outside the folder.
    root.savedPaths = {"Docs/a.txt", "Docs2/x"};
    EXPECT_EQ(restoreListingRowsToNodes(root).droppedPaths, QStringList{"Docs2/x"});
}

TEST(RestoreListingRows, RowsWithoutANameOfTheirOwnMakeNoNode)
{
    // Each would stand for the listed folder (or one above it) and take the
    // saved selections below it as shown.
    RestoreListingInput input = folder("Docs", {row("/Docs/a.txt"), row("/", "D"), row(""), row("//", "D"),
                                                row("/Docs/..", "D"), row("/Docs/.", "D")});
    // With hidden rows on, the leading-dot filter cannot be what removes ".." and ".", so their
    // absence comes from the check for unusable names.
    input.showHidden = true;
    input.restoreSet = {"Docs/Gone/x"};
    input.savedPaths = {"Docs/Gone/x"};
    const RestoreListingResult result = restoreListingRowsToNodes(input);
    EXPECT_EQ(names(result), QStringList{"a.txt"});
    // Unusable rows are reported with their names exactly as listed, in row order.
    EXPECT_EQ(result.unusableRows, (QStringList{"/", "", "//", "/Docs/..", "/Docs/."}));
    // If one of those rows had counted as "Docs" itself, this path would look covered and would
    // wrongly stay saved.
    EXPECT_EQ(result.droppedPaths, QStringList{"Docs/Gone/x"});
    EXPECT_TRUE(result.checkedPaths.isEmpty());
}

TEST(RestoreListingRows, DeduplicatedDriveListing)
{
    const QString device = QStringLiteral("abcdDEVICEwxyz");
    RestoreListingInput input = folder(QString(), {row("/" + device + "/", "D")});
    input.isDedup = true;
    input.isDriveListing = true;
    input.restoreDeviceId = device;
    const RestoreListingResult root = restoreListingRowsToNodes(input);
    // The row for the device's own folder becomes a flag rather than a node, so the result is
    // empty without meaning that there is nothing to list.
    EXPECT_TRUE(root.listDeviceFolder);
    EXPECT_TRUE(root.nodes.isEmpty());

    // Rows below the device's folder lose it and their wrapping characters.
    RestoreListingInput below = folder(QString(), {row("/" + device + "/Docs/", "D")});
    below.isDedup = true;
    below.isDriveListing = true;
    below.restoreDeviceId = device;
    const RestoreListingResult listed = restoreListingRowsToNodes(below);
    EXPECT_FALSE(listed.listDeviceFolder);
    EXPECT_EQ(names(listed), QStringList{"Docs"});
}

// The listed date is the server's text: shown rearranged, never read through
// the local clock (which would move or drop a time that it skips).
TEST(RestoreListingRows, DatesAreShownAsListedWhateverTheLocalClock)
{
    // qgetenv returns a null array for an unset variable and a non-null one for an empty value;
    // the end of the test relies on that difference to restore the right state.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library takes up the new TZ value here; setting the variable alone need not change its
    // zone data.
    tzset();
    const struct {
        const char *listed;
        bool drive;
        const char *shown;
    } cases[] = {
        {"2024/01/15 10:00:00", false, "01/15/2024 10:00:00"},
        // Skipped by the clocks of Berlin.
        {"2024/03/31 02:30:00", false, "03/31/2024 02:30:00"},
        {"2024/02/30 10:00:00", false, ""},
        {"2024/01/15 24:00:00", false, ""},
        {"2024-01-15 10:00:00", false, ""},
        {"2024/01/15 10:00", false, ""},
        {"2024/01/15 10:00:00", true, "2024/01/15 10:00:00"},
    };
    // Failures in this loop must not return early, hence EXPECT and not ASSERT: the zone is
    // restored after it, and later tests in the process would otherwise run on Berlin time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listed);
        EXPECT_EQ(restoreListingDateText(QString::fromLatin1(c.listed), c.drive), QString::fromLatin1(c.shown));
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

namespace {

// Everything a result holds, a line per node and per list.
QStringList described(const RestoreListingResult &result)
{
    QStringList lines;
    for (qsizetype i = 0; i < result.nodes.size(); ++i) {
        const TreeViewNode &node = *result.nodes.at(i);
        const QVariant date = node.modificationDate();
        // This arg overload fills in all the placeholders in one pass, so a "%1" inside a file
        // name is not replaced in turn. The last column tells a null date from an empty one, since
        // QString compares the two as equal.
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(node.relativePath(), result.keys.at(i), QString::number(node.checkState()),
                          node.isAFile() ? "F" : "D", node.fileSize(), node.fileVersion(), date.toString(),
                          QString::number(node.mSize()), date.toString().isNull() ? "null date" : "date");
    }
    lines << "checked: " + result.checkedPaths.join(',') << "dropped: " + result.droppedPaths.join(',')
          << "unusable: " + result.unusableRows.join(',') << (result.listDeviceFolder ? "device folder" : "");
    return lines;
}

} // namespace

// The view reads a utility listing's rows where the listing controller keeps
// them; what it makes of them is what it makes of the same rows as maps.
TEST(RestoreListingRows, UtilityRowsReadInPlaceAsTheirMaps)
{
    // The rows aim at spots where two readers could drift apart: attributes missing, empty or in
    // another order, escaped characters, slashes in names, a repeated a.txt and a size beyond 32
    // bits. Sizes 2125, 2135 and 999995 sit on rounding edges, being 2.125, 2.135 and 999.995 KB.
    const QString output = QStringLiteral(
        "<item restype=\"F\" fname=\"a.txt\" size=\"2125\" file_ver=\"1\" mod_time=\"2024/01/15 10:00:00\" />\n"
        "<item restype=\"F\" fname=\"b.txt\" size=\"2135\" file_ver=\"1\" mod_time=\"2024/01/15 10:00:00\" />\n"
        "<item restype=\"D\" fname=\"Sub\" size=\"0\" file_ver=\"2\" mod_time=\"2024/02/30 10:00:00\" />\n"
        "<item restype=\"D\" fname=\"Sub2/\" size=\"0\" file_ver=\"2\" mod_time=\"2024/03/01 10:00:00\" />\n"
        "<item restype=\"F\" fname=\".hidden\" size=\"1\" file_ver=\"1\" mod_time=\"2024/01/15 10:00:00\" />\n"
        "<item restype=\"F\" fname=\"x &amp; y\" size=\"999995\" file_ver=\"&lt;3&gt;\" />\n"
        "<item fname=\"no-version\" size=\"5\" restype=\"F\" mod_time=\"2024/01/15 10:00:00\" />\n"
        "<item fname=\"no-size\" file_ver=\"1\" restype=\"F\" mod_time=\"2024/01/15 10:00:00\" />\n"
        "<item fname=\"no-type\" file_ver=\"1\" size=\"7\" mod_time=\"2024/01/15 10:00:00\" />\n"
        "<item fname=\"empty-size\" file_ver=\"1\" size=\"\" restype=\"F\" />\n"
        "<item fname=\"deep/er\" file_ver=\"1\" size=\"8\" restype=\"F\" />\n"
        "<item fname=\"/lead\" file_ver=\"1\" size=\"9\" restype=\"F\" />\n"
        "<item fname=\"..\" file_ver=\"1\" size=\"9\" restype=\"D\" />\n"
        "<item fname=\"\" file_ver=\"1\" size=\"9\" restype=\"D\" />\n"
        "<item restype=\"F\" fname=\"a.txt\" size=\"3000000000\" file_ver=\"1\" mod_time=\"2024/01/15 10:00:00\" />\n");
    const QVariantList driveRows = {QVariantMap{{"FileName", "/Docs/drive.txt"}, {"FileType", "F"}, {"FileSize", "4"}}};
    struct Case {
        const char *name;
        QString folder;
        bool showHidden;
        bool parentChecked;
        bool isZarnUser;
        bool afterDriveRows;
    };
    const QList<Case> cases = {
        {"a folder", "Docs", false, false, true, false},
        {"hidden rows shown", "Docs", true, false, true, false},
        {"parent on", "Docs", false, true, true, false},
        {"not a deduplicating user", "Docs", true, false, false, false},
        {"the root", QString(), true, false, true, false},
        {"after a drive listing's rows", "Docs", false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both controllers are new for each case and get the same calls, so no rows carry over and
        // nothing done to read one as maps can touch the other.
        ZarnListingController asMaps;
        ZarnListingController inPlace;
        for (ZarnListingController *controller : {&asMaps, &inPlace}) {
            if (c.afterDriveRows)
                controller->queryFinishedWithOutput(driveRows);
            controller->setPathRoot(c.folder);
            controller->parseListingOutput(output, u"");
        }
        RestoreListingInput input = folder(c.folder, {});
        input.showHidden = c.showHidden;
        input.parentChecked = c.parentChecked;
        input.isZarnUser = c.isZarnUser;
        // The paths without "Docs" in front are meant for the root case, where the key adds no
        // folder. Those with a double slash are meant for the row named "/lead".
        input.restoreSet = {"Docs/a.txt", "Docs/Sub/deep", "Docs/deep/er", "Docs/Gone/x", "Docs//lead", "a.txt"};
        input.savedPaths = {"Docs/Sub/deep", "Docs/Sub2/y", "Docs/deep/er/z", "Docs/Gone/x", "Docs//lead/q",
                            "Docs/a.txt", "a.txt/b"};

        RestoreListingInput fromMaps = input;
        fromMaps.rows = asMaps.fileList();
        RestoreListingInput fromRows = input;
        fromRows.rows = inPlace.mapRows();
        // The input points at the controller's own rows instead of copying them, so inPlace has to
        // outlive fromRows and keep its rows unchanged until the conversion is done.
        fromRows.utilityRows = &inPlace.utilityRows();
        fromRows.utilityRowsFolder = inPlace.utilityRowsFolder();
        const QStringList expected = described(restoreListingRowsToNodes(fromMaps));
        EXPECT_EQ(described(restoreListingRowsToNodes(fromRows)), expected);
        // Two empty results would also be equal. Four of the lines are the closing lists and the
        // flag, so twelve lines mean at least eight nodes were compared.
        EXPECT_GE(expected.size(), 12);
    }
}

// Each row becomes a child of the listed folder's node, entered in the map
// under the folder's path and its own name, and the folder's children are
// the new nodes in the tree's order.
TEST(RestoreListingRows, NewNodesAreEnteredUnderTheFoldersPath)
{
    TreeViewController tree;
    tree.setRootNodeWithPath(QString());
    const TreeViewNodePtr mac =
        TreeViewNode::create("Mac", tree.mRootItem(), 0, true, QString(), QString(), QString(), &tree.mMapTable());
    const TreeViewNodePtr docs = TreeViewNode::create("Docs", mac, 0, true, QString(), QString(), QString(), &tree.mMapTable());
    // A full path of another form, or of more than one component below the
    // folder, names the node by its last component.
    RestoreListingInput input =
        folder("Mac/Docs", {row("/Mac/Docs/b.txt"), row("/Other/a", "D"), row("/Mac/Docs/c/d/", "F", "9")});
    // With a parent set, the new nodes can work out their full path through it; the fullPath
    // checks below depend on this.
    input.parent = docs;
    input.parentFullPath = docs->fullPath();
    RestoreListingResult result = restoreListingRowsToNodes(input);
    ASSERT_EQ(result.keys, (QStringList{"Mac/Docs/b.txt", "Mac/Docs/a", "Mac/Docs/d"}));
    // Nodes and keys are matched by index, so this has to come before the node list is moved away
    // and sorted.
    ListingRows::enterNodes(result.nodes, result.keys, &tree.mMapTable());
    // Keeps the nodes in row order, because result.nodes is given up to the next call and the loop
    // below still pairs them with their keys.
    const QList<TreeViewNodePtr> nodes = result.nodes;
    ListingRows::setChildrenInOrder(docs, std::move(result.nodes), {TreeViewController::SortByName, true});
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QString key = QStringList{"Mac/Docs/b.txt", "Mac/Docs/a", "Mac/Docs/d"}.at(i);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(tree.mMapTable().value(key), nodes.at(i));
        EXPECT_EQ(nodes.at(i)->fullPath(), key);
        EXPECT_EQ(nodes.at(i)->parent(), docs);
    }
    // The type decides, not the trailing slash: "/Mac/Docs/c/d/" is listed as "F", so it shows a
    // size where a folder would show "-".
    EXPECT_EQ(nodes.at(2)->fileSize(), "9 bytes");
    QStringList children;
    for (const TreeViewNodePtr &child : docs->childList())
        children << child->relativePath();
    EXPECT_EQ(children, (QStringList{"a", "b.txt", "d"})) << "folders first, then files, by name";
    // Two nodes were created with this map at the start and three rows were entered, so a sixth
    // entry would mean that a node was also stored under a second key.
    EXPECT_EQ(tree.mMapTable().size(), 5);
}
