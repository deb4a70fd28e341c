/*
 * Keeps the ticks of a backup-set tree in two places: the check states of the rows in mMap (1 on,
 * 0 off, -1 mixed) and mSaved, a sorted set of chosen paths held apart from the rows, such as
 * those below a folder not yet opened. A toggle picks a rule from the states of a row and its
 * parent, sets the row, then its open children, then its ancestors, and finally trims mSaved and
 * tells the delegate to redraw. The backup set is read back by joining the topmost ticked rows
 * with mSaved. mMutex guards mSaved and mHistory; some methods lock it again while holding it, so
 * it has to be recursive.
 */
#include "backupset/TreeViewController.h"

#include "foundation/system/HCUtilityVolumes.h"
#include "platform/HomeFolders.h"
#include "platform/MainThread.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// "/a/b//" becomes "/a/b", while a lone "/" stays as it is, since the loop stops at one character.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Looks at direct children only; a node without children gives false for either test.
bool anyChild(const TreeViewNodePtr &node, bool (*test)(qint64))
{
    for (const TreeViewNodePtr &child : node->childList()) {
        if (test(child->checkState()))
            return true;
    }
    return false;
}

bool isChecked(qint64 state) { return state == 1; }

// Searches to any depth, through unticked and mixed rows too. The state of the given node itself
// does not count.
bool holdsTickedRow(const TreeViewNodePtr &node)
{
    for (const TreeViewNodePtr &child : node->childList()) {
        if (child->checkState() == 1 || holdsTickedRow(child))
            return true;
    }
    return false;
}
// A mixed row counts as not checked, so one mixed child is enough to keep a folder from being
// fully ticked.
bool isNotChecked(qint64 state) { return state != 1; }

} // namespace

TreeViewController::TreeViewController() = default;

TreeViewController::~TreeViewController() = default;

void TreeViewController::setRootNodeWithPath(const QString &path)
{
    // The root starts mixed.
    mRoot = TreeViewNode::create(path, nullptr, -1, true, QStringLiteral("root"), QString(), QStringLiteral("root"),
                                 &mMap);
}

// The message row shares mMap with the real rows, so code that collects ticked rows has to leave
// mDummy out.
void TreeViewController::setDummyNodeWithMessage(const QString &message)
{
    mDummy = TreeViewNode::create(message, nullptr, -1, false, QString(), QString(), QString(), &mMap);
}

// Tree paths carry the startup volume in front: with a volume path of "/V" and a home of "/home/u"
// the node path is "/V/home/u".
QString TreeViewController::homeFolderNodePath()
{
    return platform::StartupVolume::path() + QDir::homePath();
}

// The kind of delegate decides this; without a delegate the cast gives null and the tree counts as
// not local.
bool TreeViewController::isLocalTree() const
{
    return dynamic_cast<LocalTreeDelegate *>(mDelegate) != nullptr;
}

bool TreeViewController::rootIsMountRoot() const
{
    return mRoot && mRoot->fullPath() == platform::MountRoot::path();
}

// Null when the tree has no row for that folder, so callers test the result before using it.
TreeViewNodePtr TreeViewController::homeStandardNode(const QString &relative) const
{
    return mMap.value(homeFolderNodePath() + QLatin1Char('/') + relative);
}

// Standard folders are not in the home folder's child list, so anyChild misses them and they are
// looked up by path. A mixed one counts too. For a folder other than home the answer is false.
bool TreeViewController::holdsTickedStandardFolder(const TreeViewNodePtr &folder) const
{
    if (folder->fullPath() != homeFolderNodePath())
        return false;
    for (const QString &name : platform::HomeFolders::standardFolders()) {
        const TreeViewNodePtr standard = homeStandardNode(name);
        if (standard && standard->checkState() != 0)
            return true;
    }
    return false;
}

// The caller holds mMutex. The added slash keeps "/a/bc" when "/a/b" is given, and the path itself
// also stays. Paths with a common prefix stand together in the sorted set, so the loop can stop at
// the first one that does not match.
void TreeViewController::eraseSavedBelow(const QString &path)
{
    const QString below = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    auto it = mSaved.lower_bound(below);
    while (it != mSaved.end() && it->startsWith(below))
        it = mSaved.erase(it);
}

bool TreeViewController::hasSavedPathBelow(const QString &path)
{
    QMutexLocker locker(&mMutex);
    const QString below = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    // The first path not before the prefix tells it all: if that one does not start with it, no
    // other saved path does.
    const auto it = mSaved.lower_bound(below);
    return it != mSaved.end() && it->startsWith(below);
}

// Test and removal happen under one lock, so of several callers asking for the same path only one
// gets true.
bool TreeViewController::takeSavedPath(const QString &path)
{
    QMutexLocker locker(&mMutex);
    return mSaved.erase(path) > 0;
}

// The paths must come in the order of mSaved, because the iterator only moves forward and a path
// behind it would be missed. A duplicate is taken once. Paths that are not saved are passed over
// without a trace in the result.
std::vector<SavedPathSet::node_type> TreeViewController::takeSavedPaths(const QStringList &sortedPaths)
{
    std::vector<SavedPathSet::node_type> taken;
    QMutexLocker locker(&mMutex);
    if (sortedPaths.isEmpty())
        return taken;
    taken.reserve(sortedPaths.size());
    auto it = mSaved.lower_bound(sortedPaths.first());
    for (const QString &path : sortedPaths) {
        // Usually the next path is a step or two on; a search past many
        // saved paths in between (those of subfolders).
        for (int step = 0; step < 8 && it != mSaved.end() && *it < path; ++step)
            ++it;
        if (it != mSaved.end() && *it < path)
            it = mSaved.lower_bound(path);
        if (it == mSaved.end())
            break;
        if (*it == path) {
            // The next position is fetched first, as extract makes the iterator to the taken
            // element invalid.
            const auto next = std::next(it);
            taken.push_back(mSaved.extract(it));
            it = next;
        }
    }
    return taken;
}

// Splits the saved paths below a folder into its direct entries, numbered in sorted order, and the
// names of entries with saved paths deeper down. With "/a/b", "/a/c/d" and "/a/c/e" saved, "/a"
// gives b with number 0 in saved and c in holding. A name can be in both.
TreeViewController::SavedEntries TreeViewController::savedEntriesOf(const QString &folder)
{
    SavedEntries entries;
    const QString below = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QMutexLocker locker(&mMutex);
    for (auto it = mSaved.lower_bound(below); it != mSaved.end() && it->startsWith(below);) {
        const QStringView rest = QStringView(*it).mid(below.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            entries.saved.insert(rest.toString(), entries.saved.size());
            ++it;
            continue;
        }
        // The name is copied out before the iterator moves on, as rest only views the saved
        // string.
        const QString name = rest.left(slash).toString();
        entries.holding.insert(name);
        // Past the entry's saved paths in one step: "0" comes right after "/".
        it = mSaved.lower_bound(below + name + QLatin1Char('0'));
    }
    return entries;
}

bool TreeViewController::savedSetIsEmpty()
{
    QMutexLocker locker(&mMutex);
    return mSaved.empty();
}

// Hands out a copy made under the lock, so the caller can walk it while the set changes.
SavedPathSet TreeViewController::mBackupSet()
{
    QMutexLocker locker(&mMutex);
    return mSaved;
}

void TreeViewController::setMBackupSet(const SavedPathSet &paths)
{
    QMutexLocker locker(&mMutex);
    mSaved = paths;
}

void TreeViewController::addSavedPath(const QString &path)
{
    QMutexLocker locker(&mMutex);
    mSaved.insert(path);
}

bool TreeViewController::savedSetContains(const QString &path)
{
    QMutexLocker locker(&mMutex);
    return mSaved.count(path) > 0;
}

QSet<QString> TreeViewController::getHistorySet()
{
    QMutexLocker locker(&mMutex);
    return mHistory;
}

void TreeViewController::setHistorySet(const QSet<QString> &history)
{
    QMutexLocker locker(&mMutex);
    mHistory = history;
}

// Includes the given node and goes up to the root. Used when a tick appears below folders that had
// none.
void TreeViewController::markAncestorsMixed(const TreeViewNodePtr &from)
{
    for (TreeViewNodePtr node = from; node; node = node->parent())
        node->setCheckBoxState(-1);
}

// Rules A and C untick a row, B and D tick it; they differ in the parent's state and so in what
// the ancestors need. A ticked row under a mixed parent is C and becomes 0; a mixed row under a
// mixed parent is D and becomes 1. Other pairs, such as a mixed row under a ticked parent, change
// nothing.
TreeViewController::Rule TreeViewController::applyToggle(const TreeViewNodePtr &node, bool homeRuleD)
{
    const qint64 state = node->checkState();
    const qint64 parentState = node->parentState();
    Rule rule = Rule::None;
    if (state == 1 && parentState == 1)
        rule = Rule::A;
    else if (state == 0 && parentState == 0)
        rule = Rule::B;
    else if ((state == 0 && (parentState == 1 || parentState == -1)) || (state == -1 && parentState == -1))
        rule = Rule::D;
    else if (state == 1 && parentState == -1)
        rule = Rule::C;
    if (rule == Rule::None)
        return rule;
    // The row's own state must be set before the walk up, as walkAncestors judges each ancestor by
    // the states of its children.
    node->setCheckBoxState(rule == Rule::A || rule == Rule::C ? 0 : 1);
    if (node->isExpanded())
        updateChildNode(node);
    walkAncestors(node, rule, homeRuleD);
    return rule;
}

// Rules A and B go up to the root and set each ancestor on the way. Rules C and D stop at the
// first ancestor that another child keeps as it is, since the ones above then need no change.
void TreeViewController::walkAncestors(const TreeViewNodePtr &node, Rule rule, bool homeRuleD)
{
    const bool local = isLocalTree();
    const QString home = local ? homeFolderNodePath() : QString();
    bool scanning = true;
    for (TreeViewNodePtr ancestor = node->parent(); ancestor; ancestor = ancestor->parent()) {
        switch (rule) {
        case Rule::A:
            // Once one ancestor is mixed, those above must be mixed too. The flag carries this up,
            // because isChecked does not see a mixed child. Unticking b in a ticked folder a that
            // also holds c makes a mixed and so all above it; if b is a's only child, a becomes 0
            // and the search goes on.
            if (!scanning) {
                ancestor->setCheckBoxState(-1);
            } else if (anyChild(ancestor, isChecked) || holdsTickedStandardFolder(ancestor)) {
                ancestor->setCheckBoxState(-1);
                scanning = false;
            } else {
                ancestor->setCheckBoxState(0);
            }
            break;
        case Rule::B:
            if (!scanning) {
                ancestor->setCheckBoxState(-1);
            } else if (anyChild(ancestor, isNotChecked)) {
                // Another child is still unticked or mixed, so the ancestor becomes mixed rather
                // than ticked.
                ancestor->setCheckBoxState(-1);
                scanning = false;
            } else {
                ancestor->setCheckBoxState(1);
            }
            break;
        case Rule::C:
            // The home folder may not drop to 0 while a standard folder or the mail folder is
            // ticked or mixed, and these have to be looked up apart from its child list.
            if (local && ancestor->fullPath() == home) {
                QStringList held = platform::HomeFolders::standardFolders();
                if (const QString mail = platform::HomeFolders::mailFolder(); !mail.isEmpty())
                    held << mail;
                for (const QString &folder : held) {
                    const TreeViewNodePtr standard = homeStandardNode(folder);
                    if (standard && standard->checkState() != 0)
                        return;
                }
            }
            // A ticked or mixed child left here keeps this ancestor mixed, and so those above it.
            if (anyChild(ancestor, [](qint64 s) { return s != 0; }))
                return;
            ancestor->setCheckBoxState(0);
            break;
        case Rule::D:
            // With one child not fully ticked the ancestor keeps its state, and the walk ends.
            if (anyChild(ancestor, isNotChecked))
                return;
            // With homeRuleD false, as in the removal of many paths, the home folder is judged by
            // its child list alone.
            if (local && homeRuleD && ancestor->fullPath() == home) {
                // Only the standard folders the home has: one that does not
                // exist has no node and cannot hold the home mixed for good.
                bool all = true;
                for (const QString &folder : platform::HomeFolders::standardFolders()) {
                    const TreeViewNodePtr standard = homeStandardNode(folder);
                    if (standard && standard->checkState() == 0)
                        all = false;
                }
                if (all)
                    ancestor->setCheckBoxState(1);
            } else {
                ancestor->setCheckBoxState(1);
            }
            break;
        case Rule::None:
            return;
        }
    }
}

// Runs after a toggle even when no rule applied. The root is put back to mixed whatever the walk
// up gave it.
void TreeViewController::finishToggle(const TreeViewNodePtr &node)
{
    if (mRoot)
        mRoot->setCheckBoxState(-1);
    if (mDelegate)
        mDelegate->reloadData();
    {
        QMutexLocker locker(&mMutex);
        const QString path = node->fullPath();
        // The size tells whether anything below was erased; the path's own entry goes only when
        // nothing was. With "/a/b" saved, toggling "/a" erases "/a/b"; with just "/a" saved, it
        // erases "/a".
        const auto sizeBefore = mSaved.size();
        eraseSavedBelow(path);
        if (mSaved.size() == sizeBefore)
            mSaved.erase(path);
    }
    // Only a delegate that also is a SavesOnToggleDelegate is told to save here; for others the
    // toggle ends with the redraw.
    if (mDelegate && dynamic_cast<SavesOnToggleDelegate *>(mDelegate))
        mDelegate->saveDataToDiskInBackground();
}

void TreeViewController::toggleCheckboxStateforNode(const TreeViewNodePtr &node)
{
    if (!node)
        return;
    applyToggle(node, true);
    finishToggle(node);
}

// Passes a state of 0 or 1 down through open folders. A mixed state is not copied, but open
// children are still visited, each handing on its own state. The children of a closed folder are
// not touched.
void TreeViewController::updateChildNode(const TreeViewNodePtr &node)
{
    if (!node || node->isAFile())
        return;
    const qint64 state = node->checkState();
    // The standard folders stand at the top, outside the home folder's list,
    // but they are its children: they take its state in every tree.
    if (node->fullPath() == homeFolderNodePath()) {
        for (const QString &folder : platform::HomeFolders::standardFolders()) {
            const TreeViewNodePtr standard = homeStandardNode(folder);
            if (!standard)
                continue;
            if (state == 0 || state == 1)
                standard->setCheckBoxState(state);
            if (standard->isExpanded())
                updateDummyNodeChild(standard);
        }
    }
    for (const TreeViewNodePtr &child : node->childList()) {
        if (state == 0 || state == 1)
            child->setCheckBoxState(state);
        if (child->isExpanded())
            updateChildNode(child);
    }
}

// The same walk as updateChildNode without the home folder step, for use below a standard folder.
void TreeViewController::updateDummyNodeChild(const TreeViewNodePtr &node)
{
    if (!node || node->isAFile())
        return;
    const qint64 state = node->checkState();
    for (const TreeViewNodePtr &child : node->childList()) {
        if (state == 0 || state == 1)
            child->setCheckBoxState(state);
        if (child->isExpanded())
            updateDummyNodeChild(child);
    }
}

// Adds a path to the set by the closest thing known about it: its own row is ticked, an open
// parent gets a new row, and below a closed parent or a farther ancestor the path goes into
// mSaved. Nothing is added where a saved ancestor already covers it.
void TreeViewController::addNodeWithPath(const QString &givenPath, qint64 checkBoxState, bool isDir,
                                         const QString &fileSize, const QString &fileVersion,
                                         const QVariant &modificationDate)
{
    if (!mRoot)
        return;
    const QString path = withoutTrailingSlash(givenPath);
    if (const TreeViewNodePtr existing = mMap.value(path)) {
        if (existing->checkState() != 1)
            toggleCheckboxStateforNode(existing);
        return;
    }
    QMutexLocker locker(&mMutex);
    const QString parentPath = treeParentPath(path);
    if (mSaved.count(parentPath))
        return;
    if (const TreeViewNodePtr parent = mMap.value(parentPath)) {
        if (parent->isExpanded()) {
            qint64 state = checkBoxState;
            // Below a ticked parent the new row is ticked whatever state was asked for. A tick
            // below an unticked parent first turns that parent and all above it mixed.
            if (parent->checkState() == 1) {
                state = 1;
            } else if (checkBoxState == 1 && parent->checkState() == 0) {
                markAncestorsMixed(parent);
                state = 1;
            }
            parent->appendChild(
                TreeViewNode::create(path, parent, state, isDir, fileSize, fileVersion, modificationDate, &mMap));
        } else {
            // A closed folder gets no row; the tick is remembered in mSaved instead. A ticked
            // parent already covers the path, so nothing is saved then.
            const qint64 parentState = parent->checkState();
            if (checkBoxState == 1 && parentState == 0)
                markAncestorsMixed(parent);
            if (checkBoxState == 1 && parentState != 1) {
                mSaved.insert(path);
                // The path now covers all below it, so saved paths deeper down would be
                // duplicates.
                eraseSavedBelow(path);
            }
        }
        if (mDelegate)
            mDelegate->reloadData();
        // The lock is released before the delegate is asked to save.
        locker.unlock();
        saveWithReload(false);
        return;
    }
    TreeViewNodePtr anchor;
    // Climbs to the nearest ancestor with a row. A saved ancestor on the way ends the call, and so
    // does reaching "/" without finding a row, though that still saves.
    for (QString ancestor = parentPath;; ancestor = treeParentPath(ancestor)) {
        if (mSaved.count(ancestor))
            return;
        if (ancestor.isEmpty() || ancestor == QLatin1String("/")) {
            locker.unlock();
            saveWithReload(false);
            return;
        }
        anchor = mMap.value(ancestor);
        if (anchor)
            break;
    }
    if (anchor == mRoot) {
        // The volume is the first component below the mount root.
        const QString mountRoot = platform::MountRoot::path();
        // The size test leaves out the mount root itself. With a mount root of "/m" and the path
        // "/m/vol/x/y", rest is "vol/x/y" and the volume "/m/vol". Its new row is mixed, as only
        // something below it is chosen.
        if (platform::StartupVolume::isAtOrBelow(path, mountRoot) && path.size() > mountRoot.size() + 1) {
            const QString rest = path.mid(mountRoot.size() + 1);
            const QString volume = mountRoot + QLatin1Char('/') + rest.section(QLatin1Char('/'), 0, 0);
            if (!mMap.contains(volume)) {
                mRoot->appendChild(TreeViewNode::create(volume, mRoot, -1, isDir, fileSize, fileVersion,
                                                        modificationDate, &mMap));
            }
            if (mDelegate)
                mDelegate->reloadData();
        }
    } else if (anchor->checkState() == 0) {
        // The row found was unticked but now has a chosen path below, which only a mixed state can
        // show.
        markAncestorsMixed(anchor);
        if (mDelegate)
            mDelegate->reloadData();
    }
    mSaved.insert(path);
    eraseSavedBelow(path);
    locker.unlock();
    saveWithReload(false);
}

// Drops a saved path that has no row and then unticks the mixed folders above it that hold nothing
// more. The root is left out of this.
void TreeViewController::removeSavedPathAndClean(const QString &path)
{
    QMutexLocker locker(&mMutex);
    mSaved.erase(path);
    TreeViewNodePtr nearest;
    for (QString ancestor = treeParentPath(path); !ancestor.isEmpty() && ancestor != QLatin1String("/");
         ancestor = treeParentPath(ancestor)) {
        nearest = mMap.value(ancestor);
        if (nearest)
            break;
    }
    // Only a mixed folder can have been mixed because of this path; a ticked or unticked one stays
    // as it is.
    if (!nearest || nearest->checkState() != -1)
        return;
    // A folder with a ticked or mixed row left below stays mixed.
    for (TreeViewNodePtr node = nearest; node && node != mRoot; node = node->parent()) {
        // hasSavedPathBelow locks mMutex a second time here. If "/a/b" goes while "/a/c" is saved,
        // "/a" stays mixed and the climb ends.
        if (hasSavedPathBelow(node->fullPath()) || holdsTickedRow(node))
            break;
        node->setCheckBoxState(0);
    }
}

// Takes a row and all below it off the tree while their ticks live on in mSaved. The root, having
// no parent, is refused.
void TreeViewController::removeRowsKeepingTicks(const QString &givenPath)
{
    const QString path = withoutTrailingSlash(givenPath);
    const TreeViewNodePtr node = mMap.value(path);
    if (!node || !node->parent())
        return;
    {
        QMutexLocker locker(&mMutex);
        const QString below = path + QLatin1Char('/');
        // Must run before removeTree, while the rows can still be read. Only the topmost ticked
        // row of a branch is saved: with "/a" and "/a/b" both ticked, "/a" goes in and "/a/b" does
        // not.
        mMap.forEach([&](const QString &key, const TreeViewNodePtr &row) {
            if ((key == path || key.startsWith(below)) && row != mDummy && row->checkState() == 1
                && row->parentState() != 1)
                mSaved.insert(key);
        });
        mMap.removeTree(path);
        node->parent()->removeChild(node.get());
    }
    if (mDelegate)
        mDelegate->reloadData();
}

// A path with a row goes through the toggle. One without a row can only be in mSaved and is taken
// out there.
void TreeViewController::removeNodeWithPath(const QString &givenPath)
{
    const QString path = withoutTrailingSlash(givenPath);
    if (const TreeViewNodePtr node = mMap.value(path)) {
        toggleCheckboxStateforNode(node);
        return;
    }
    if (savedSetContains(path))
        removeSavedPathAndClean(path);
    saveWithReload(false);
}

// Saves and redraws once at the end instead of for each path, which is why it uses applyToggle
// rather than the full toggle.
void TreeViewController::removeNodesWithPathArray(const QStringList &paths)
{
    const bool convertRealPaths = rootIsMountRoot();
    const QString mountRoot = platform::MountRoot::path();
    for (const QString &given : paths) {
        QString path = withoutTrailingSlash(given);
        // Under the mount root, rows are keyed by tree path, so a path from outside it is
        // converted first or the look-up would miss its row.
        if (convertRealPaths && !platform::StartupVolume::isAtOrBelow(path, mountRoot))
            path = platform::StartupVolume::treePath(path);
        if (const TreeViewNodePtr node = mMap.value(path)) {
            applyToggle(node, false);
            if (mRoot)
                mRoot->setCheckBoxState(-1);
            const QString full = node->fullPath();
            QMutexLocker locker(&mMutex);
            eraseSavedBelow(full);
            // Saved paths below go in any case, but the path's own saved entry goes only when it
            // no longer exists on disk.
            if (!QFileInfo::exists(platform::StartupVolume::diskPath(full)))
                mSaved.erase(full);
        } else if (savedSetContains(path)) {
            removeSavedPathAndClean(path);
        }
    }
    saveWithReload(true);
}

void TreeViewController::saveWithReload(bool reload)
{
    if (!mDelegate)
        return;
    mDelegate->saveHistoryDataToDisk();
    mDelegate->saveDataToDiskInBackground();
    if (reload)
        mDelegate->reloadData();
}

// With the topmost node gone nothing can remain chosen, so rows, history and saved paths are all
// cleared. When that node is the mount root, the delegate is also told to cancel its running
// operation.
void TreeViewController::deleteParentless(const TreeViewNodePtr &node)
{
    node->clearChildren();
    if (node == mRoot && rootIsMountRoot()) {
        if (mDelegate)
            mDelegate->setmCancelOperation(true);
        mRoot.reset();
    }
    mMap.clear();
    {
        QMutexLocker locker(&mMutex);
        mHistory.clear();
        mSaved.clear();
    }
    if (mDelegate)
        mDelegate->reloadData();
}

// Removes a row for good, then its parent if that is left empty, and so on upwards; reaching a
// node without a parent clears the whole tree.
void TreeViewController::deleteNode(const TreeViewNodePtr &node)
{
    const TreeViewNodePtr parent = node->parent();
    if (!parent) {
        deleteParentless(node);
        return;
    }
    if (parent != mRoot && parent->checkState() == -1) {
        // The toggle makes the ancestors count as if the row were already gone. A mixed row is set
        // to 1 first so that it gets unticked under rule C. An unticked row is ticked instead: if
        // it was the last one not ticked, its parent turns from mixed to ticked.
        if (node->checkState() == -1)
            node->setCheckBoxState(1);
        toggleCheckboxStateforNode(node);
    }
    mMap.removeTree(node->fullPath());
    parent->removeChild(node.get());
    if (parent->numberOfChildren() == 0)
        deleteNode(parent);
}

void TreeViewController::deleteNodeFromTreeWithPath(const QString &givenPath)
{
    const TreeViewNodePtr node = mMap.value(withoutTrailingSlash(givenPath));
    if (!node)
        return;
    // Held over the whole removal, during which the toggle in deleteNode locks it again.
    QMutexLocker locker(&mMutex);
    if (!node->parent()) {
        deleteParentless(node);
        return;
    }
    deleteNode(node);
    locker.unlock();
    if (mDelegate) {
        mDelegate->reloadData();
        mDelegate->saveHistoryDataToDisk();
        mDelegate->saveDataToDiskInBackground();
    }
}

// The rows stay in the tree, only unticked. The empty set is written through saveEmptyDataToDisk
// instead of the usual background save.
void TreeViewController::removeAllNode()
{
    mMap.forEach([](const QString &, const TreeViewNodePtr &node) { node->setCheckBoxState(0); });
    {
        QMutexLocker locker(&mMutex);
        mSaved.clear();
    }
    if (mDelegate) {
        mDelegate->saveHistoryDataToDisk();
        mDelegate->saveEmptyDataToDisk();
        mDelegate->reloadData();
    }
}

// Drops the rows and the root but leaves mSaved alone, so the choices outlive the tree.
void TreeViewController::clearAllNodes()
{
    QMutexLocker locker(&mMutex);
    if (mRoot)
        mRoot->clearChildren();
    mMap.clear();
    mRoot.reset();
}

// A ticked row below a ticked parent is left out, as the parent stands for it. The snapshot lets
// the loop run without touching mMap again.
QSet<QString> TreeViewController::getBackupSet()
{
    QSet<QString> paths;
    const QHash<QString, TreeViewNodePtr> nodes = mMap.snapshot();
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        if (it.value() != mDummy && it.value()->checkState() == 1 && it.value()->parentState() != 1)
            paths.insert(it.key());
    }
    QMutexLocker locker(&mMutex);
    if (!paths.isEmpty() || !mSaved.empty()) {
        for (const QString &saved : mSaved)
            paths.insert(saved);
        // With two or more saved paths the choice is more specific than the mount root, which
        // would otherwise cover them all.
        if (mSaved.size() >= 2)
            paths.remove(platform::MountRoot::path());
    }
    return paths;
}

// The same set as getBackupSet, but in disk paths: the startup volume's row becomes "/", and other
// rows marked as history are left out.
QSet<QString> TreeViewController::getMaskedBackupSet()
{
    const QString startup = platform::StartupVolume::path();
    const QString mountRoot = platform::MountRoot::path();
    QSet<QString> paths;
    const QHash<QString, TreeViewNodePtr> nodes = mMap.snapshot();
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        const TreeViewNodePtr &node = it.value();
        if (node == mDummy || node->checkState() != 1 || node->parentState() == 1)
            continue;
        if (it.key() == startup)
            paths.insert(QStringLiteral("/"));
        else if (!node->isHistorySet())
            paths.insert(platform::StartupVolume::diskPath(it.key()));
    }
    QMutexLocker locker(&mMutex);
    if (paths.isEmpty() && mSaved.empty())
        return {};
    for (const QString &saved : mSaved)
        paths.insert(platform::StartupVolume::diskPath(saved));
    // When the mount root is the only choice, it stands for all mounted volumes, which are listed
    // in its place.
    if (paths.size() == 1 && paths.contains(mountRoot)) {
        paths.clear();
        const QStringList volumes = HCUtility::listMountedVolumesPaths();
        paths = QSet<QString>(volumes.cbegin(), volumes.cend());
    }
    if (mSaved.size() >= 2)
        paths.remove(mountRoot);
    return paths;
}

// The topmost ticked rows only, without those in mSaved. They come in hash order, so callers
// cannot count on any order.
QList<TreeViewNodePtr> TreeViewController::getAllSelectedNode()
{
    QList<TreeViewNodePtr> selected;
    const QHash<QString, TreeViewNodePtr> nodes = mMap.snapshot();
    for (const TreeViewNodePtr &node : nodes) {
        if (node != mDummy && node->checkState() == 1 && node->parentState() != 1)
            selected.append(node);
    }
    return selected;
}

// Only the first descriptor counts. Its position in keys is the sort key, so the list must keep
// the order of the SortBy constants that sortArray switches on.
void TreeViewController::sortNodeRecursively(const TreeViewNodePtr &node,
                                             const QList<TreeSortDescriptor> &descriptors)
{
    if (!node || descriptors.isEmpty())
        return;
    static const QStringList keys = {QStringLiteral("fileName"), QStringLiteral("fileSize"),
                                     QStringLiteral("fileVersion"), QStringLiteral("modificationDate")};
    const qint64 key = keys.indexOf(descriptors.first().key);
    if (key < 0)
        return;
    // Set before the sorting starts, since a sort still running by another key sees the change and
    // stops.
    setSortKey(key);
    sortNodeRecursively(node, descriptors.first().ascending, key);
}

// Sorts one level, then the levels below it. The key is checked again before each child, so a
// newer sort by another key ends this one early and leaves the remaining levels to it.
void TreeViewController::sortNodeRecursively(const TreeViewNodePtr &node, bool ascending, qint64 key)
{
    if (!node || sortKey() != key)
        return;
    const QList<TreeViewNodePtr> children = node->childList();
    if (children.isEmpty())
        return;
    const std::optional<QList<TreeViewNodePtr>> sorted = sortArray(children, ascending, key);
    if (!sorted)
        return;
    // The sorting is done on the calling thread and only the swap of the list on the main thread,
    // where the outline reads it. Waiting keeps the captured references valid.
    platform::MainThread::runAndWait([&] { node->setChildren(*sorted); });
    for (const TreeViewNodePtr &child : *sorted) {
        if (sortKey() != key)
            return;
        if (child->numberOfChildren() > 0)
            sortNodeRecursively(child, ascending, key);
    }
}

// Returns a sorted copy and leaves the given list as it is; an unknown key gives nullopt, which
// the caller takes as a sign to change nothing.
std::optional<QList<TreeViewNodePtr>> TreeViewController::sortArray(const QList<TreeViewNodePtr> &nodes,
                                                                    bool ascending, qint64 key)
{
    using Compare = int (TreeViewNode::*)(const TreeViewNode &) const;
    Compare compare = nullptr;
    switch (key) {
    case SortByName:
        compare = ascending ? &TreeViewNode::compareNameAscending : &TreeViewNode::compareNameDescending;
        break;
    case SortBySize:
        compare = ascending ? &TreeViewNode::compareSizeAscending : &TreeViewNode::compareSizeDescending;
        break;
    case SortByVersion:
        compare = ascending ? &TreeViewNode::compareVersionAscending : &TreeViewNode::compareVersionDescending;
        break;
    case SortByDate:
        compare = ascending ? &TreeViewNode::compareDateAscending : &TreeViewNode::compareDateDescending;
        break;
    default:
        return std::nullopt;
    }
    const auto less = [compare](const TreeViewNodePtr &a, const TreeViewNodePtr &b) {
        return ((*a).*compare)(*b) < 0;
    };
    QList<TreeViewNodePtr> sorted = nodes;
    if (key == SortByName) {
        // For an empty list all_of is true without calling the lambda, so constFirst is not
        // reached.
        const bool siblings = std::all_of(sorted.cbegin(), sorted.cend(), [&sorted](const TreeViewNodePtr &node) {
            return node->isSiblingOf(*sorted.constFirst());
        });
        if (siblings)
            sortSiblingsByName(sorted, ascending);
        else
            std::stable_sort(sorted.begin(), sorted.end(), less);
        return sorted;
    }
    // A file and a folder compare equal, which is no order over a mixed
    // list: folders keep their places and files are sorted among the files'
    // places (folders among folders' for dates).
    for (const bool files : {true, false}) {
        // By size ascending, a file of 9, a folder and a file of 3 have file places 0 and 2: the
        // result is the file of 3, the folder, the file of 9. The stable sort keeps equal rows in
        // their former order.
        QList<qsizetype> places;
        QList<TreeViewNodePtr> group;
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            if (sorted.at(i)->isAFile() == files) {
                places.append(i);
                group.append(sorted.at(i));
            }
        }
        std::stable_sort(group.begin(), group.end(), less);
        for (qsizetype i = 0; i < places.size(); ++i)
            sorted[places.at(i)] = group.at(i);
    }
    return sorted;
}
