/*
 * Implements the rows of a file tree, the locked map that finds a row by its full path, and the
 * orderings the tree is shown in. A node stores only its own name and a weak link to its parent,
 * so a full path is rebuilt by climbing the parents, while the map keys hold that path as it was
 * at insertion. Creating a node enters it in the map but leaves the parent's children list alone;
 * the caller links it there with appendChild or setChildren. The map takes its own lock, whereas a
 * node's children list and texts have none. Name order exists twice, in the pairwise comparators
 * and in the bulk sibling sort, and the two must agree.
 */
#include "backupset/TreeViewNode.h"

#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityFiles.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Names with this exact, case-sensitive prefix come ahead of all other siblings, whichever
// direction is asked for.
const QString kNightlyPrefix = QStringLiteral("BackUp_nightly");
const QString kDateFormat = QStringLiteral("MM/dd/yyyy HH:mm:ss");

// Qt's compare promises only the sign of its result, while the comparators promise exactly -1, 0
// or 1.
int sign(qint64 value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Compares instead of subtracting, because a difference could overflow: an unreadable date is the
// smallest qint64.
int compareValues(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Leading digits, as the version texts are read; anything else is 0.
qint64 versionNumber(const QString &version)
{
    // "12 (old)" gives 12 and "-3b" gives -3. An empty text, a lone sign or a number too large for
    // qint64 gives 0, since toLongLong answers 0 when it fails.
    qsizetype end = 0;
    const QString text = version.trimmed();
    if (end < text.size() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')))
        ++end;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return text.left(end).toLongLong();
}

// Milliseconds since the epoch; unreadable dates sort first.
qint64 dateValue(const QVariant &value)
{
    QDateTime date;
    // A value that already holds a date is used directly; anything else is read as text in
    // kDateFormat.
    if (value.metaType().id() == QMetaType::QDateTime)
        date = value.toDateTime();
    else
        date = QDateTime::fromString(value.toString(), kDateFormat);
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

// QString::compare without case, with the ASCII letters folded here: most
// names are ASCII, and the general folding per character is most of a large
// folder's sort. The first character outside ASCII hands the whole
// comparison to Qt; the equal prefix before it changes nothing.
int compareNamesCaseInsensitive(QStringView a, QStringView b)
{
    // "File" against "file2" finds no difference in the four common characters, so the lengths 4
    // and 5 decide and "File" comes first.
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *first = a.utf16();
    const char16_t *second = b.utf16();
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = first[i];
        char16_t y = second[i];
        if (x == y)
            continue;
        // Checked before folding, because ASCII arithmetic says nothing about how such a character
        // folds or orders.
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        // Both sides are lower case by now, which matters for the characters between 'Z' and 'a':
        // "_" (0x5f) sorts before "B", folded to 0x62.
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// The first sixteen characters of a name, folded as
// compareNamesCaseInsensitive folds them, a byte each and nothing after the
// end, in two numbers: two names whose keys differ compare as their keys do.
// Not `valid` for a name whose first characters are not all ASCII (or hold a
// NUL, which would read as the end).
struct NameKey {
    quint64 high = 0;
    quint64 low = 0;
    bool valid = true;
};

// The first character goes into the top byte, so comparing the numbers compares the names from the
// left. "Ab" gives a high half of 0x6162000000000000; the zero bytes after the end place a shorter
// name before any longer one it begins.
NameKey nameKey(QStringView name)
{
    const char16_t *text = name.utf16();
    const qsizetype length = std::min<qsizetype>(name.size(), 16);
    quint64 halves[2] = {0, 0};
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // NUL or outside ASCII.
        if (char16_t(c - 1) >= 0x7f)
            return NameKey{0, 0, false};
        // The subtraction wraps around for characters below 'A', so one unsigned test covers both
        // ends of the range A to Z.
        const quint64 folded = c + (char16_t(c - u'A') < 26 ? u'a' - u'A' : 0);
        // i >> 3 picks the half and i & 7 the byte in it: character 9 lands in the low half,
        // shifted by 48 bits.
        halves[i >> 3] |= folded << (8 * (7 - (i & 7)));
    }
    return NameKey{halves[0], halves[1], true};
}

} // namespace

// What each comparison would work out again per pair is worked out once per
// node: most pairs differ in their first characters and compare as numbers,
// and only the others read their names, in place.
void sortSiblingsByName(QList<TreeViewNodePtr> &children, bool ascending)
{
    // Holds an index in place of a node pointer, so the sort moves small plain records and touches
    // no reference counts.
    struct Key {
        quint64 high;
        quint64 low;
        qint32 index;
        bool valid;
        bool nightly;
        bool file;
    };
    std::vector<Key> keys;
    keys.reserve(children.size());
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TreeViewNode &node = *children.at(i);
        const QString &name = node.relativePathRef();
        const NameKey key = nameKey(name);
        keys.push_back(Key{key.high, key.low, qint32(i), key.valid, name.startsWith(kNightlyPrefix), node.isAFile()});
    }
    // Stays valid during the sort because the list itself is not changed until the keys are in
    // order.
    const TreeViewNodePtr *nodes = children.constData();
    const auto nameOf = [nodes](const Key &key) -> QStringView { return nodes[key.index]->relativePathRef(); };
    // The sort is stable, so names equal but for case keep the order they had, ascending and
    // descending alike.
    std::stable_sort(keys.begin(), keys.end(), [ascending, &nameOf](const Key &a, const Key &b) {
        // These names compare with case and always ascending, as in compareNameAscending.
        if (a.nightly && b.nightly)
            return nameOf(a).compare(nameOf(b), Qt::CaseSensitive) < 0;
        if (a.nightly != b.nightly)
            return a.nightly;
        // Folders stay ahead of files in both directions; only the name order below is reversed.
        if (a.file != b.file)
            return b.file;
        int order = 0;
        if (a.valid && b.valid && a.high != b.high) {
            order = a.high < b.high ? -1 : 1;
        } else if (a.valid && b.valid && a.low != b.low) {
            order = a.low < b.low ? -1 : 1;
        } else {
            const QStringView first = nameOf(a);
            const QStringView second = nameOf(b);
            // Reached with equal keys when both are valid. Names shorter than 16 characters take
            // the full comparison instead, as mid(16) is only meant for names that fill the key.
            if (a.valid && b.valid && first.size() >= 16 && second.size() >= 16)
                // The first sixteen characters are the same but for case.
                order = compareNamesCaseInsensitive(first.mid(16), second.mid(16));
            else
                order = compareNamesCaseInsensitive(first, second);
        }
        return ascending ? order < 0 : order > 0;
    });
    // A list of its own gives its nodes up rather than sharing each one.
    const bool own = children.isDetached();
    // Starts as null pointers, which are then filled in sorted order.
    QList<TreeViewNodePtr> sorted(children.size());
    TreeViewNodePtr *to = sorted.data();
    if (own) {
        // data() would copy a shared list first, hence the check above. Moving leaves null
        // pointers behind, so no name may be read through the old list from here on.
        TreeViewNodePtr *from = children.data();
        for (const Key &key : keys)
            *to++ = std::move(from[key.index]);
    } else {
        for (const Key &key : keys)
            *to++ = children.at(key.index);
    }
    children = std::move(sorted);
}

// An empty folder adds no separator: "" and "a" give "a", "/" and "a" give "/a", "/a" and "b" give
// "/a/b".
QString treePathJoin(const QString &folder, QStringView name)
{
    if (folder.isEmpty())
        return name.toString();
    const bool slash = !folder.endsWith(QLatin1Char('/'));
    QString path;
    path.reserve(folder.size() + (slash ? 1 : 0) + name.size());
    path.append(folder);
    if (slash)
        path.append(QLatin1Char('/'));
    path.append(name);
    return path;
}

// Repeated calls come to an end: "/a/b" gives "/a", then "/", then an empty path.
QString treeParentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return path.size() > 1 ? QStringLiteral("/") : QString();
    return path.left(slash);
}

// A node already stored under the key is replaced.
void TreeViewNodeMap::insert(const QString &key, const TreeViewNodePtr &node)
{
    QWriteLocker locker(&mLock);
    mNodes.insert(key, node);
}

// A null pointer means there is no such key. The returned pointer keeps the node alive even if
// another thread then removes it from the map.
TreeViewNodePtr TreeViewNodeMap::value(const QString &key) const
{
    QReadLocker locker(&mLock);
    return mNodes.value(key);
}

bool TreeViewNodeMap::contains(const QString &key) const
{
    QReadLocker locker(&mLock);
    return mNodes.contains(key);
}

void TreeViewNodeMap::remove(const QString &key)
{
    QWriteLocker locker(&mLock);
    mNodes.remove(key);
}

// Walks the whole map, since a hash has no order to find a range by; the cost follows the map's
// size, not the subtree's.
void TreeViewNodeMap::removeTree(const QString &key)
{
    // The separator keeps siblings out: removing "/a/b" takes "/a/b/c" but leaves "/a/bc".
    const QString below = key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
    QWriteLocker locker(&mLock);
    mNodes.remove(key);
    for (auto it = mNodes.begin(); it != mNodes.end();) {
        if (it.key().startsWith(below))
            it = mNodes.erase(it);
        else
            ++it;
    }
}

void TreeViewNodeMap::clear()
{
    QWriteLocker locker(&mLock);
    mNodes.clear();
}

qsizetype TreeViewNodeMap::size() const
{
    QReadLocker locker(&mLock);
    return mNodes.size();
}

void TreeViewNodeMap::reserveMore(qsizetype count)
{
    QWriteLocker locker(&mLock);
    // Asks for room only when the present capacity falls short.
    if (mNodes.capacity() < mNodes.size() + count)
        mNodes.reserve(mNodes.size() + count);
}

// The copy shares its data until one side changes, so it is the next write to the map that pays
// for the duplication. The nodes themselves are shared, not copied.
QHash<QString, TreeViewNodePtr> TreeViewNodeMap::snapshot() const
{
    QReadLocker locker(&mLock);
    return mNodes;
}

void TreeViewNodeMap::forEach(const std::function<void(const QString &, const TreeViewNodePtr &)> &visit) const
{
    // Visiting a snapshot holds no lock, so the callback may change the map; it still sees the
    // entries as they were at the start.
    const QHash<QString, TreeViewNodePtr> nodes = snapshot();
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
        visit(it.key(), it.value());
}

// Only builds the row. The map entry comes from create or createChild.
TreeViewNode::TreeViewNode(QString relativePath, const TreeViewNodePtr &parent, qint64 checkState, bool isDir,
                           QString fileSize, QString fileVersion, QVariant modificationDate)
    : mIsAFile(!isDir)
    , mRelativePath(std::move(relativePath))
    , mParent(parent)
    , mCheckState(checkState)
    , mFileSize(std::move(fileSize))
    , mModificationDate(std::move(modificationDate))
    , mFileVersion(std::move(fileVersion))
{
}

TreeViewNodePtr TreeViewNode::create(const QString &path, const TreeViewNodePtr &parent, qint64 checkState,
                                     bool isDir, const QString &fileSize, const QString &fileVersion,
                                     const QVariant &modificationDate, TreeViewNodeMap *mapTable)
{
    // Without a parent the whole path becomes the node's name; with one, only the last component
    // does, so "/a/b/" is stored as "b".
    QString name = path;
    if (parent) {
        QString trimmed = path;
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    }
    auto node = std::make_shared<TreeViewNode>(name, parent, checkState, isDir, fileSize, fileVersion,
                                               modificationDate);
    const QString key = parent ? treePathJoin(parent->fullPath(), name) : name;
    // The root of a tree has no path and needs no entry; a row without a
    // name under a folder, or a tree without its map, is a fault.
    if (!parent && key.isEmpty())
        return node;
    // The node is still returned after the log entry, but it cannot be found by path.
    if (!mapTable || key.isEmpty()) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Exception in TreeviewNode init is : %1, Dictionary mapTable : %2")
                                           .arg(mapTable ? QStringLiteral("no key for the node") : QStringLiteral("no map"),
                                                mapTable ? QStringLiteral("%1 entries").arg(mapTable->size())
                                                         : QStringLiteral("none")));
        return node;
    }
    mapTable->insert(key, node);
    return node;
}

// Skips the path work and the checks of create: mapTable must not be null, and fullPath must equal
// what the node's own fullPath() gives, or lookups and removals by path miss it.
TreeViewNodePtr TreeViewNode::createChild(const QString &name, const QString &fullPath, const TreeViewNodePtr &parent,
                                          qint64 checkState, bool isDir, const QString &fileSize,
                                          const QVariant &modificationDate, TreeViewNodeMap *mapTable)
{
    auto node = std::make_shared<TreeViewNode>(name, parent, checkState, isDir, fileSize, QString(), modificationDate);
    mapTable->insert(fullPath, node);
    return node;
}

QString TreeViewNode::fileSize() const
{
    // Tests for null, not empty: an empty text that was set on purpose is shown as it is.
    if (mFileSize.isNull() && mSizeShownFromBytes)
        return HCUtility::formatedFileSizeOfBytesForOutlineView(mSizeBytes);
    return mFileSize;
}

QList<TreeViewNodePtr> TreeViewNode::children()
{
    // Set before the file test, so even a file is marked. Code that only inspects the tree should
    // use childList.
    mIsExpanded.store(true);
    if (mIsAFile)
        return {};
    if (!mChildren)
        mChildren = std::make_unique<QList<TreeViewNodePtr>>();
    // Returns a copy that shares its data; changing it does not change the node, which needs
    // setChildren or appendChild.
    return *mChildren;
}

void TreeViewNode::setChildren(const QList<TreeViewNodePtr> &children)
{
    // A folder gets its list from children() or appendChild, so one of them must have run first.
    if (mChildren)
        *mChildren = children;
}

void TreeViewNode::appendChild(const TreeViewNodePtr &child)
{
    if (mIsAFile)
        return;
    if (!mChildren)
        mChildren = std::make_unique<QList<TreeViewNodePtr>>();
    mChildren->append(child);
}

void TreeViewNode::removeChild(const TreeViewNode *child)
{
    if (!mChildren)
        return;
    // Matches by address, so another node with the same name stays. The child's parent link and
    // map entry are not touched.
    mChildren->removeIf([child](const TreeViewNodePtr &node) { return node.get() == child; });
}

void TreeViewNode::clearChildren()
{
    // Keeps the now empty list, so hasChildrenList stays true and setChildren still works.
    if (mChildren)
        mChildren->clear();
}

qsizetype TreeViewNode::numberOfChildren() const
{
    if (mIsAFile)
        return -1;
    // 0 stands both for a list not yet made and for an empty one; hasChildrenList tells them
    // apart.
    return mChildren ? mChildren->size() : 0;
}

TreeViewNodePtr TreeViewNode::childAtIndex(qsizetype index) const
{
    if (!mChildren || index < 0 || index >= mChildren->size())
        return nullptr;
    return mChildren->at(index);
}

// Climbs to the root on each call, so the cost grows with depth. A node whose parent has been
// destroyed answers with its bare name.
QString TreeViewNode::fullPath() const
{
    const TreeViewNodePtr up = mParent.lock();
    return up ? treePathJoin(up->fullPath(), mRelativePath) : mRelativePath;
}

qint64 TreeViewNode::parentState() const
{
    const TreeViewNodePtr up = mParent.lock();
    return up ? up->checkState() : 0;
}

// Siblings share every component but the last, so their names order them
// as their full paths would, without building two paths per comparison.
int TreeViewNode::comparePathInsensitive(const TreeViewNode &other) const
{
    if (isSiblingOf(other))
        return sign(compareNamesCaseInsensitive(mRelativePath, other.mRelativePath));
    return sign(QString::compare(fullPath(), other.fullPath(), Qt::CaseInsensitive));
}

int TreeViewNode::compareNameAscending(const TreeViewNode &other) const
{
    const bool mine = mRelativePath.startsWith(kNightlyPrefix);
    const bool theirs = other.mRelativePath.startsWith(kNightlyPrefix);
    if (mine && theirs)
        return sign(QString::compare(mRelativePath, other.mRelativePath, Qt::CaseSensitive));
    if (mine != theirs)
        return mine ? -1 : 1;
    if (mIsAFile != other.mIsAFile)
        return mIsAFile ? 1 : -1;
    return comparePathInsensitive(other);
}

int TreeViewNode::compareNameDescending(const TreeViewNode &other) const
{
    const bool mine = mRelativePath.startsWith(kNightlyPrefix);
    const bool theirs = other.mRelativePath.startsWith(kNightlyPrefix);
    // Where a rule other than the plain name order decides, the ascending answer is kept, so the
    // prefixed names and the folders stay on top.
    if (mine || theirs || mIsAFile != other.mIsAFile)
        return compareNameAscending(other);
    return -comparePathInsensitive(other);
}

int TreeViewNode::compareSizeAscending(const TreeViewNode &other) const
{
    // A pair with a folder in it counts as equal.
    if (!mIsAFile || !other.mIsAFile)
        return 0;
    return compareValues(mSizeBytes, other.mSizeBytes);
}

// Swaps the two sides, so equal pairs still give 0.
int TreeViewNode::compareSizeDescending(const TreeViewNode &other) const { return other.compareSizeAscending(*this); }

int TreeViewNode::compareVersionAscending(const TreeViewNode &other) const
{
    if (!mIsAFile || !other.mIsAFile)
        return 0;
    // Compared as numbers, so "9" comes before "10".
    return compareValues(versionNumber(mFileVersion), versionNumber(other.mFileVersion));
}

int TreeViewNode::compareVersionDescending(const TreeViewNode &other) const
{
    return other.compareVersionAscending(*this);
}

int TreeViewNode::compareDateAscending(const TreeViewNode &other) const
{
    // Folders compare with folders and files with files; a mixed pair counts as equal.
    if (mIsAFile != other.mIsAFile)
        return 0;
    return compareValues(dateValue(mModificationDate), dateValue(other.mModificationDate));
}

int TreeViewNode::compareDateDescending(const TreeViewNode &other) const { return other.compareDateAscending(*this); }
