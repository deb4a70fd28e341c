#include "sync/SelectiveSyncStateList.h"

#include <gtest/gtest.h>

// The selective-sync state list without a window: what a listing adds, what
// a click changes, when Save asks, and how reset puts states back.

namespace {

class NoReload : public SyncTreeViewDelegate {
public:
    void reloadData() override {}
};

QVariantMap folderRow(const QString &path, const QString &type = QStringLiteral("D"))
{
    return {{"FileName", path}, {"FileType", type}, {"FileSize", "2048"}, {"VersionInfo", "3"},
            {"FileModificationDate", "2024/01/15 10:30:00"}};
}

// "/" > "/g" > "/g/p" > "/g/p/n" with siblings "/g/p/s", "/g/q" and "/h",
// each level filled as a listing fills it.
class SelectiveSyncState : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.setDelegate(&noReload);
        tree.setRootNodeWithPath(QStringLiteral("/"));
    }
    void listAll()
    {
        list(QStringLiteral("/"), {"/g", "/h"});
        list(QStringLiteral("/g"), {"/g/p", "/g/q"});
        list(QStringLiteral("/g/p"), {"/g/p/n", "/g/p/s"});
    }
    void list(const QString &folder, const QStringList &paths)
    {
        QVariantList rows;
        for (const QString &path : paths)
            rows.append(folderRow(path));
        listRows(folder, rows);
    }
    void listRows(const QString &folder, const QVariantList &rows)
    {
        SyncTreeViewNode *parent = tree.getNodeForPath(folder);
        ASSERT_NE(parent, nullptr) << folder.toStdString();
        parent->setChildren(states.addListedRows(tree, parent, rows, [this](const QString &line) { traced << line; }));
        parent->setIsExpanded(true);
    }
    SyncTreeViewNode *node(const char *path) { return tree.getNodeForPath(QString::fromLatin1(path)); }
    int box(const char *path) { return node(path)->checkState(); }
    QString entry(const char *path) const { return states.stateOf(QString::fromLatin1(path)); }
    // A click as the window makes it: the tree's rules, then the list's.
    void click(const char *path)
    {
        SyncTreeViewNode *n = node(path);
        tree.toggleCheckboxStateforNode(n);
        states.toggleItemState(n, n->checkState() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QStringList childNames(const char *path)
    {
        QStringList names;
        for (const auto &child : node(path)->children())
            names << child->relativePath();
        return names;
    }

    NoReload noReload;
    SyncTreeViewController tree;
    SelectiveSyncStateList states;
    QStringList traced;
};

TEST_F(SelectiveSyncState, ListingAddsCheckedFoldersWithTheirTextsInOrder)
{
    listRows(QStringLiteral("/"), {folderRow("/A10"), folderRow("/a2"), folderRow("/file.txt", "F"), folderRow("/b")});
    EXPECT_EQ(childNames("/"), QStringList({"a2", "A10", "b", "file.txt"}));
    EXPECT_EQ(box("/a2"), 1);
    EXPECT_EQ(entry("/a2"), "1");
    EXPECT_EQ(node("/a2")->getFileSize(), "-");
    EXPECT_EQ(node("/a2")->getModificationDate(), "01-15-2024 10:30");
    EXPECT_EQ(node("/a2")->getFileVersion(), "3");
    EXPECT_TRUE(node("/file.txt")->isAFile());
    EXPECT_NE(node("/file.txt")->getFileSize(), "-");
}

TEST_F(SelectiveSyncState, ListingLeavesOutTheReservedFolderAndNamesThatAreNotOnePlainComponent)
{
    listRows(QStringLiteral("/"),
             {folderRow("/Out of Box"), folderRow("/Out of Box/inner"), folderRow("/Out of Boxes"), folderRow("/.."),
              folderRow("/."), folderRow("/a/b"), folderRow("/"), folderRow(QStringLiteral("/bell\x07")),
              folderRow("/elsewhere/x"), folderRow("/ok")});
    EXPECT_EQ(childNames("/"), QStringList({"ok", "Out of Boxes"}));
    EXPECT_EQ(node("/.."), nullptr);
    EXPECT_EQ(states.entries().size(), 2);
    EXPECT_EQ(traced.size(), 6) << traced.join('\n').toStdString();
}

TEST_F(SelectiveSyncState, ListedFolderTakesItsRecordedOrItsParentsState)
{
    states.loadFromMap({{"/g", "0"}, {"/h", "-1"}, {"/h/m", "-1"}, {"/h/k", "0"}});
    list(QStringLiteral("/"), {"/g", "/h"});
    EXPECT_EQ(box("/g"), 0);
    EXPECT_EQ(box("/h"), -1);

    // Under an unchecked folder a new one is unchecked and recorded so.
    list(QStringLiteral("/g"), {"/g/p"});
    EXPECT_EQ(box("/g/p"), 0);
    EXPECT_EQ(entry("/g/p"), "0");

    // Under a mixed folder: the recorded state, else checked.
    list(QStringLiteral("/h"), {"/h/m", "/h/k", "/h/new"});
    EXPECT_EQ(box("/h/m"), -1);
    EXPECT_EQ(box("/h/k"), 0);
    EXPECT_EQ(box("/h/new"), 1);
    EXPECT_EQ(entry("/h/new"), "1");
}

TEST_F(SelectiveSyncState, RecordedMixedWinsOverACheckedOrUncheckedParent)
{
    states.loadFromMap({{"/g", "1"}, {"/g/p", "-1"}, {"/h", "0"}, {"/h/x", "-1"}});
    list(QStringLiteral("/"), {"/g", "/h"});
    list(QStringLiteral("/g"), {"/g/p"});
    list(QStringLiteral("/h"), {"/h/x"});
    EXPECT_EQ(box("/g/p"), -1);
    EXPECT_EQ(box("/h/x"), -1);
}

TEST_F(SelectiveSyncState, ClicksChangeTheEntriesOfTheNodeBelowAndAbove)
{
    listAll();
    // Unchecking a folder under a checked parent: it and its subtree "0",
    // the parent and above "-1".
    click("/g/p");
    EXPECT_EQ(entry("/g/p"), "0");
    EXPECT_EQ(entry("/g/p/n"), "0");
    EXPECT_EQ(entry("/g/p/s"), "0");
    EXPECT_EQ(entry("/g"), "-1");
    EXPECT_EQ(box("/g"), -1);
    EXPECT_EQ(entry("/h"), "1");

    // Unchecking every sub-folder of a checked folder leaves it mixed.
    click("/g/q");
    EXPECT_EQ(entry("/g/q"), "0");
    EXPECT_EQ(entry("/g"), "-1");
    EXPECT_EQ(box("/g"), -1);

    // Checking them back makes the folder checked again.
    click("/g/p");
    click("/g/q");
    EXPECT_EQ(entry("/g/p/n"), "1");
    EXPECT_EQ(entry("/g"), "1");
    EXPECT_EQ(box("/g"), 1);
}

TEST_F(SelectiveSyncState, UnlistedSubtreeFollowsByPathWholeComponentsOnly)
{
    list(QStringLiteral("/"), {"/a", "/ab"});
    states.append(QStringLiteral("/a/deep"), QStringLiteral("1"));
    states.append(QStringLiteral("/ab/deep"), QStringLiteral("1"));
    click("/a");
    EXPECT_EQ(entry("/a/deep"), "0");
    EXPECT_EQ(entry("/ab/deep"), "1");
    EXPECT_EQ(entry("/ab"), "1");
}

TEST_F(SelectiveSyncState, AncestorRuleCountsOnlyTheEntriesBelowTheParent)
{
    // "/a/x" unchecked and its sibling "/a/y" checked; "/ab" is no child of "/a".
    list(QStringLiteral("/"), {"/a", "/ab"});
    list(QStringLiteral("/a"), {"/a/x"});
    click("/a/x");
    states.append(QStringLiteral("/ab/z"), QStringLiteral("0"));
    // Only "/a/x" lies below "/a": all its entries are "0", so "/a" is mixed.
    EXPECT_EQ(entry("/a"), "-1");
    click("/a/x");
    EXPECT_EQ(entry("/a"), "1");
    EXPECT_TRUE(states.areAllChildsHaveSameState(QStringLiteral("/a"), QStringLiteral("1")));
    EXPECT_FALSE(states.areAllChildsHaveSameState(QStringLiteral("/a"), QStringLiteral("0")));
}

TEST_F(SelectiveSyncState, TwoEntriesWithOnePathMoveTogetherAndTheLaterWinsInTheMap)
{
    states.loadFromMap({{"/g", "1"}});
    states.append(QStringLiteral("/g"), QStringLiteral("0"));
    EXPECT_EQ(states.toMap(), QVariantMap({{"/g", "0"}}));
    states.updatePlistWithToggleState(QStringLiteral("/g"), QStringLiteral("1"));
    EXPECT_EQ(states.entries().at(0).state, "1");
    EXPECT_EQ(states.entries().at(1).state, "1");
}

TEST_F(SelectiveSyncState, SaveAsksOnlyForNewFoldersOrAFolderNoLongerSynced)
{
    struct Case {
        const char *name;
        QVariantMap map;
        QList<SelectiveSyncStateList::Entry> entries;
        bool prompt;
        bool differs;
    };
    const QList<Case> cases = {
        {"unchanged", {{"/a", "1"}}, {{"/a", "1"}}, false, false},
        {"more entries than the map", {{"/a", "1"}}, {{"/a", "1"}, {"/b", "1"}}, true, true},
        {"a first save", {}, {{"/a", "1"}}, true, true},
        {"synced to not synced", {{"/a", "1"}, {"/b", "1"}}, {{"/a", "0"}, {"/b", "1"}}, true, true},
        {"not synced to synced", {{"/a", "0"}}, {{"/a", "1"}}, false, true},
        {"mixed to not synced", {{"/a", "-1"}}, {{"/a", "0"}}, false, true},
    };
    for (const Case &c : cases) {
        states.entries() = c.entries;
        EXPECT_EQ(states.savePromptDue(c.map), c.prompt) << c.name;
        EXPECT_EQ(states.differsFrom(c.map), c.differs) << c.name;
    }
}

TEST_F(SelectiveSyncState, ResetPutsSavedStatesBackAndSettlesFoldersFirstListedHere)
{
    const QVariantMap map = {{"/g", "-1"}, {"/g/p", "1"}, {"/h", "1"}};
    states.loadFromMap(map);
    list(QStringLiteral("/"), {"/g", "/h", "/t"});
    list(QStringLiteral("/g"), {"/g/p", "/g/new"});
    list(QStringLiteral("/g/p"), {"/g/p/n"});
    click("/g/p");
    click("/g/new");
    click("/t");
    ASSERT_EQ(entry("/g/p"), "0");
    ASSERT_EQ(entry("/g/new"), "0");
    ASSERT_EQ(entry("/t"), "0");

    EXPECT_TRUE(states.resetChanges(map, tree));
    // Saved: back to the map's state, node and entry.
    EXPECT_EQ(entry("/g/p"), "1");
    EXPECT_EQ(box("/g/p"), 1);
    // New under a mixed saved ancestor and unchecked here: checked.
    EXPECT_EQ(entry("/g/new"), "1");
    EXPECT_EQ(box("/g/new"), 1);
    // New below a checked saved ancestor: the ancestor's state.
    EXPECT_EQ(entry("/g/p/n"), "1");
    // A new top-level folder counts as under a mixed one.
    EXPECT_EQ(entry("/t"), "1");
    EXPECT_EQ(box("/t"), 1);
    // The root follows its children.
    EXPECT_EQ(tree.mRootItem()->checkState(), -1);
    EXPECT_FALSE(states.resetChanges(map, tree));
}

TEST_F(SelectiveSyncState, RootBoxFollowsItsChildren)
{
    list(QStringLiteral("/"), {"/a", "/b"});
    SelectiveSyncStateList::setRootNodeState(tree);
    EXPECT_EQ(tree.mRootItem()->checkState(), 1);
    node("/b")->setCheckBoxState(0);
    SelectiveSyncStateList::setRootNodeState(tree);
    EXPECT_EQ(tree.mRootItem()->checkState(), -1);
    node("/a")->setCheckBoxState(0);
    SelectiveSyncStateList::setRootNodeState(tree);
    EXPECT_EQ(tree.mRootItem()->checkState(), 0);
    node("/a")->setCheckBoxState(-1);
    node("/b")->setCheckBoxState(-1);
    SelectiveSyncStateList::setRootNodeState(tree);
    EXPECT_EQ(tree.mRootItem()->checkState(), -1);
}

} // namespace
