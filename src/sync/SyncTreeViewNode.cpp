/*
 * Holds one row of the selective-sync tree and works out its path, its place in the listing and
 * its children. The constructor cuts the row's own name out of the given path and enters the node
 * in the shared dictionary, and the destructor takes it out again. Full paths are not stored as
 * such but built by walking up the parents, so a parent has to outlive its children; mChildren
 * ensures this by owning them. listedBefore joins the two comparisons into the order used for
 * sorting.
 */
#include "sync/SyncTreeViewNode.h"

#include <QCollator>

SyncTreeViewNode::SyncTreeViewNode(const QString &path, SyncTreeViewNode *parent, int checkBoxState, bool isDir,
                                   const QString &fileSize, const QString &fileVersion,
                                   const QString &modificationDate, SyncTreeMapTable *mapTable)
    : mParent(parent)
    , mCheckState(checkBoxState)
    , mIsAFile(!isDir)
    , mFileSize(fileSize)
    , mModificationDate(modificationDate)
    , mFileVersion(fileVersion)
    , mMapTable(mapTable)
{
    if (parent) {
        // A folder path may end in a slash, which must not count as the separator, so the search
        // then starts one character earlier. For "/docs/music/" it finds the slash before "music",
        // mid gives "music/" and the chop below leaves "music".
        const int slash = path.lastIndexOf(QLatin1Char('/'), path.endsWith(QLatin1Char('/')) ? -2 : -1);
        mRelativePath = slash < 0 ? path : path.mid(slash + 1);
        if (mRelativePath.endsWith(QLatin1Char('/')))
            mRelativePath.chop(1);
    } else {
        mRelativePath = path;
    }
    if (mMapTable) {
        // The key is kept because the destructor needs the very string used here, whatever the
        // parents look like by then.
        mRegisteredAs = fullPath();
        mMapTable->insert(mRegisteredAs, this);
    }
}

SyncTreeViewNode::~SyncTreeViewNode()
{
    // Children go first, each leaving the dictionary.
    mChildren.reset();
    // Another node with the same path may have replaced this one in the dictionary, and its entry
    // must stay.
    if (mMapTable && mMapTable->value(mRegisteredAs) == this)
        mMapTable->remove(mRegisteredAs);
}

int SyncTreeViewNode::compare(const SyncTreeViewNode &other) const
{
    if (mIsAFile == other.mIsAFile)
        return 0;
    return mIsAFile ? 1 : -1;
}

namespace {

// Runs of digits compare by value, the text between them in the user's
// collation without case; not every collation backend knows numbers.
int compareNames(const QString &a, const QString &b)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a.at(i).isDigit();
        const bool digitB = b.at(j).isDigit();
        qsizetype endA = i;
        qsizetype endB = j;
        while (endA < a.size() && a.at(endA).isDigit() == digitA)
            ++endA;
        while (endB < b.size() && b.at(endB).isDigit() == digitB)
            ++endB;
        const QString runA = a.mid(i, endA - i);
        const QString runB = b.mid(j, endB - j);
        int order = 0;
        if (digitA && digitB) {
            QString numberA = runA;
            QString numberB = runB;
            while (numberA.size() > 1 && numberA.startsWith(QLatin1Char('0')))
                numberA.remove(0, 1);
            while (numberB.size() > 1 && numberB.startsWith(QLatin1Char('0')))
                numberB.remove(0, 1);
            // With leading zeros gone, the longer number is the larger one, and equal lengths
            // compare digit by digit. "file10" against "file9" gives two digits against one, so
            // "file9" comes first. No conversion to an integer takes place, so long runs of digits
            // cannot overflow.
            order = numberA.size() != numberB.size() ? (numberA.size() < numberB.size() ? -1 : 1)
                                                      : numberA.compare(numberB);
        } else {
            order = collator.compare(runA, runB);
            if (order == 0)
                order = runA.compare(runB, Qt::CaseInsensitive);
        }
        if (order != 0)
            return order < 0 ? -1 : 1;
        i = endA;
        j = endB;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

int SyncTreeViewNode::caseInsensitiveCompare(const SyncTreeViewNode &other) const
{
    return compareNames(mRelativePath, other.mRelativePath);
}

bool SyncTreeViewNode::listedBefore(const std::unique_ptr<SyncTreeViewNode> &a,
                                    const std::unique_ptr<SyncTreeViewNode> &b)
{
    const int kind = a->compare(*b);
    if (kind != 0)
        return kind < 0;
    return a->caseInsensitiveCompare(*b) < 0;
}

void SyncTreeViewNode::setChildren(Children children)
{
    mChildren = std::move(children);
}

SyncTreeViewNode::Children &SyncTreeViewNode::children()
{
    // Even a mere look through this accessor creates the list and marks the node expanded;
    // getChildren reads without either effect.
    if (!mChildren)
        mChildren.emplace();
    mIsExpanded = true;
    return *mChildren;
}

QString SyncTreeViewNode::fullPath() const
{
    if (!mParent)
        return mRelativePath;
    QString base = mParent->fullPath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + mRelativePath;
}

SyncTreeViewNode *SyncTreeViewNode::childAtIndex(int index) const
{
    if (!mChildren || index < 0 || index >= int(mChildren->size()))
        return nullptr;
    return (*mChildren)[size_t(index)].get();
}

int SyncTreeViewNode::numberOfChildren()
{
    if (mIsAFile)
        return -1;
    return int(children().size());
}
