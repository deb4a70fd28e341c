/*
 * Keeps a flat list of remote paths with their states and works out how clicks, listings and
 * resets change it. Relations between folders are read from the paths themselves, so an entry can
 * exist without a node in the tree. Listings append entries for paths not yet recorded, clicks
 * rewrite states downwards and then upwards, and a reset compares the list with the saved map.
 * Entries hold the states as text and nodes as numbers; stateNumber() and stateText() convert
 * between them.
 */
#include "sync/SelectiveSyncStateList.h"

#include "foundation/system/HCUtilityFiles.h"
#include "sync/SyncStateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

const QString SelectiveSyncStateList::kChecked = QStringLiteral("1");
const QString SelectiveSyncStateList::kUnchecked = QStringLiteral("0");
const QString SelectiveSyncStateList::kMixed = QStringLiteral("-1");
const QString SelectiveSyncStateList::kOutOfBox = QStringLiteral("/Out of Box");

QVariantMap SelectiveSyncStateList::readMap(const QString &path)
{
    return SyncStateFiles::readPath(path);
}

bool SelectiveSyncStateList::writeMap(const QString &path, const QVariantMap &map)
{
    // The write needs the directory to exist; mkpath() also succeeds when it is already there.
    QDir().mkpath(QFileInfo(path).path());
    return SyncStateFiles::writePath(path, map, platform::FileAccess::Shared);
}

void SelectiveSyncStateList::loadFromMap(const QVariantMap &map)
{
    // Replaces the list. The map yields its keys in ascending order, so entries start sorted by
    // path; those appended by later listings follow at the end.
    mEntries.clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        mEntries.append({it.key(), it.value().toString()});
}

int SelectiveSyncStateList::indexOf(const QString &path) const
{
    for (int i = 0; i < mEntries.size(); ++i) {
        if (mEntries.at(i).path == path)
            return i;
    }
    return -1;
}

QString SelectiveSyncStateList::stateOf(const QString &path) const
{
    const int index = indexOf(path);
    // A null string marks an unknown path and equals none of the three states.
    return index < 0 ? QString() : mEntries.at(index).state;
}

QVariantMap SelectiveSyncStateList::toMap() const
{
    QVariantMap map;
    for (const Entry &entry : mEntries)
        map.insert(entry.path, entry.state);
    return map;
}

bool SelectiveSyncStateList::savePromptDue(const QVariantMap &map) const
{
    // Counts entries, not states: with a map of one key and a list of two folders, 2 > 1 asks even
    // if both are checked.
    if (mEntries.size() > map.size())
        return true;
    const QVariantMap mine = toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Just "1" turned into "0" counts; "-1" turned into "0" does not. A path the list lacks
        // gives an empty string here, which is no "0".
        if (it.value().toString() == kChecked && mine.value(it.key()).toString() == kUnchecked)
            return true;
    }
    return false;
}

// --- Clicks ---

void SelectiveSyncStateList::toggleItemState(SyncTreeViewNode *node, const QString &state)
{
    // The order matters: ancestors are judged from the entries below them, so the node and its
    // subtree must hold the new state first.
    updatePlistWithToggleState(node->fullPath(), state);
    if (state == kChecked || state == kUnchecked)
        updatechildsState(node, state);
    if (node->parentNode())
        updateParentsState(node, state);
}

void SelectiveSyncStateList::updatePlistWithToggleState(const QString &path, const QString &state)
{
    // Changes every entry of the path, not just the first, and adds none when the path is unknown.
    for (Entry &entry : mEntries) {
        if (entry.path == path)
            entry.state = state;
    }
}

void SelectiveSyncStateList::updatechildsState(SyncTreeViewNode *node, const QString &state)
{
    // A node with a child list is walked child by child. This changes entries, not boxes.
    if (const SyncTreeViewNode::Children *children = node->getChildren()) {
        for (const auto &child : *children) {
            const QString path = child->fullPath();
            if (!hasEntry(path))
                continue; // takes its parent's state when next shown
            updatePlistWithToggleState(path, state);
            updatechildsState(child.get(), state);
        }
        return;
    }
    // Without a child list the recorded entries are found by path: for "/A" both "/A/B" and
    // "/A/B/C" take the state, "/AB" does not.
    const QString path = node->fullPath();
    for (Entry &entry : mEntries) {
        if (isBelow(entry.path, path))
            entry.state = state;
    }
}

void SelectiveSyncStateList::updateParentsState(SyncTreeViewNode *node, const QString &state)
{
    SyncTreeViewNode *parent = node->parentNode();
    if (!parent)
        return;
    const QString parentPath = parent->fullPath();
    // Mixed unless the entries below agree. Once one ancestor is mixed, the test below is skipped
    // and those above it become mixed too.
    QString parentState = kMixed;
    if (state != kMixed && areAllChildsHaveSameState(parentPath, state)) {
        // A folder whose sub-folders are all unchecked stays partly synced.
        if (!hasEntry(parentPath))
            return;
        // With "/A/B" and "/A/C" both "0", "/A" becomes "-1"; with both "1" it becomes "1".
        parentState = state == kUnchecked ? kMixed : kChecked;
    }
    updatePlistWithToggleState(parentPath, parentState);
    updateParentsState(parent, parentState);
    parent->setCheckBoxState(stateNumber(parentState));
}

bool SelectiveSyncStateList::areAllChildsHaveSameState(const QString &path, const QString &state) const
{
    // True as well when nothing is recorded below the path.
    return std::all_of(mEntries.cbegin(), mEntries.cend(),
                       [&](const Entry &entry) { return !isBelow(entry.path, path) || entry.state == state; });
}

// --- Listings ---

namespace {

QString sizeText(const QVariantMap &row)
{
    if (row.value(QStringLiteral("FileType")).toString() == QLatin1String("F"))
        return HCUtility::formatedFileSizeForOutlineView(row.value(QStringLiteral("FileSize")));
    return QStringLiteral("-");
}

QString dateText(const QVariantMap &row)
{
    // Turns "2021/03/04 05:06:07" into "03-04-2021 05:06"; text in another form gives an empty
    // cell.
    const QDateTime date = QDateTime::fromString(row.value(QStringLiteral("FileModificationDate")).toString(),
                                                 QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return date.isValid() ? date.toString(QStringLiteral("MM-dd-yyyy HH:mm")) : QString();
}

QString versionText(const QVariantMap &row)
{
    const QString version = row.value(QStringLiteral("VersionInfo")).toString();
    // A "-" or "1" leaves the cell empty; "3" is shown as it is.
    return version == QLatin1String("-") || version == QLatin1String("1") ? QString() : version;
}

} // namespace

// The nodes are returned unattached; the caller owns them and must place them under parent.
SyncTreeViewNode::Children SelectiveSyncStateList::addListedRows(SyncTreeViewController &tree, SyncTreeViewNode *parent,
                                           const QVariantList &rows,
                                           const std::function<void(const QString &)> &trace)
{
    const QString parentPath = parent->fullPath();
    // The root "/" already ends in the separator; "/A" becomes "/A/", so "/A/B" leaves "B" as the
    // name.
    const QString prefix = parentPath.endsWith(QLatin1Char('/')) ? parentPath : parentPath + QLatin1Char('/');
    const int parentState = parent->checkState();
    // Mixed says nothing definite about a child, and the root's box is not passed down either.
    const bool inherits = (parentState == 0 || parentState == 1) && parent->parentNode();
    SyncTreeViewNode::Children nodes;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString fileName = row.value(QStringLiteral("FileName")).toString();
        if (isOutOfBox(fileName))
            continue;
        // The name becomes a tree key and a local path: one plain component only.
        const QString name = fileName.startsWith(prefix) ? fileName.mid(prefix.size()) : QString();
        if (!isPlainName(name)) {
            if (trace)
                trace(QStringLiteral("Selective sync: left out the listed item %1 of %2").arg(fileName, parentPath));
            continue;
        }
        const bool isDir = row.value(QStringLiteral("FileType")).toString() != QLatin1String("F");
        auto node = std::make_unique<SyncTreeViewNode>(fileName, parent, 1, isDir, sizeText(row), versionText(row),
                                                       dateText(row), &tree.mMapTable());
        if (inherits)
            node->setCheckBoxState(parentState);
        const QString path = node->fullPath();
        const int index = indexOf(path);
        if (index >= 0) {
            // This reference into the list holds because nothing is appended in this branch. A
            // recorded "1" leaves the box as it is.
            const QString &recorded = mEntries.at(index).state;
            if (recorded == kUnchecked || recorded == kMixed)
                node->setCheckBoxState(stateNumber(recorded));
        } else {
            // Runs after the inheritance above, so the new entry records the inherited state. A
            // repeated row finds this entry and adds no second one.
            append(path, stateText(node->checkState()));
        }
        nodes.push_back(std::move(node));
    }
    std::stable_sort(nodes.begin(), nodes.end(), &SyncTreeViewNode::listedBefore);
    return nodes;
}

// --- Reset ---

bool SelectiveSyncStateList::resetChanges(const QVariantMap &map, SyncTreeViewController &tree)
{
    bool changed = false;
    // Sets box and entry together; the node may be missing when the folder is not in the tree, and
    // the entry is still put back.
    const auto take = [&](Entry &entry, const QString &state) {
        if (SyncTreeViewNode *node = tree.getNodeForPath(entry.path)) {
            if (node->checkState() != stateNumber(state)) {
                node->setCheckBoxState(stateNumber(state));
                changed = true;
            }
        }
        if (entry.state != state) {
            entry.state = state;
            changed = true;
        }
    };
    for (Entry &entry : mEntries) {
        if (map.contains(entry.path)) {
            const QString saved = map.value(entry.path).toString();
            if (saved != entry.state)
                take(entry, saved);
            continue;
        }
        // First listed in this window: the nearest ancestor the map knows.
        QString ancestorState;
        QString path = entry.path;
        // For "/A/B/C" with just "/A" in the map, the path is cut to "/A/B", then to "/A", whose
        // state is taken. The loop also ends when no more than the leading slash is left.
        while (ancestorState.isNull()) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0) {
                if (path == entry.path) {
                    ancestorState = kMixed; // a top-level folder
                } else {
                    // No ancestor is in the map, so the root's box decides, as it stood before
                    // setRootNodeState() below.
                    SyncTreeViewNode *root = tree.mRootItem();
                    ancestorState = stateText(root ? root->checkState() : -1);
                }
                break;
            }
            path.truncate(slash);
            if (map.contains(path))
                ancestorState = map.value(path).toString();
        }
        if (ancestorState == kChecked || ancestorState == kUnchecked)
            take(entry, ancestorState);
        else if (ancestorState == kMixed && entry.state == kUnchecked)
            take(entry, kChecked);
    }
    if (changed)
        setRootNodeState(tree);
    return changed;
}

void SelectiveSyncStateList::setRootNodeState(SyncTreeViewController &tree)
{
    SyncTreeViewNode *root = tree.mRootItem();
    if (!root)
        return;
    const SyncTreeViewNode::Children *children = root->getChildren();
    // A mixed first child settles it: the root cannot be checked or unchecked as a whole.
    if (!children || children->empty() || children->front()->checkState() == -1) {
        root->setCheckBoxState(-1);
        return;
    }
    const int first = children->front()->checkState();
    const bool same = std::all_of(children->begin(), children->end(),
                                  [&](const auto &child) { return child->checkState() == first; });
    root->setCheckBoxState(same ? first : -1);
}

// --- Paths ---

bool SelectiveSyncStateList::isBelow(const QString &path, const QString &ancestor)
{
    if (ancestor.isEmpty())
        return false;
    // The added slash keeps "/AB" from counting as below "/A"; the size test leaves out the bare
    // prefix "/A/".
    const QString prefix = ancestor.endsWith(QLatin1Char('/')) ? ancestor : ancestor + QLatin1Char('/');
    return path.size() > prefix.size() && path.startsWith(prefix);
}

bool SelectiveSyncStateList::isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c == QLatin1Char('/') || c.category() == QChar::Other_Control; });
}

int SelectiveSyncStateList::stateNumber(const QString &state)
{
    if (state == kChecked)
        return 1;
    if (state == kUnchecked)
        return 0;
    // Mixed and unknown text alike, an empty string included.
    return -1;
}

QString SelectiveSyncStateList::stateText(int state)
{
    if (state == 1)
        return kChecked;
    if (state == 0)
        return kUnchecked;
    return kMixed;
}
