#include "restore/TrashListingMerge.h"

#include "restore/RestoreListingRows.h"

#include "foundation/system/HCUtilityFiles.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QVariantMap>

#include <limits>

namespace {

const QString kTimeMachineStore = QStringLiteral("Backups.backupdb");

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

bool isAtOrBelow(const QString &path, const QString &folder)
{
    return path == folder
           || (path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// The key a row is named by in the restore set.
QString rowKey(const QString &fileName, const QString &parent, bool isZarnUser)
{
    QString name = withoutTrailingSlash(fileName);
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (parent.isEmpty())
        return name;
    if (isZarnUser && isAtOrBelow(name, parent))
        return name;
    return parent + QLatin1Char('/') + name;
}

// Where each path stands first in the panel's order, and for each folder the
// first path below it: the first deciding path in one look-up per row.
class SetIndex {
public:
    explicit SetIndex(const QStringList &paths)
    {
        mExact.reserve(paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString &path = paths.at(i);
            mExact.insert(path, std::min(mExact.value(path, i), i));
            for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash > 0;
                 slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
                auto found = mFirstBelow.find(path.left(slash));
                if (found == mFirstBelow.end())
                    mFirstBelow.insert(path.left(slash), i);
                else if (i < *found)
                    *found = i;
            }
        }
    }

    // 1 when a path equal to key comes first, -1 when one below it does, 0.
    qint64 stateFor(const QString &key) const
    {
        constexpr qsizetype none = std::numeric_limits<qsizetype>::max();
        const qsizetype equal = mExact.value(key, none);
        const qsizetype below = mFirstBelow.value(key, none);
        if (equal == none && below == none)
            return 0;
        return equal < below ? 1 : -1;
    }

private:
    QHash<QString, qsizetype> mExact;
    QHash<QString, qsizetype> mFirstBelow;
};

} // namespace

QString trashListingDateText(const QString &listed, bool isZarnUser)
{
    if (isZarnUser)
        return restoreListingDateText(listed, false);
    const QDateTime date = QLocale::c().toDateTime(listed.simplified(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
}

TrashListingResult mergeTrashListing(const TrashListingInput &input)
{
    TrashListingResult result;
    const bool timeMachineStore = lastComponent(input.key) == kTimeMachineStore;
    const SetIndex setIndex(input.restoreSet);

    // The saved paths this listing can confirm: all of them for the root,
    // else those below the folder.
    std::set<QString> stale;
    if (input.key.isEmpty()) {
        stale = input.savedPaths;
    } else {
        const QString below = input.key + QLatin1Char('/');
        for (auto it = input.savedPaths.lower_bound(below); it != input.savedPaths.end() && it->startsWith(below); ++it)
            stale.insert(stale.end(), *it);
    }
    const auto confirm = [&stale](const QString &key) {
        stale.erase(key);
        const QString below = key + QLatin1Char('/');
        auto it = stale.lower_bound(below);
        while (it != stale.end() && it->startsWith(below))
            it = stale.erase(it);
    };

    result.nodes.reserve(input.rows.size());
    for (const QVariant &entry : input.rows) {
        const QVariantMap row = entry.toMap();
        const QString fileName = row.value(QStringLiteral("FileName")).toString();
        if (!input.showHidden && lastComponent(fileName).startsWith(QLatin1Char('.')))
            continue;
        if (timeMachineStore && fileName.endsWith(QLatin1String(".idxlist")))
            continue;

        TrashListingNode node;
        node.path = rowKey(fileName, input.key, input.isZarnUser);
        node.name = lastComponent(node.path);
        confirm(node.path);
        if (input.restoreSet.isEmpty())
            node.state = input.parentChecked ? 1 : 0;
        else
            node.state = input.parentChecked ? 1 : setIndex.stateFor(node.path);
        if (node.state == 1 && !input.restoreSet.isEmpty() && input.savedPaths.count(node.path))
            result.checkedPaths.append(node.path);

        node.isDir = row.value(QStringLiteral("FileType")).toString() != QLatin1String("F");
        node.bytes = row.value(QStringLiteral("FileSize")).toString().toLongLong();
        node.fileSize = node.isDir ? QStringLiteral("-") : HCUtility::formatedFileSizeForOutlineView(node.bytes);
        node.version = row.value(QStringLiteral("VersionInfo")).toString();
        node.date = trashListingDateText(row.value(QStringLiteral("FileModificationDate")).toString(), input.isZarnUser);
        result.nodes.append(node);
    }
    std::sort(result.checkedPaths.begin(), result.checkedPaths.end());
    for (const QString &left : stale)
        result.vanishedPaths.append(left);
    return result;
}

QStringList trashKeysBelow(const QStringList &keys, const QString &folder)
{
    QStringList below;
    const QString prefix = folder + QLatin1Char('/');
    for (const QString &key : keys) {
        if (folder.isEmpty() ? !key.isEmpty() : key.startsWith(prefix))
            below.append(key);
    }
    return below;
}
