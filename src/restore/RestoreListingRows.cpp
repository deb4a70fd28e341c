#include "restore/RestoreListingRows.h"

#include "foundation/system/HCUtilityFiles.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

namespace {

const QString kFileName = QStringLiteral("FileName");
const QString kFileSize = QStringLiteral("FileSize");
const QString kFileDate = QStringLiteral("FileModificationDate");
const QString kFileType = QStringLiteral("FileType");
const QString kVersion = QStringLiteral("VersionInfo");
const QString kTimeMachineStore = QStringLiteral("Backups.backupdb");
const QString kAttributeList = QStringLiteral(".idxlist");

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

// The restore set as two look-ups: where each path stands first in the
// panel's order, and for each folder the first path below it.
struct RestoreSetIndex {
    QHash<QString, qsizetype> exact;
    QHash<QString, qsizetype> firstBelow;

    explicit RestoreSetIndex(const QStringList &paths)
    {
        exact.reserve(paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString &path = paths.at(i);
            exact.insert(path, std::min(exact.value(path, i), i));
            for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash > 0;
                 slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
                const QString folder = path.left(slash);
                auto found = firstBelow.find(folder);
                if (found == firstBelow.end())
                    firstBelow.insert(folder, i);
                else if (i < *found)
                    *found = i;
            }
        }
    }

    // The state the first deciding path gives the row.
    qint64 stateFor(const QString &rowPath) const
    {
        const qsizetype none = std::numeric_limits<qsizetype>::max();
        const qsizetype equal = exact.value(rowPath, none);
        const qsizetype below = firstBelow.value(rowPath, none);
        if (equal == none && below == none)
            return 0;
        return equal < below ? 1 : -1;
    }
};

} // namespace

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
    const bool timeMachineStore = lastComponent(input.key) == kTimeMachineStore;
    const qint64 startState = input.parentChecked ? 1 : 0;
    const RestoreSetIndex setIndex(input.restoreSet);

    // The saved paths under this folder (whole components), each waiting for
    // a row that shows it or a folder above it.
    std::set<QString> pending;
    if (input.key.isEmpty()) {
        pending = input.savedPaths;
    } else {
        const QString below = input.parentFullPath + QLatin1Char('/');
        for (auto it = input.savedPaths.lower_bound(below); it != input.savedPaths.end() && it->startsWith(below); ++it)
            pending.insert(*it);
    }
    const auto dropPendingAt = [&pending](const QString &rowPath) {
        pending.erase(rowPath);
        const QString below = rowPath + QLatin1Char('/');
        auto it = pending.lower_bound(below);
        while (it != pending.end() && it->startsWith(below))
            it = pending.erase(it);
    };

    result.nodes.reserve(input.rows.size());
    for (const QVariant &entry : input.rows) {
        const QVariantMap row = entry.toMap();
        const QString fileName = row.value(kFileName).toString();
        if (!input.showHidden && lastComponent(fileName).startsWith(QLatin1Char('.')))
            continue;
        // Extended-attribute lists of a Time Machine store are not files of the backup.
        if (timeMachineStore && fileName.endsWith(kAttributeList))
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

        dropPendingAt(rowPath);
        node.state = startState;
        if (!input.restoreSet.isEmpty())
            node.state = input.parentChecked ? 1 : setIndex.stateFor(rowPath);
        if (node.state == 1)
            result.checkedPaths.append(rowPath);
        if (input.isDedup && input.isDriveListing && !pending.empty() && rowPath == input.restoreDeviceId)
            node.state = -1;

        node.name = lastComponent(name);
        node.fullPath = join(input.parentFullPath, node.name);
        result.nodes.append(node);
    }
    for (const QString &left : pending)
        result.droppedPaths.append(left);
    return result;
}
