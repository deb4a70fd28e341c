/*
 * Keeps the check boxes of the selective-sync tree consistent after a click. A box is 1 when
 * checked, 0 when unchecked and -1 when mixed. toggleCheckboxStateforNode() sets the clicked node,
 * walks up to correct its ancestors, passes the state down through expanded nodes and then asks
 * the delegate to reload. The controller owns the root and the placeholder, and both are given a
 * pointer to its path map.
 */
#include "sync/SyncTreeViewController.h"

#include <algorithm>

namespace {

bool anyChildIn(const SyncTreeViewNode *node, std::initializer_list<int> states)
{
    const SyncTreeViewNode::Children *children = node->getChildren();
    // A node without a child list has nothing that could break a walk; allChildrenAre() likewise
    // counts it as uniform.
    if (!children)
        return false;
    return std::any_of(children->begin(), children->end(), [&](const auto &child) {
        return std::find(states.begin(), states.end(), child->checkState()) != states.end();
    });
}

bool allChildrenAre(const SyncTreeViewNode *node, int state)
{
    const SyncTreeViewNode::Children *children = node->getChildren();
    if (!children)
        return true;
    return std::all_of(children->begin(), children->end(),
                       [&](const auto &child) { return child->checkState() == state; });
}

// From the first ancestor that has a child in one of the states, it and
// every ancestor above become mixed; below it each becomes definite.
void walkUpDefinite(SyncTreeViewNode *from, int definite, std::initializer_list<int> breaking)
{
    SyncTreeViewNode *ancestor = from;
    // Goes bottom-up, so each ancestor is judged after the child below it has its new state.
    // Unchecking one of two checked boxes finds the other still 1, so their parent and all above
    // it become -1.
    for (; ancestor; ancestor = ancestor->parentNode()) {
        if (anyChildIn(ancestor, breaking))
            break;
        ancestor->setCheckBoxState(definite);
    }
    for (; ancestor; ancestor = ancestor->parentNode())
        ancestor->setCheckBoxState(-1);
}

// Each ancestor whose children are all in the state takes it; the walk
// stops at the first that is not.
void walkUpWhileAll(SyncTreeViewNode *from, int state)
{
    for (SyncTreeViewNode *ancestor = from; ancestor; ancestor = ancestor->parentNode()) {
        // Stopping is enough, because the callers start from a mixed parent, which simply stays
        // mixed while its children differ.
        if (!allChildrenAre(ancestor, state))
            return;
        ancestor->setCheckBoxState(state);
    }
}

} // namespace

SyncTreeViewController::~SyncTreeViewController()
{
    // The nodes were given a pointer to mMap, so they are destroyed while the map still exists.
    mRoot.reset();
    mDummy.reset();
}

void SyncTreeViewController::setRootNodeWithPath(const QString &path)
{
    const QString root = QStringLiteral("root");
    mRoot = std::make_unique<SyncTreeViewNode>(path, nullptr, -1, true, root, root, root, &mMap);
}

void SyncTreeViewController::setDummyNodeWithMessage(const QString &message)
{
    mDummy = std::make_unique<SyncTreeViewNode>(message, nullptr, -1, false, QString(), QString(), QString(), &mMap);
}

void SyncTreeViewController::clearAllNodes()
{
    if (!mRoot)
        return;
    mRoot->setChildren({});
    mRoot.reset();
    // Cleared after the nodes are gone, so getNodeForPath() cannot hand out a pointer to a
    // destroyed one.
    mMap.clear();
}

void SyncTreeViewController::clearRootNode()
{
    mRoot.reset();
}

void SyncTreeViewController::toggleCheckboxStateforNode(SyncTreeViewNode *node)
{
    if (!node)
        return;
    SyncTreeViewNode *parent = node->parentNode();
    // Both states are read before anything changes, as the branches depend on the pair as it was
    // at the click.
    const int s = node->checkState();
    // A missing parent counts as 0 here, so the second branch also tests parent to let an
    // unchecked root reach the last one.
    const int p = parent ? parent->checkState() : 0;
    if (s == 1 && p == 1) {
        node->setCheckBoxState(0);
        walkUpDefinite(parent, 0, {1});
    } else if (s == 0 && p == 0 && parent) {
        node->setCheckBoxState(1);
        walkUpDefinite(parent, 1, {0, -1});
    } else if ((s == 0 || s == -1) && p == -1) {
        node->setCheckBoxState(1);
        // With siblings at 1, checking the last unchecked box turns the mixed parent to 1 and the
        // walk goes on; if a sibling is still 0, the parent stays -1.
        walkUpWhileAll(parent, 1);
    } else if (s == 1 && p == -1) {
        node->setCheckBoxState(0);
        walkUpWhileAll(parent, 0);
    } else if (!parent) {
        // A mixed root becomes checked, and only a checked one becomes unchecked.
        node->setCheckBoxState(s == -1 || s == 0 ? 1 : 0);
    }
    // Runs before the reload, so the window redraws with the children's new states.
    if (node->isExpanded())
        updateChildNode(node);
    if (mDelegate)
        mDelegate->reloadData();
}

void SyncTreeViewController::updateChildNode(SyncTreeViewNode *node)
{
    if (!node || node == mDummy.get() || !node->getChildren())
        return;
    const int state = node->checkState();
    // A mixed state does not say what any single child should be, so it is not passed down.
    if (state != 0 && state != 1)
        return;
    for (const auto &child : *node->getChildren()) {
        child->setCheckBoxState(state);
        // A collapsed child takes the state itself, but its own children are not visited.
        if (child->isExpanded())
            updateChildNode(child.get());
    }
}
