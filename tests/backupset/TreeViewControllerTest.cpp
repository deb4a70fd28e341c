/*
 * Builds small trees by hand in a TreeViewController, toggles, adds, removes, sorts and extracts
 * nodes, and checks the resulting check states, saved path set and delegate calls. Check states
 * are 1 for checked, 0 for unchecked and -1 for mixed. Most tests start from a fixture that names
 * the startup volume, sets the root and hangs the volume's node under it; TreeBuilder then grows
 * folders below, each registered in the controller's map by full path. A ticked item is held
 * either as a node's state or, where no row is loaded, as a path in the saved set, so many tests
 * check both.
 */
#include "HomeUnderHomes.h"
#include "TreeTestSupport.h"

#include "TestEnvironment.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

// The order of the members matters: the environment and the delegate are declared before the tree
// and so outlive it, and the builder comes after the tree because it holds a reference to it.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name comes first because at() builds on the startup volume's path, and the tests
        // expect that path to be the mount root plus "/Disk".
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        QDir().mkpath(env.mountRoot());
        tree.setDelegate(&delegate);
        tree.setRootNodeWithPath(platform::MountRoot::path());
        tree.setDummyNodeWithMessage(QStringLiteral("Loading..."));
        // The volume's node starts mixed. Tests that need a plain unchecked chain set it to 0
        // themselves. Its full path is the prefix that at() adds, so node() finds what was built
        // below it.
        disk = build.add(tree.mRootItem(), QStringLiteral("Disk"), -1);
    }
    // The volume name is shared by the whole process, so it is cleared here and the next test does
    // not inherit "Disk".
    void TearDown() override { platform::StartupVolume::setName(QString()); }

    // The argument starts with a slash, as in at("/a/b"). An empty string gives the startup volume
    // itself.
    QString at(const QString &relative) const { return platform::StartupVolume::path() + relative; }
    // Gives null when the path has no node in the map, which the tests use to show that a node was
    // removed or never made.
    TreeViewNodePtr node(const QString &relative) { return tree.mMapTable().value(at(relative)); }

    TestEnvironment env;
    RecordingTreeDelegate delegate;
    TreeViewController tree;
    TreeBuilder build{tree};
    TreeViewNodePtr disk;
};

SavedPathSet saved(std::initializer_list<QString> paths) { return SavedPathSet(paths); }

// Disk -> a (folder: b, c files), z (file).
struct ToggleCase {
    const char *name;
    // States written over the built tree before the toggle, keyed by the short names that nodeOf
    // understands.
    std::map<QString, qint64> before;
    QString toggled;
    // Only the nodes listed here are checked afterwards. A node left out, such as z, may end in
    // whatever state the toggle gives it.
    std::map<QString, qint64> after;
};

class ToggleTable : public TreeFixture {};

// Each case gets its own controller and its own five-node tree, so the states left by one toggle
// can't reach the next case.
TEST_F(ToggleTable, AncestorsFollowTheRuleOfTheCase)
{
    // The letter names the pair of states before the toggle, parent first: A is 1 over 1, B is 0
    // over 0, C is -1 over 1, and D is -1 over 0 or -1. The pairs marked none, 0 over 1 and 1 over
    // -1, leave the listed states as they were. In the first D case b goes from 0 to 1, its
    // sibling c is already 1, so a becomes 1, but z at 0 keeps Disk at -1.
    const QList<ToggleCase> cases = {
        {"A: a checked sibling keeps the parent mixed",
         {{"Disk", -1}, {"a", 1}, {"b", 1}, {"c", 1}, {"z", 0}}, "b",
         {{"Disk", -1}, {"a", -1}, {"b", 0}, {"c", 1}}},
        {"A: no checked sibling unchecks upward",
         {{"Disk", -1}, {"a", 1}, {"b", 1}, {"c", 0}, {"z", 0}}, "b",
         {{"Disk", 0}, {"a", 0}, {"b", 0}, {"c", 0}}},
        {"B: an unchecked sibling makes every ancestor mixed",
         {{"Disk", 0}, {"a", 0}, {"b", 0}, {"c", 0}, {"z", 0}}, "b",
         {{"Disk", -1}, {"a", -1}, {"b", 1}, {"c", 0}}},
        {"B: the last unchecked child checks its ancestors",
         {{"Disk", 0}, {"a", 0}, {"b", 0}, {"c", 1}, {"z", 1}}, "b",
         {{"Disk", 1}, {"a", 1}, {"b", 1}}},
        {"D: under a mixed parent the walk stops at an unchecked child",
         {{"Disk", -1}, {"a", -1}, {"b", 0}, {"c", 1}, {"z", 0}}, "b",
         {{"Disk", -1}, {"a", 1}, {"b", 1}}},
        {"D: a mixed folder under a mixed parent checks its loaded children",
         {{"Disk", -1}, {"a", -1}, {"b", 0}, {"c", 1}, {"z", 0}}, "a",
         {{"Disk", -1}, {"a", 1}, {"b", 1}, {"c", 1}}},
        {"C: unticking the last checked child unchecks upward",
         {{"Disk", -1}, {"a", -1}, {"b", 1}, {"c", 0}, {"z", 0}}, "b",
         {{"Disk", 0}, {"a", 0}, {"b", 0}}},
        {"C: a checked sibling stops the walk",
         {{"Disk", -1}, {"a", -1}, {"b", 1}, {"c", 1}, {"z", 0}}, "b",
         {{"Disk", -1}, {"a", -1}, {"b", 0}, {"c", 1}}},
        {"none: checked under unchecked", {{"Disk", 0}, {"a", 0}, {"b", 1}, {"c", 0}, {"z", 0}}, "b",
         {{"Disk", 0}, {"a", 0}, {"b", 1}}},
        {"none: mixed under checked", {{"Disk", 1}, {"a", -1}, {"b", 1}, {"c", 0}, {"z", 1}}, "a",
         {{"Disk", 1}, {"a", -1}, {"b", 1}, {"c", 0}}},
    };
    for (const ToggleCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment local;
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        TreeViewController t;
        TreeBuilder b{t};
        t.setRootNodeWithPath(platform::MountRoot::path());
        // The root starts unchecked here, unlike in real use, so that the check at the end of the
        // pass sees the toggle turn it mixed.
        t.mRootItem()->setCheckBoxState(0);
        const TreeViewNodePtr d = b.add(t.mRootItem(), QStringLiteral("Disk"), 0);
        const TreeViewNodePtr a = b.add(d, QStringLiteral("a"), 0);
        b.add(a, QStringLiteral("b"), 0, false);
        b.add(a, QStringLiteral("c"), 0, false);
        b.add(d, QStringLiteral("z"), 0, false);
        // Turns a short name into a full path: Disk is the volume, b and c live under a, and the
        // other names live directly under the volume.
        auto nodeOf = [&](const QString &name) {
            return t.mMapTable().value(name == QLatin1String("Disk")
                                           ? d->fullPath()
                                           : (name == QLatin1String("b") || name == QLatin1String("c")
                                                  ? a->fullPath() + QLatin1Char('/') + name
                                                  : d->fullPath() + QLatin1Char('/') + name));
        };
        // All nodes exist before the states are written, so each case can set up combinations that
        // toggling would not leave behind, such as a checked row under an unchecked folder.
        for (const auto &[name, state] : c.before)
            nodeOf(name)->setCheckBoxState(state);
        t.toggleCheckboxStateforNode(nodeOf(c.toggled));
        for (const auto &[name, state] : c.after)
            EXPECT_EQ(nodeOf(name)->checkState(), state) << name.toStdString();
        // The root ends mixed whatever happens below it, even when Disk and everything under it is
        // checked or when the case changes no listed node.
        EXPECT_EQ(t.mRootItem()->checkState(), -1);
    }
}

// What counts as below is decided by whole path components. With b at /a/b, the entries /a/b/x and
// /a/b/y/z go, while /a/bc stays, though its text also starts with "/a/b".
TEST_F(TreeFixture, ToggleDropsSavedPathsBelowButKeepsASiblingSharingTheName)
{
    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), 0);
    const TreeViewNodePtr b = build.add(a, QStringLiteral("b"), 0);
    tree.setMBackupSet(saved({at("/a/b/x"), at("/a/b/y/z"), at("/a/bc")}));

    tree.toggleCheckboxStateforNode(b);

    EXPECT_EQ(tree.mBackupSet(), saved({at("/a/bc")}));
    EXPECT_EQ(b->checkState(), 1);
    // The toggle itself asks for a redraw, since the states of ancestors and children may have
    // changed along with the row that was clicked.
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("reload")));
    // A local tree does not save on a toggle.
    EXPECT_FALSE(delegate.calls.contains(QStringLiteral("save")));
}

TEST_F(TreeFixture, ToggleOfANeverExpandedFolderChangesOnlyItAndItsAncestors)
{
    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), 0);
    const TreeViewNodePtr f = build.add(a, QStringLiteral("f"), 0);
    const TreeViewNodePtr inner = build.add(f, QStringLiteral("inner"), 0, false);
    // Adding inner opened f, because the builder calls children() on the parent. Closing f has to
    // come after that, otherwise the toggle would reach inner as a loaded child.
    f->setIsExpanded(false);
    // Clears the mixed state from SetUp, so the walk upward starts from an all-unchecked chain.
    // Since f is the only child of a, and a the only child of Disk, ticking f ticks both.
    disk->setCheckBoxState(0);

    tree.toggleCheckboxStateforNode(f);

    EXPECT_EQ(f->checkState(), 1);
    EXPECT_EQ(inner->checkState(), 0);
    EXPECT_EQ(a->checkState(), 1);
    EXPECT_EQ(disk->checkState(), 1);
}

TEST_F(TreeFixture, RestoreTreeSavesOnEveryToggle)
{
    // This delegate differs from the fixture's only by its second base, SavesOnToggleDelegate.
    // That alone makes a toggle write the data at once.
    RecordingRestoreTreeDelegate restore;
    tree.setDelegate(&restore);
    tree.toggleCheckboxStateforNode(build.add(disk, QStringLiteral("a"), 0));
    EXPECT_TRUE(restore.calls.contains(QStringLiteral("save")));
}

TEST_F(TreeFixture, NodeBasics)
{
    const TreeViewNodePtr file = build.add(disk, QStringLiteral("f.txt"), 0, false);
    // A file answers -1 rather than 0, so a caller can tell it from a folder by the count.
    EXPECT_EQ(file->numberOfChildren(), -1);
    EXPECT_EQ(file->fullPath(), at("/f.txt"));
    // Created without being appended to its parent's list, yet found by path further down:
    // creating a node with a map registers it there, and the child lists are kept separately.
    const TreeViewNodePtr folder = TreeViewNode::create(at("/dir"), disk, 0, true, QString(), QString(), QVariant(),
                                                        &tree.mMapTable());
    EXPECT_FALSE(folder->isExpanded());
    // Asking for the children is what marks a folder as expanded, even when the list is empty. The
    // check before this line therefore has to come first.
    EXPECT_TRUE(folder->children().isEmpty());
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(tree.mMapTable().value(at("/dir")), folder);
    // The network tree's root ends in "/" and its children join with one separator.
    const TreeViewNodePtr networkRoot = TreeViewNode::create(QStringLiteral("/V/"), nullptr, -1, true, QString(),
                                                             QString(), QVariant(), &tree.mMapTable());
    // The parent's path already ends in a slash, so a plain join with another one would give
    // "/V//x".
    EXPECT_EQ(TreeViewNode::create(QStringLiteral("/V/x"), networkRoot, 0, true, QString(), QString(), QVariant(),
                                   &tree.mMapTable())
                  ->fullPath(),
              QStringLiteral("/V/x"));
}

// The home folder and its standard folders under the startup volume.
class HomeFolderRules : public TreeFixture {
protected:
    TreeViewNodePtr home;
    // Nodes of the last makeHome by folder name. It also holds "other", an ordinary folder, and
    // "Mail", which sits inside Library. Starting over does not empty it, so a name that makeHome
    // skipped must not be read.
    QMap<QString, TreeViewNodePtr> standard;

    // An empty tree again, with the local tree's delegate when given one.
    void startOver(RecordingLocalTreeDelegate *local)
    {
        // Runs the fixture's own steps by hand so that one test can go through several trees. The
        // old nodes are cleared before SetUp builds the new root, and the local delegate is set
        // last because SetUp installs the fixture's delegate.
        TearDown();
        tree.clearAllNodes();
        SetUp();
        if (local)
            tree.setDelegate(local);
    }
    void makeHome(bool withPictures, bool withLibrary = true)
    {
        // Makes one mixed node for each component of the home path below the volume, reusing nodes
        // that already exist, and returns the last one.
        home = build.addPath(disk, QDir::homePath(), -1);
        for (const QString &name : {QStringLiteral("Desktop"), QStringLiteral("Library"), QStringLiteral("Music"),
                                    QStringLiteral("Documents"), QStringLiteral("Pictures"), QStringLiteral("other")}) {
            // A skipped folder gets no node at all, which is different from a folder that is there
            // and unticked. The rules for the home folder treat the two differently.
            if ((name == QLatin1String("Pictures") && !withPictures) || (name == QLatin1String("Library") && !withLibrary))
                continue;
            standard[name] = build.add(home, name, 1);
        }
        // The platform answers a mail folder only where the home has one on
        // disk (a home brought over from the other system).
        if (!withLibrary) {
            QDir(QDir::homePath() + QStringLiteral("/Library")).removeRecursively();
            return;
        }
        // The mail folder has to exist on disk as well as in the tree, because the platform is
        // asked where it is.
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Library/Mail"));
        standard[QStringLiteral("Mail")] = build.add(standard[QStringLiteral("Library")], QStringLiteral("Mail"), 1);
        // Adding Mail opened Library, so it is closed again. The tests can then tell whether a
        // change reaches Library because it is a standard folder or merely because its row is
        // open.
        standard[QStringLiteral("Library")]->setIsExpanded(false);
    }
};

// Only the standard folders the home has count: a home under "/home" has no
// "Library", and one without a Pictures folder is still ticked whole; a
// standard folder that is there and unticked keeps it mixed.
TEST_F(HomeFolderRules, CheckingTheLastChildChecksHomeWithEveryStandardFolderItHas)
{
    HomeUnderHomes homes;
    ASSERT_TRUE(homes.isValid());
    struct Case {
        bool local;
        bool withPictures;
        bool picturesTicked;
        qint64 home;
    };
    // In each pass "other" goes from 0 to 1 as the last unticked entry, while home starts mixed.
    // With Pictures ticked or missing, home becomes 1. With Pictures there but at 0, it stays -1.
    for (const Case &c : {Case{true, true, true, 1}, Case{true, false, false, 1}, Case{true, true, false, -1},
                          Case{false, true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "local " << c.local << " pictures " << c.withPictures << " ticked "
                                        << c.picturesTicked);
        RecordingLocalTreeDelegate local;
        startOver(c.local ? &local : nullptr);
        makeHome(c.withPictures, false);
        // The missing case is tested first, since the map may still hold the Pictures node of an
        // earlier pass.
        if (c.withPictures && !c.picturesTicked)
            standard[QStringLiteral("Pictures")]->setCheckBoxState(0);
        standard[QStringLiteral("other")]->setCheckBoxState(0);
        tree.toggleCheckboxStateforNode(standard[QStringLiteral("other")]);
        EXPECT_EQ(home->checkState(), c.home);
        // The delegate of this pass is destroyed at the end of the loop body while the tree lives
        // on, so the fixture's delegate goes back in first.
        tree.setDelegate(&delegate);
    }
}

TEST_F(HomeFolderRules, UntickingAChildKeepsHomeWhileMailIsTicked)
{
    for (const bool isLocal : {true, false}) {
        SCOPED_TRACE(isLocal);
        RecordingLocalTreeDelegate local;
        startOver(isLocal ? &local : nullptr);
        makeHome(true);
        // Mail is ticked inside a folder whose own row reads unchecked.
        for (const QString &name : {QStringLiteral("Desktop"), QStringLiteral("Library"), QStringLiteral("Music"),
                                    QStringLiteral("Documents"), QStringLiteral("Pictures")})
            standard[name]->setCheckBoxState(0);
        // With the five folders at 0, "other" is the only ticked direct entry of home. Unticking
        // it leaves no ticked sibling, which by the ordinary rule would clear home.
        home->setCheckBoxState(-1);
        tree.toggleCheckboxStateforNode(standard[QStringLiteral("other")]);
        // Mail is still at 1 inside the closed Library. The local tree looks there and keeps home
        // mixed, while the other tree goes by the rows beside "other" and clears home to 0.
        EXPECT_EQ(home->checkState(), isLocal ? -1 : 0);
        tree.setDelegate(&delegate);
    }
}

TEST_F(HomeFolderRules, TickingHomePushesItsStateIntoTheStandardFolders)
{
    RecordingLocalTreeDelegate local;
    tree.setDelegate(&local);
    makeHome(true);
    // This covers Mail too, so any 1 seen after the toggle was put there by the toggle.
    for (const TreeViewNodePtr &n : standard)
        n->setCheckBoxState(0);
    home->setCheckBoxState(0);
    const TreeViewNodePtr above = home->parent();
    ASSERT_TRUE(above);
    // The path above home was built mixed. Clearing the parent makes this the plain step from
    // unchecked under unchecked to checked.
    above->setCheckBoxState(0);
    tree.toggleCheckboxStateforNode(home);
    // Library was never expanded, yet it is a standard folder and follows home.
    EXPECT_EQ(standard[QStringLiteral("Library")]->checkState(), 1);
    // The push stops at the standard folder itself. Library is closed, so the entries inside it
    // keep their own state.
    EXPECT_EQ(standard[QStringLiteral("Mail")]->checkState(), 0);
    tree.setDelegate(&delegate);
}

// As the loader builds it: the standard folders stand under the root, their
// parent is the home folder, and the home folder's own list holds the rest.
TEST_F(HomeFolderRules, UntickingOneEntryKeepsTheStandardFoldersTicked)
{
    const QStringList folders = {QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Music"),
                                 QStringLiteral("Pictures")};
    // The toggled entry starts ticked like its neighbours, and kept lists the folders that must
    // still be in the backup once it is unticked.
    struct Case {
        const char *name;
        bool local;
        QString toggled;
        QStringList kept;
    };
    const QList<Case> cases = {
        {"online tree, the other entry", false, QStringLiteral("Projects"), folders},
        {"local tree, the other entry", true, QStringLiteral("Projects"), folders},
        {"online tree, Desktop", false, QStringLiteral("Desktop"),
         {QStringLiteral("Documents"), QStringLiteral("Music"), QStringLiteral("Pictures"), QStringLiteral("Projects")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLocalTreeDelegate local;
        startOver(c.local ? &local : nullptr);
        home = build.addPath(disk, QDir::homePath(), 1);
        home->setCheckBoxState(1);
        build.add(home, QStringLiteral("Projects"), 1);
        for (const QString &name : folders) {
            // The node names home as its parent but is appended to the root's list. A walk down
            // from home therefore misses it, while a walk up from it arrives at home, so both
            // directions need the standard folder rules.
            const TreeViewNodePtr folder = TreeViewNode::create(home->fullPath() + QLatin1Char('/') + name, home, 1,
                                                                true, QStringLiteral("-"), QString(), QVariant(),
                                                                &tree.mMapTable());
            tree.mRootItem()->appendChild(folder);
        }
        tree.toggleCheckboxStateforNode(tree.mMapTable().value(home->fullPath() + QLatin1Char('/') + c.toggled));
        // Home must be mixed and not cleared: when Projects is unticked, home's own list holds
        // nothing ticked any more, yet the four standard folders still count as its entries.
        EXPECT_EQ(home->checkState(), -1);
        QSet<QString> expected;
        // The extracted set holds paths as the system knows them, so the expected tree paths are
        // translated the same way. Home itself is absent because a mixed folder is not extracted,
        // only the ticked entries below it.
        for (const QString &name : c.kept)
            expected << platform::StartupVolume::diskPath(home->fullPath() + QLatin1Char('/') + name);
        EXPECT_EQ(tree.getMaskedBackupSet(), expected);

        // Unticking the home folder unticks its standard folders too.
        home->setCheckBoxState(1);
        // Home goes from 1 to 0 here and has to carry that to the four folders, although none of
        // them is in its child list.
        tree.toggleCheckboxStateforNode(home);
        for (const QString &name : folders)
            EXPECT_EQ(tree.mMapTable().value(home->fullPath() + QLatin1Char('/') + name)->checkState(), 0) << name.toStdString();
        tree.setDelegate(&delegate);
    }
}

TEST_F(TreeFixture, AddNodeWithPath)
{
    const TreeViewNodePtr open = build.add(disk, QStringLiteral("open"), 0);
    // The builder opens the parent of a new node and not the node itself, so this folder is opened
    // by hand. The folder made next is left closed, and the difference decides whether an added
    // path becomes a row or a saved entry.
    open->children();
    const TreeViewNodePtr closed = TreeViewNode::create(at("/closed"), disk, 0, true, QString(), QString(), QVariant(),
                                                        &tree.mMapTable());
    disk->appendChild(closed);
    // Starting from unchecked makes the change of the ancestors to mixed visible.
    disk->setCheckBoxState(0);

    // Under an expanded, unchecked folder: a checked node, ancestors mixed.
    tree.addNodeWithPath(at("/open/new/"), 1, true, QStringLiteral("-"), QString(), QVariant());
    // The path was given with a trailing slash, and the node is registered without it.
    ASSERT_TRUE(node("/open/new"));
    EXPECT_EQ(node("/open/new")->checkState(), 1);
    // Adding leaves the folder mixed even though its only row is now ticked. Ticking that same row
    // by a toggle would have checked the folder.
    EXPECT_EQ(open->checkState(), -1);
    EXPECT_EQ(disk->checkState(), -1);
    // The tick is held by the new node, so the path is not written to the saved set as well.
    EXPECT_TRUE(tree.mBackupSet().empty());

    // Under a folder never expanded: saved, and saved paths beneath it dropped.
    tree.setMBackupSet(saved({at("/closed/x/deep"), at("/closed/xy")}));
    // The new entry /closed/x covers /closed/x/deep, which is dropped. The entry /closed/xy only
    // shares the beginning of the name and stays. No row is made, because a closed folder has not
    // listed its contents yet.
    tree.addNodeWithPath(at("/closed/x"), 1, true, QStringLiteral("-"), QString(), QVariant());
    EXPECT_FALSE(node("/closed/x"));
    EXPECT_EQ(tree.mBackupSet(), saved({at("/closed/x"), at("/closed/xy")}));
    EXPECT_EQ(closed->checkState(), -1);

    // A parent path already saved: nothing changes.
    tree.addNodeWithPath(at("/closed/x/more"), 1, true, QStringLiteral("-"), QString(), QVariant());
    EXPECT_EQ(tree.mBackupSet(), saved({at("/closed/x"), at("/closed/xy")}));

    // Deeper than any node: the nearest node becomes mixed and the path is saved.
    tree.addNodeWithPath(at("/open/new2/a/b"), 1, true, QStringLiteral("-"), QString(), QVariant());
    EXPECT_TRUE(tree.savedSetContains(at("/open/new2/a/b")));

    // Another volume: a volume node appears under the root.
    const QString other = platform::MountRoot::volumePath(QStringLiteral("Other"));
    // Only the volume gets a node. What lies deeper goes to the saved set, and the volume is mixed
    // because its ticked content is below it.
    tree.addNodeWithPath(other + QStringLiteral("/docs/x"), 1, true, QStringLiteral("-"), QString(), QVariant());
    ASSERT_TRUE(tree.mMapTable().value(other));
    EXPECT_EQ(tree.mMapTable().value(other)->checkState(), -1);
    EXPECT_TRUE(tree.savedSetContains(other + QStringLiteral("/docs/x")));

    // An existing unchecked node is toggled; no save for that.
    delegate.calls.clear();
    // Set back to unchecked by hand, since the earlier additions left this folder mixed. The
    // recorded calls are cleared first so that only this addition is judged.
    open->setCheckBoxState(0);
    tree.addNodeWithPath(at("/open"), 1, true, QStringLiteral("-"), QString(), QVariant());
    EXPECT_EQ(open->checkState(), 1);
    EXPECT_FALSE(delegate.calls.contains(QStringLiteral("save")));

    // Outside the tree: only a save.
    delegate.calls.clear();
    tree.addNodeWithPath(QStringLiteral("/elsewhere/x"), 1, true, QString(), QString(), QVariant());
    // The exact list also fixes the order, history before data, and shows that no redraw is asked
    // for when no row changed.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("history"), QStringLiteral("save")}));
}

TEST_F(TreeFixture, AddNodeWithoutRootIsIgnored)
{
    tree.clearAllNodes();
    tree.addNodeWithPath(at("/x"), 1, true, QString(), QString(), QVariant());
    EXPECT_TRUE(tree.mBackupSet().empty());
    // The calls were not cleared beforehand, so this also shows that neither SetUp nor clearing
    // the nodes calls the delegate.
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(TreeFixture, RemoveNodeWithPath)
{
    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), -1);
    disk->setCheckBoxState(-1);
    tree.setMBackupSet(saved({at("/a/x"), at("/a/bc/y")}));

    // A saved path: removed; a mixed ancestor with another saved path below it stays.
    tree.removeNodeWithPath(at("/a/x/"));
    // The trailing slash of the request is ignored when it is matched with the saved entry. The
    // entry /a/bc/y still lies below a, which keeps a mixed.
    EXPECT_EQ(tree.mBackupSet(), saved({at("/a/bc/y")}));
    EXPECT_EQ(a->checkState(), -1);
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("save")));

    // The last saved path below: the mixed ancestors are cleared up to the root.
    const TreeViewNodePtr b = build.add(a, QStringLiteral("b"), -1);
    // The row b is mixed but has nothing ticked or saved beneath it, so it does not hold its
    // parent. With the set now empty, a and then Disk drop to 0.
    tree.removeNodeWithPath(at("/a/bc/y"));
    EXPECT_TRUE(tree.mBackupSet().empty());
    EXPECT_EQ(a->checkState(), 0);
    EXPECT_EQ(disk->checkState(), 0);
    // The walk that clears mixed ancestors leaves the root alone.
    EXPECT_EQ(tree.mRootItem()->checkState(), -1);

    // A saved /a/bc does not keep a mixed /a/b.
    b->setCheckBoxState(-1);
    a->setCheckBoxState(-1);
    tree.setMBackupSet(saved({at("/a/b/q"), at("/a/bc")}));
    // After this /a/bc is the only entry left. It is not below b, so b is cleared, but it is below
    // a, so a stays mixed.
    tree.removeNodeWithPath(at("/a/b/q"));
    EXPECT_EQ(b->checkState(), 0);
    EXPECT_EQ(a->checkState(), -1);

    // A node is toggled.
    const TreeViewNodePtr leaf = build.add(a, QStringLiteral("leaf"), 0, false);
    tree.removeNodeWithPath(leaf->fullPath());
    EXPECT_EQ(leaf->checkState(), 1);
}

TEST_F(TreeFixture, RemovingASavedPathLeavesAFolderWithTickedRowsMixed)
{
    struct Case {
        const char *name;
        qint64 sibling;
        bool tickedBelowSibling;
        qint64 folder;
    };
    // Once the saved path is gone, only ticks among the loaded rows can keep the folder mixed. A
    // mixed row is followed down: with "deep" ticked under it the folder stays -1, and with
    // nothing beneath it the folder becomes 0.
    for (const Case &c : {Case{"ticked row left", 1, false, -1}, Case{"ticked row further down", -1, true, -1},
                          Case{"a mixed row with nothing ticked", -1, false, 0}, Case{"nothing left", 0, false, 0}}) {
        SCOPED_TRACE(c.name);
        const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), -1);
        a->setCheckBoxState(-1);
        const TreeViewNodePtr kept = build.add(a, QStringLiteral("kept"), c.sibling);
        if (c.tickedBelowSibling)
            build.add(kept, QStringLiteral("deep"), 1);
        // A never-opened child folder holds the saved path.
        build.add(a, QStringLiteral("sub"), -1)->setIsExpanded(false);
        tree.setMBackupSet(saved({at("/a/sub/x")}));
        tree.removeNodeWithPath(at("/a/sub/x"));
        EXPECT_EQ(a->checkState(), c.folder);
        // The map and the child lists are separate, so the folder has to leave both before the
        // next pass builds another one with the same path.
        tree.mMapTable().removeTree(a->fullPath());
        disk->removeChild(a.get());
    }
}

TEST_F(TreeFixture, RemoveNodesWithPathArray)
{
    QDir().mkpath(env.root() + QStringLiteral("/gone-not"));
    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), 1);
    build.add(a, QStringLiteral("b"), 1, false);
    disk->setCheckBoxState(-1);
    tree.setMBackupSet(saved({at("/a/x"), at("/s/t")}));
    delegate.calls.clear();

    // A real path reaches its tree node; a saved one goes from the set.
    tree.removeNodesWithPathArray({QStringLiteral("/a/b"), at("/s/t/")});
    // The real path /a/b is turned into the tree path under the startup volume before the lookup.
    // As b is the only child of a, unticking it clears a too.
    EXPECT_EQ(tree.mMapTable().value(at("/a/b"))->checkState(), 0);
    EXPECT_EQ(a->checkState(), 0);
    // The entry /a/x stays: unticking b drops saved paths below b, and the change of its parent a
    // does not drop the others.
    EXPECT_EQ(tree.mBackupSet(), saved({at("/a/x")}));
    // The delegate is called once for the whole array and not once for each path.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("history"), QStringLiteral("save"), QStringLiteral("reload")}));

    // Real "/" is the startup volume node.
    disk->setCheckBoxState(1);
    tree.removeNodesWithPathArray({QStringLiteral("/")});
    EXPECT_EQ(disk->checkState(), 0);
    // The node's path does not exist on disk here, so its own entry goes too.
    EXPECT_TRUE(tree.mBackupSet().empty());

    // An empty list still saves and redraws.
    delegate.calls.clear();
    tree.removeNodesWithPathArray({});
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("history"), QStringLiteral("save"), QStringLiteral("reload")}));
}

TEST(TreeViewControllerNetwork, RealRootPathIsNotTranslatedInTheNetworkTree)
{
    TestEnvironment env;
    platform::StartupVolume::setName(QStringLiteral("Disk"));
    TreeViewController tree;
    TreeBuilder build{tree};
    // The slash at the end of the root path is what marks a network tree. There "/" does not stand
    // for the startup volume, so the request matches no node.
    tree.setRootNodeWithPath(platform::MountRoot::path() + QLatin1Char('/'));
    // Starts ticked, because a translated "/" would toggle this node to 0 and so be noticed.
    const TreeViewNodePtr disk = build.add(tree.mRootItem(), QStringLiteral("Disk"), 1);
    tree.removeNodesWithPathArray({QStringLiteral("/")});
    EXPECT_EQ(disk->checkState(), 1);
    // This test has no fixture to clear the shared volume name, so it does so itself.
    platform::StartupVolume::setName(QString());
}

TEST_F(TreeFixture, DeleteNodeFromTree)
{
    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), -1);
    const TreeViewNodePtr only = build.add(a, QStringLiteral("only"), 0);
    build.add(only, QStringLiteral("leaf"), 0, false);
    const TreeViewNodePtr keep = build.add(disk, QStringLiteral("keep"), 1);

    // The last child takes its folder with it.
    tree.deleteNodeFromTreeWithPath(only->fullPath() + QLatin1Char('/'));
    // The removal takes the node with everything below it. Its folder a is then empty and goes
    // too, and the climb stops at Disk, which still has "keep".
    EXPECT_FALSE(node("/a/only"));
    EXPECT_FALSE(node("/a/only/leaf"));
    EXPECT_FALSE(node("/a"));
    EXPECT_EQ(disk->childList(), QList<TreeViewNodePtr>({keep}));
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("save")));

    // Unknown path: nothing.
    delegate.calls.clear();
    tree.deleteNodeFromTreeWithPath(at("/none"));
    EXPECT_TRUE(delegate.calls.isEmpty());

    // The root's last volume drops the root and asks to cancel loading.
    tree.setMBackupSet(saved({at("/q")}));
    // Disk has no other child by now, so the same climb can go on past the volume to the root.
    tree.deleteNodeFromTreeWithPath(at("/keep"));
    // The fixture still holds the volume's node, so its path can be asked for even if the previous
    // call already took it out of the tree.
    tree.deleteNodeFromTreeWithPath(disk->fullPath());
    EXPECT_FALSE(tree.mRootItem());
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("cancel")));
    EXPECT_EQ(tree.mMapTable().size(), 0);
    EXPECT_TRUE(tree.mBackupSet().empty());
}

TEST_F(TreeFixture, DeleteUnderMixedParentRecomputesAncestors)
{
    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), -1);
    build.add(a, QStringLiteral("on"), 1);
    const TreeViewNodePtr off = build.add(a, QStringLiteral("off"), 0);
    build.add(disk, QStringLiteral("z"), 0);
    // With "off" gone, the only child left is "on" at 1, so the folder changes from mixed to
    // checked.
    tree.deleteNodeFromTreeWithPath(off->fullPath());
    EXPECT_EQ(a->checkState(), 1);
}

TEST_F(TreeFixture, RemoveAllNodeUnchecksEverything)
{
    build.add(disk, QStringLiteral("a"), 1);
    tree.setMBackupSet(saved({at("/x")}));
    tree.removeAllNode();
    // The nodes stay in the map and only lose their ticks. This includes the root, which a toggle
    // would leave mixed.
    tree.mMapTable().forEach([](const QString &key, const TreeViewNodePtr &n) {
        EXPECT_EQ(n->checkState(), 0) << key.toStdString();
    });
    EXPECT_TRUE(tree.mBackupSet().empty());
    // Clearing everything goes through the delegate's separate call for empty data and not through
    // the ordinary save.
    EXPECT_EQ(delegate.calls, QStringList({QStringLiteral("history"), QStringLiteral("empty"), QStringLiteral("reload")}));
}

TEST_F(TreeFixture, MaskedBackupSet)
{
    // The second volume has to be there on disk, because a saved mount root is replaced by the
    // volumes found under it.
    QDir().mkpath(env.mountRoot() + QStringLiteral("/Other"));
    const QString other = platform::MountRoot::volumePath(QStringLiteral("Other"));
    const QString mountRoot = platform::MountRoot::path();
    struct Case {
        const char *name;
        QStringList checked; // tree paths
        SavedPathSet saved;
        QSet<QString> expected;
    };
    // Paths under the startup volume lose its prefix, so at("/Users/x") becomes "/Users/x" and the
    // volume itself becomes "/". A saved mount root is read in three ways: alone it stands for the
    // volumes, next to another saved path it is dropped, and next to a ticked node it is kept as
    // it is.
    const QList<Case> cases = {
        {"startup volume", {at("")}, {}, {QStringLiteral("/")}},
        {"node below the startup volume", {at("/Users/x")}, {}, {QStringLiteral("/Users/x")}},
        {"another volume stays", {other + QStringLiteral("/y")}, {}, {other + QStringLiteral("/y")}},
        {"nothing", {}, {}, {}},
        {"saved mount root alone gives the volumes", {}, {mountRoot}, {QStringLiteral("/"), other}},
        {"saved mount root with another path", {}, {mountRoot, at("/Users/x")}, {QStringLiteral("/Users/x")}},
        {"saved mount root with a checked node", {at("/Users/x")}, {mountRoot}, {mountRoot, QStringLiteral("/Users/x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TreeViewController t;
        TreeBuilder b{t};
        t.setRootNodeWithPath(mountRoot);
        t.setDummyNodeWithMessage(QStringLiteral("Loading..."));
        // The placeholder is ticked in each case, so it would show up in the result if the
        // extraction did not leave it out. The case with nothing ticked expects an empty set in
        // spite of it.
        t.mDummyNode()->setCheckBoxState(1);
        for (const QString &path : c.checked) {
            const QString relative = path.mid(mountRoot.size());
            // The folders on the way down are made mixed and only the last one is ticked, so only
            // that one may be extracted.
            TreeViewNodePtr n = b.addPath(t.mRootItem(), relative, -1);
            n->setCheckBoxState(1);
        }
        t.setMBackupSet(c.saved);
        EXPECT_EQ(t.getMaskedBackupSet(), c.expected);
    }
}

TEST_F(TreeFixture, ExtractionsLeaveOutThePlaceholderAndHistoryNodes)
{
    tree.mDummyNode()->setCheckBoxState(1);
    EXPECT_TRUE(tree.getBackupSet().isEmpty());
    EXPECT_TRUE(tree.getMaskedBackupSet().isEmpty());
    EXPECT_TRUE(tree.getAllSelectedNode().isEmpty());

    const TreeViewNodePtr a = build.add(disk, QStringLiteral("a"), 1);
    build.add(a, QStringLiteral("inside"), 1);
    const TreeViewNodePtr history = build.add(disk, QStringLiteral("h"), 1);
    history->setIsHistorySet(true);
    tree.setMBackupSet(saved({at("/s")}));
    // The plain set keeps tree paths and includes the history node. "inside" is missing because
    // the ticked folder above it already covers it.
    EXPECT_EQ(tree.getBackupSet(), QSet<QString>({at("/a"), at("/h"), at("/s")}));
    // The masked set has real paths and leaves the history node out, while the saved entry is
    // translated and kept.
    EXPECT_EQ(tree.getMaskedBackupSet(), QSet<QString>({QStringLiteral("/a"), QStringLiteral("/s")}));
    EXPECT_EQ(tree.getAllSelectedNode().size(), 2);
}

QStringList names(const QList<TreeViewNodePtr> &nodes)
{
    QStringList out;
    for (const TreeViewNodePtr &n : nodes)
        out << n->relativePath();
    return out;
}

// A large folder's siblings are sorted by keys worked out once per name; the
// order is the one their name comparators give, whatever the names hold.
TEST(TreeNodeNameOrder, SiblingsSortAsTheirNameComparators)
{
    // The names cover cases where a precomputed key could go wrong: names that differ only in
    // case, long shared beginnings, accented letters, an empty name and a leading null character.
    // The signs "[" and "_" lie between the upper and lower case letters in ASCII, so folding to
    // the wrong case would move them.
    const QStringList folders = {"BackUp_nightly_2", "zeta", "Zeta", "abc", "ABC", "abcdefgh1", "ABCDEFGH0",
                                 QString::fromUtf8("éclair"), "", "a b"};
    const QStringList files = {"file-00000002.txt", "file-00000001.txt", "File-00000001.TXT", "abc", "abcd",
                               "abcdefgh", "abcdefghi", "abcdefgH", QString::fromUtf8("abcdéfgh"),
                               QString::fromUtf8("Éclair"), "e", "BackUp_nightly_10", "backup_nightly", "a-b",
                               "a_b", "[x]", "~x", "12345678", "1234567", QString::fromUtf8("Straße"), "STRASSE",
                               QString(1, QChar(0)) + "a", "abc", QString::fromUtf8("ABCDEFGHé"),
                               QString::fromUtf8("abcdefghÉ"), "abcdefgh2", "ABCDEFGH10", "abcdefghijklmnopB",
                               "ABCDEFGHIJKLMNOPa", "abcdefghijklmnop", QString::fromUtf8("abcdefghijklmnopé"),
                               "abcdefghijklmnoP", "abcdefghijklmno"};
    const auto parent = std::make_shared<TreeViewNode>("dir", nullptr, 0, true, QString(), QString(), QVariant());
    QList<TreeViewNodePtr> children;
    for (const QString &name : folders)
        children.append(std::make_shared<TreeViewNode>(name, parent, 0, true, QString(), QString(), QVariant()));
    for (const QString &name : files)
        children.append(std::make_shared<TreeViewNode>(name, parent, 0, false, QString(), QString(), QVariant()));
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        QList<TreeViewNodePtr> expected = children;
        // The reference order comes from a stable sort with the nodes' own comparators, so names
        // that compare equal stay in the order they were given.
        std::stable_sort(expected.begin(), expected.end(), [ascending](const TreeViewNodePtr &a, const TreeViewNodePtr &b) {
            return (ascending ? a->compareNameAscending(*b) : a->compareNameDescending(*b)) < 0;
        });
        const QList<TreeViewNodePtr> sorted = *TreeViewController::sortArray(children, ascending, TreeViewController::SortByName);
        EXPECT_EQ(names(sorted), names(expected));
        // This compares the nodes themselves. The list holds "abc" twice as a file, and a swap of
        // the two would not show in the names.
        EXPECT_EQ(sorted, expected);
    }
    // The comparison itself is QString's without case.
    for (const QStringList *list : {&folders, &files}) {
        for (const QString &a : *list) {
            for (const QString &b : files) {
                // Only the sign of the two results is compared, since the size of the number has
                // no meaning.
                const int qt = QString::compare(a, b, Qt::CaseInsensitive);
                const int ours = compareNamesCaseInsensitive(a, b);
                EXPECT_EQ(qt < 0, ours < 0) << a.toStdString() << " / " << b.toStdString();
                EXPECT_EQ(qt == 0, ours == 0) << a.toStdString() << " / " << b.toStdString();
            }
        }
    }
}

TEST_F(TreeFixture, SortingByName)
{
    const TreeViewNodePtr folder = build.add(disk, QStringLiteral("dir"), 0);
    build.add(folder, QStringLiteral("b.txt"), 0, false);
    build.add(folder, QStringLiteral("BackUp_nightly_2"), 0);
    build.add(folder, QStringLiteral("a"), 0);
    build.add(folder, QStringLiteral("BackUp_nightly_1"), 0, false);
    build.add(folder, QStringLiteral("C"), 0, false);
    build.add(folder, QStringLiteral("Z"), 0);

    // The expected order has three groups: names starting with BackUp_nightly, then folders, then
    // files. Descending turns round the order inside the last two groups, but the groups keep
    // their places and the backup names still run from 1 to 2.
    const QList<TreeViewNodePtr> children = folder->childList();
    EXPECT_EQ(names(*TreeViewController::sortArray(children, true, TreeViewController::SortByName)),
              QStringList({"BackUp_nightly_1", "BackUp_nightly_2", "a", "Z", "b.txt", "C"}));
    EXPECT_EQ(names(*TreeViewController::sortArray(children, false, TreeViewController::SortByName)),
              QStringList({"BackUp_nightly_1", "BackUp_nightly_2", "Z", "a", "C", "b.txt"}));
    // A number that is no sort field gives an empty result, which callers have to test before they
    // use it.
    EXPECT_FALSE(TreeViewController::sortArray(children, true, 7));

    // Recursive sort through descriptors reaches nested lists.
    tree.sortNodeRecursively(disk, {TreeSortDescriptor{QStringLiteral("fileName"), false}});
    EXPECT_EQ(names(folder->childList()).first(), QStringLiteral("BackUp_nightly_1"));
    // The two backup names take the first two places, so index 2 is the first ordinary folder, and
    // in descending order that is Z before a.
    EXPECT_EQ(names(folder->childList()).at(2), QStringLiteral("Z"));
    // An unknown key changes nothing.
    tree.sortNodeRecursively(disk, {TreeSortDescriptor{QStringLiteral("colour"), true}});
    EXPECT_EQ(tree.sortKey(), TreeViewController::SortByName);
}

TEST_F(TreeFixture, SortingBySizeVersionAndDateKeepsFoldersAndTies)
{
    const TreeViewNodePtr folder = build.add(disk, QStringLiteral("dir"), 0);
    struct Row {
        const char *name;
        bool isDir;
        qint64 size;
        const char *version;
        const char *date;
    };
    // The folders are placed second and last among the rows, so the tests can see whether they
    // move when the files around them are sorted.
    for (const Row &r : {Row{"f1", false, 30, "10", "01/02/2024 10:00:00"}, Row{"D1", true, 0, "", "01/01/2020 00:00:00"},
                         Row{"f2", false, 10, "9", "01/01/2024 10:00:00"}, Row{"f3", false, 10, "11", "12/31/2023 10:00:00"},
                         Row{"D2", true, 5, "", "01/01/2019 00:00:00"}}) {
        const TreeViewNodePtr n = build.add(folder, QString::fromLatin1(r.name), 0, !r.isDir);
        n->setIsAFile(!r.isDir);
        n->setMSize(r.size);
        n->setFileVersion(QString::fromLatin1(r.version));
        n->setModificationDate(QString::fromLatin1(r.date));
    }
    const QList<TreeViewNodePtr> children = folder->childList();
    // Folders keep their places and the files fill the others in order. The files f2 and f3 both
    // have size 10 and stay in the order they were added.
    EXPECT_EQ(names(*TreeViewController::sortArray(children, true, TreeViewController::SortBySize)),
              QStringList({"f2", "D1", "f3", "f1", "D2"}));
    // The tie keeps the same order when descending: f1 with 30 comes first, then f2 and f3, so the
    // result is not simply the ascending list reversed.
    EXPECT_EQ(names(*TreeViewController::sortArray(children, false, TreeViewController::SortBySize)),
              QStringList({"f1", "D1", "f2", "f3", "D2"}));
    // Versions compare as numbers: 9, 10, 11. As text, "9" would come last.
    EXPECT_EQ(names(*TreeViewController::sortArray(children, true, TreeViewController::SortByVersion)),
              QStringList({"f2", "D1", "f1", "f3", "D2"}));
    // Files are ordered by real date, so 12/31/2023 comes before 01/01/2024, which text order
    // would turn round. Here the folders are sorted too, but only among their own places: D2 from
    // 2019 takes the first and D1 from 2020 the second.
    EXPECT_EQ(names(*TreeViewController::sortArray(children, true, TreeViewController::SortByDate)),
              QStringList({"f3", "D2", "f2", "f1", "D1"}));
}

TEST_F(TreeFixture, MapTakesInsertionsFromSeveralThreadsDuringLookups)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The nodes are registered in the map but not appended to the volume's child list,
                // so the map is the only structure that the writers change together.
                TreeViewNode::create(disk->fullPath() + QStringLiteral("/t%1-%2").arg(t).arg(i), disk, 0, false,
                                     QString(), QString(), QVariant(), &tree.mMapTable());
            }
        });
    }
    // A path there from the start is always found; one inserted meanwhile,
    // once found, stays found.
    qint64 lookups = 0;
    // The counters need no lock: the reader alone writes them, and they are read here only after
    // it has been joined.
    qint64 misses = 0;
    bool seen = false;
    bool lostAgain = false;
    std::thread reader([&] {
        // The body runs at least once, even if the writers finish before this thread starts, so
        // the count of lookups can't be zero.
        do {
            ++lookups;
            misses += tree.mMapTable().contains(disk->fullPath()) ? 0 : 1;
            const bool now = tree.mMapTable().contains(disk->fullPath() + QStringLiteral("/t0-0"));
            // This has to use the value of seen from the earlier passes, so it comes before seen
            // is updated.
            lostAgain = lostAgain || (seen && !now);
            seen = seen || now;
        } while (!done.load());
    });
    for (std::thread &w : writers)
        w.join();
    // Set only after the writers have been joined, so the reader keeps looking things up for as
    // long as they insert.
    done.store(true);
    reader.join();
    EXPECT_GT(lookups, 0);
    EXPECT_EQ(misses, 0);
    EXPECT_FALSE(lostAgain);
    // Samples every 97th index, from 0 to 1940, which is 21 paths for each of the 4 threads.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; i += 97)
            EXPECT_TRUE(tree.mMapTable().contains(disk->fullPath() + QStringLiteral("/t%1-%2").arg(t).arg(i)));
    // The 3 are the nodes from SetUp: the root, the placeholder and the volume. The thread and
    // index in each name make 4 times 2000 different paths, so 8003 entries are expected and a
    // lost insertion would lower the count.
    EXPECT_EQ(tree.mMapTable().size(), 3 + kThreads * kPerThread);
}

} // namespace
