#include "restore/RestoreListingRows.h"

#include "foundation/system/HCUtilityFiles.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

#include <limits>

namespace {

const QString kFileName = QStringLiteral("FileName");
const QString kFileSize = QStringLiteral("FileSize");
const QString kFileDate = QStringLiteral("FileModificationDate");
const QString kFileType = QStringLiteral("FileType");
const QString kVersion = QStringLiteral("VersionInfo");
const QString kTimeMachineStore = QStringLiteral("Backups.backupdb");
const QString kAttributeList = QStringLiteral(".idxlist");

QString join(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString withoutLeadingSlash(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? name.mid(1) : name;
}

// The row's name as the tree names it.
QString rowName(const QString &fileName, const RestoreListingInput &input)
{
    if (!(input.isDedup && input.isDriveListing))
        return withoutLeadingSlash(fileName);
    QString name = withoutLeadingSlash(fileName);
    const QString &device = input.restoreDeviceId;
    if (!device.isEmpty() && name.startsWith(device) && name.chopped(name.isEmpty() ? 0 : 1) != device) {
        // "<device>/Docs/" names "Docs" below the device's folder.
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        name = slash < 0 ? QString() : name.mid(slash);
        name = name.size() >= 2 ? name.mid(1, name.size() - 2) : QString();
    }
    return name;
}

} // namespace

using ListingRows::lastComponent;
using ListingRows::withoutTrailingSlash;

namespace ListingRows {

ChildOrder childOrder(const std::optional<TreeSortDescriptor> &descriptor, qint64 sortKey)
{
    ChildOrder order{sortKey, true};
    if (!descriptor)
        return order;
    static const QStringList keys = {QStringLiteral("fileName"), QStringLiteral("fileSize"),
                                     QStringLiteral("fileVersion"), QStringLiteral("modificationDate")};
    const qsizetype known = keys.indexOf(descriptor->key);
    if (known >= 0)
        order.key = known;
    order.ascending = descriptor->ascending;
    return order;
}

void setChildrenInOrder(const TreeViewNodePtr &parent, const QList<TreeViewNodePtr> &nodes, const ChildOrder &order)
{
    const std::optional<QList<TreeViewNodePtr>> sorted = TreeViewController::sortArray(nodes, order.ascending, order.key);
    parent->children();
    parent->setChildren(sorted.value_or(nodes));
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QString &path)
{
    const QString trimmed = withoutTrailingSlash(path);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isShown(const QString &fileName, const QString &key, bool showHidden)
{
    if (!showHidden && lastComponent(fileName).startsWith(QLatin1Char('.')))
        return false;
    // Extended-attribute lists of a Time Machine store are not files of the backup.
    return !(lastComponent(key) == kTimeMachineStore && fileName.endsWith(kAttributeList));
}

SetIndex::SetIndex(const QStringList &paths)
{
    mExact.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        mExact.insert(path, std::min(mExact.value(path, i), i));
        for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash > 0; slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
            const QString folder = path.left(slash);
            auto found = mFirstBelow.find(folder);
            if (found == mFirstBelow.end())
                mFirstBelow.insert(folder, i);
            else if (i < *found)
                *found = i;
        }
    }
}

qint64 SetIndex::stateFor(const QString &rowPath) const
{
    const qsizetype none = std::numeric_limits<qsizetype>::max();
    const qsizetype equal = mExact.value(rowPath, none);
    const qsizetype below = mFirstBelow.value(rowPath, none);
    if (equal == none && below == none)
        return 0;
    return equal < below ? 1 : -1;
}

PendingPaths::PendingPaths(const std::set<QString> &saved, const QString &folder, bool root)
{
    if (root) {
        mPending = saved;
        return;
    }
    const QString below = folder + QLatin1Char('/');
    for (auto it = saved.lower_bound(below); it != saved.end() && it->startsWith(below); ++it)
        mPending.insert(mPending.end(), *it);
}

void PendingPaths::confirm(const QString &rowPath)
{
    mPending.erase(rowPath);
    const QString below = rowPath + QLatin1Char('/');
    auto it = mPending.lower_bound(below);
    while (it != mPending.end() && it->startsWith(below))
        it = mPending.erase(it);
}

} // namespace ListingRows

QString restoreListingDateText(const QString &listed, bool isDriveListing)
{
    if (isDriveListing)
        return listed;
    const QDateTime date = QDateTime::fromString(listed, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
}

RestoreListingResult restoreListingRowsToNodes(const RestoreListingInput &input)
{
    RestoreListingResult result;
    const qint64 startState = input.parentChecked ? 1 : 0;
    const ListingRows::SetIndex setIndex(input.restoreSet);
    // The saved paths under this folder, each waiting for a row that shows
    // it or a folder above it.
    ListingRows::PendingPaths pending(input.savedPaths, input.parentFullPath, input.key.isEmpty());

    result.nodes.reserve(input.rows.size());
    for (const QVariant &entry : input.rows) {
        const QVariantMap row = entry.toMap();
        const QString fileName = row.value(kFileName).toString();
        if (!ListingRows::isShown(fileName, input.key, input.showHidden))
            continue;

        RestoreListingNode node;
        node.bytes = row.value(kFileSize).toString().toLongLong();
        node.isDir = row.value(kFileType).toString() != QLatin1String("F");
        node.fileSize = node.isDir ? QStringLiteral("-") : HCUtility::formatedFileSizeForOutlineView(node.bytes);
        node.date = restoreListingDateText(row.value(kFileDate).toString(), input.isDriveListing);
        node.version = row.value(kVersion).toString();

        const QString name = rowName(fileName, input);
        QString rowPath = input.isZarnUser && !input.parentFullPath.isEmpty()
                                  && name.startsWith(input.parentFullPath + QLatin1Char('/'))
                              ? name
                              : join(input.parentFullPath, name);
        if (input.isDriveListing)
            rowPath = withoutTrailingSlash(rowPath);

        if (input.isDedup && input.isDriveListing && !input.restoreDeviceId.isEmpty()
            && withoutTrailingSlash(join(input.key, name)) == input.restoreDeviceId) {
            result.listDeviceFolder = true;
            result.nodes.clear();
            result.checkedPaths.clear();
            return result;
        }

        pending.confirm(rowPath);
        node.state = startState;
        if (!input.restoreSet.isEmpty())
            node.state = input.parentChecked ? 1 : setIndex.stateFor(rowPath);
        if (node.state == 1)
            result.checkedPaths.append(rowPath);
        if (input.isDedup && input.isDriveListing && !pending.isEmpty() && rowPath == input.restoreDeviceId)
            node.state = -1;

        node.name = lastComponent(name);
        node.fullPath = join(input.parentFullPath, node.name);
        result.nodes.append(node);
    }
    result.droppedPaths = pending.left();
    return result;
}
