/*
 * Checks the tree in memory, with no service behind it: the fixture builds seven folder nodes,
 * sets their check states directly, calls the controller and compares the states that result. A
 * state is 1 for checked, 0 for unchecked and -1 for mixed. Nodes are owned by their parent's
 * child list and found by path through the controller's map, so dropping a child list must also
 * drop its map entries. A click works both ways from its node, down to the children and up to the
 * root.
 */
#include "sync/SyncTreeViewController.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>

// The selective-sync tree: paths and the dictionary, the click rules on a
// three-level fixture, the push-down and the listing order.

namespace {

// Counts reloads so that a test can demand exactly one for each click.
class Reloads : public SyncTreeViewDelegate {
public:
    void reloadData() override { ++count; }
    int count = 0;
};

// "/" > "/g" > "/g/p" > "/g/p/n" and a sibling at each level: "/g/p/s",
// "/g/q", "/h".
class SyncTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.setDelegate(&reloads);
        tree.setRootNodeWithPath(QStringLiteral("/"));
        tree.setDummyNodeWithMessage(QStringLiteral("Loading..."));
        g = add(tree.mRootItem(), QStringLiteral("/g"));
        h = add(tree.mRootItem(), QStringLiteral("/h"));
        p = add(g, QStringLiteral("/g/p"));
        q = add(g, QStringLiteral("/g/q"));
        n = add(p, QStringLiteral("/g/p/n"));
        s = add(p, QStringLiteral("/g/p/s"));
    }
    // Nothing here enters the node in the map; the constructor does so through the pointer it is
    // given, which is why getNodeForPath() finds these nodes.
    SyncTreeViewNode *add(SyncTreeViewNode *parent, const QString &path, bool folder = true)
    {
        auto node = std::make_unique<SyncTreeViewNode>(path, parent, 0, folder, QString(), QString(), QString(),
                                                       &tree.mMapTable());
        SyncTreeViewNode *raw = node.get();
        parent->children().push_back(std::move(node));
        return raw;
    }
    // States of n, s, p, q, g, h, root.
    void set(std::initializer_list<int> states)
    {
        // Takes at most seven values, one for each slot of this array; with fewer, the remaining
        // nodes keep their state.
        SyncTreeViewNode *nodes[] = {n, s, p, q, g, h, tree.mRootItem()};
        int i = 0;
        for (int state : states)
            nodes[i++]->setCheckBoxState(state);
    }
    std::vector<int> states() const
    {
        return {n->checkState(), s->checkState(), p->checkState(), q->checkState(),
                g->checkState(), h->checkState(), tree.mRootItem()->checkState()};
    }

    SyncTreeViewController tree;
    Reloads reloads;
    // Borrowed pointers: once p's children are replaced, n and s dangle, and after clearAllNodes()
    // all six do.
    SyncTreeViewNode *g = nullptr, *h = nullptr, *p = nullptr, *q = nullptr, *n = nullptr, *s = nullptr;
};

} // namespace

TEST_F(SyncTree, PathsAndTheDictionary)
{
    EXPECT_EQ(n->fullPath(), QStringLiteral("/g/p/n"));
    EXPECT_EQ(n->relativePath(), QStringLiteral("n"));
    EXPECT_EQ(tree.getNodeForPath(QStringLiteral("/g/p/n")), n);
    EXPECT_EQ(tree.getNodeForPath(QStringLiteral("/")), tree.mRootItem());
    EXPECT_EQ(tree.getNodeForPath(QStringLiteral("Loading...")), tree.mDummyNode());
    // A refreshed folder's old children leave the dictionary with it.
    p->setChildren({});
    EXPECT_EQ(tree.getNodeForPath(QStringLiteral("/g/p/n")), nullptr);
    tree.clearAllNodes();
    EXPECT_EQ(tree.mRootItem(), nullptr);
    EXPECT_TRUE(tree.mMapTable().isEmpty());
}

// In the first case n goes from 1 to 0 while s stays 1, so p turns -1, and that mixed child makes
// g and then the root -1, though q and h stay 1. In the second, s is already 0, so clearing n
// empties p, then g, then the root. Clicking the mixed p sets it to 1 and pushes 1 down to n,
// while g stays -1 because q is 0. Where a parent's plain state contradicts the clicked child, as
// with n checked under an unchecked p, the click changes nothing.
TEST_F(SyncTree, TheClickRules)
{
    // Before: n, s, p, q, g, h, root; the node clicked; after.
    struct Case {
        const char *name;
        std::vector<int> before;
        char clicked;
        std::vector<int> after;
    } cases[] = {
        {"checked beside a checked sibling", {1, 1, 1, 1, 1, 1, 1}, 'n', {0, 1, -1, 1, -1, 1, -1}},
        {"the only checked child", {1, 0, 1, 0, 1, 0, 1}, 'n', {0, 0, 0, 0, 0, 0, 0}},
        {"the only checked child, a checked uncle", {1, 0, 1, 1, 1, 0, 1}, 'n', {0, 0, 0, 1, -1, 0, -1}},
        {"unchecked under unchecked", {0, 0, 0, 0, 0, 0, 0}, 'n', {1, 0, -1, 0, -1, 0, -1}},
        {"unchecked, every level complete", {0, 1, 0, 1, 0, 1, 0}, 'n', {1, 1, 1, 1, 1, 1, 1}},
        {"unchecked under mixed, siblings checked", {0, 1, -1, 1, -1, 0, -1}, 'n', {1, 1, 1, 1, 1, 0, -1}},
        {"mixed under mixed, pushed down", {0, 1, -1, 0, -1, 0, -1}, 'p', {1, 1, 1, 0, -1, 0, -1}},
        {"checked under mixed, the rest unchecked", {1, 0, -1, 0, -1, 0, -1}, 'n', {0, 0, 0, 0, 0, 0, 0}},
        {"checked under mixed, a checked uncle", {1, 0, -1, 1, -1, 0, -1}, 'n', {0, 0, 0, 1, -1, 0, -1}},
        {"checked under unchecked", {1, 0, 0, 0, 0, 0, 0}, 'n', {1, 0, 0, 0, 0, 0, 0}},
        {"unchecked under checked", {0, 1, 1, 1, 1, 1, 1}, 'n', {0, 1, 1, 1, 1, 1, 1}},
        {"the root checked", {1, 1, 1, 1, 1, 1, 1}, 'r', {0, 0, 0, 0, 0, 0, 0}},
        {"the root mixed", {0, 1, -1, 0, -1, 0, -1}, 'r', {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one tree, so each starts with these two leaves collapsed, whatever the case
        // before left.
        for (SyncTreeViewNode *node : {n, s})
            node->setIsExpanded(false);
        set({c.before[0], c.before[1], c.before[2], c.before[3], c.before[4], c.before[5], c.before[6]});
        SyncTreeViewNode *clicked = c.clicked == 'n' ? n : c.clicked == 'p' ? p : tree.mRootItem();
        // The count runs on across cases, so only the difference is compared; even a click that
        // changes no state must reload once.
        const int reloaded = reloads.count;
        tree.toggleCheckboxStateforNode(clicked);
        EXPECT_EQ(states(), c.after);
        EXPECT_EQ(reloads.count, reloaded + 1);
    }
}

TEST_F(SyncTree, ChildrenCountsAndThePushDown)
{
    SyncTreeViewNode *unlisted = h;
    EXPECT_FALSE(unlisted->hasChildren());
    EXPECT_EQ(unlisted->numberOfChildren(), 0);
    EXPECT_TRUE(unlisted->isExpanded());
    SyncTreeViewNode *file = add(q, QStringLiteral("/g/q/f.txt"), false);
    // A file answers -1, which tells it apart from a folder with no children, which answers 0.
    EXPECT_EQ(file->numberOfChildren(), -1);

    set({1, 0, -1, 0, -1, 0, -1});
    tree.updateChildNode(p);
    EXPECT_EQ(n->checkState(), 1) << "a mixed node leaves its children";
    // The plain 0 is pushed through p, mixed until now, to n and s. The push only goes down: the
    // root keeps its -1 although everything below it is now 0.
    g->setCheckBoxState(0);
    tree.updateChildNode(g);
    EXPECT_EQ(states(), (std::vector<int>{0, 0, 0, 0, 0, 0, -1}));
    tree.updateChildNode(tree.mDummyNode());
}

TEST_F(SyncTree, TheListingOrderPutsFoldersFirstAndNumbersByValue)
{
    // Fixes the locale so that the expected order does not depend on the machine's settings.
    QLocale::setDefault(QLocale::c());
    SyncTreeViewNode::Children list;
    for (const auto &[name, folder] : std::initializer_list<std::pair<const char *, bool>>{
             {"b.txt", false}, {"A10", true}, {"a2", true}, {"B", true}, {"a.txt", false}})
        list.push_back(std::make_unique<SyncTreeViewNode>(QStringLiteral("/x/") + QLatin1String(name), g, 0, folder,
                                                          QString(), QString(), QString(), nullptr));
    // Plain character order would put A10 and B before a2. Here case is ignored and digits compare
    // as numbers, so a2 precedes A10 because 2 is less than 10, and both files follow the folders.
    std::stable_sort(list.begin(), list.end(), &SyncTreeViewNode::listedBefore);
    QStringList names;
    for (const auto &node : list)
        names << node->relativePath();
    EXPECT_EQ(names, (QStringList{"a2", "A10", "B", "a.txt", "b.txt"}));
}
