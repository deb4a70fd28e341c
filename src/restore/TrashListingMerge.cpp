/*
 * Turns one listing of a trash folder into tree nodes and reconciles it with the saved restore
 * set. Each shown row gets a key built from its name and the listed folder, and that key then
 * drives its check state and the match against the saved paths. The functions keep no state
 * between calls; everything comes in through the input and leaves in the result.
 */
#include "restore/TrashListingMerge.h"

#include "restore/RestoreListingRows.h"

#include "foundation/system/HCUtilityFiles.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QVariantMap>

#include <limits>

namespace {

using ListingRows::lastComponent;
using ListingRows::withoutTrailingSlash;

bool isAtOrBelow(const QString &path, const QString &folder)
{
    // The slash test keeps "Docs2" from counting as below "Docs".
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
    // These accounts may list a name that already holds the folder: under "Docs", "Docs/a.txt"
    // stays as it is, while "a.txt" becomes "Docs/a.txt".
    if (isZarnUser && isAtOrBelow(name, parent))
        return name;
    return parent + QLatin1Char('/') + name;
}

} // namespace

QString trashListingDateText(const QString &listed, bool isZarnUser)
{
    if (isZarnUser)
        return restoreListingDateText(listed, false);
    // simplified() folds the padding of one-digit days, so "Tue Mar  5 09:07:01 2024" parses and
    // gives "03/05/2024 09:07:01"; unreadable text gives an empty string.
    const QDateTime date = QLocale::c().toDateTime(listed.simplified(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
}

TrashListingResult mergeTrashListing(const TrashListingInput &input)
{
    TrashListingResult result;
    const ListingRows::SetIndex setIndex(input.restoreSet);
    // The saved paths this listing can confirm: all of them for the root,
    // else those below the folder.
    ListingRows::PendingPaths stale(input.savedPaths, input.key, input.key.isEmpty());

    result.nodes.reserve(input.rows.size());
    for (const QVariant &entry : input.rows) {
        const QVariantMap row = entry.toMap();
        const QString fileName = row.value(QStringLiteral("FileName")).toString();
        if (!ListingRows::isShown(fileName, input.key, input.showHidden))
            continue;

        TrashListingNode node;
        node.path = rowKey(fileName, input.key, input.isZarnUser);
        node.name = lastComponent(node.path);
        // Runs after the filter above, so a skipped row confirms no saved path.
        stale.confirm(node.path);
        // A checked parent wins over the set; the set index is asked only when the parent is
        // unchecked.
        if (input.restoreSet.isEmpty())
            node.state = input.parentChecked ? 1 : 0;
        else
            node.state = input.parentChecked ? 1 : setIndex.stateFor(node.path);
        if (node.state == 1 && !input.restoreSet.isEmpty() && input.savedPaths.count(node.path))
            result.checkedPaths.append(node.path);

        // Any type but "F", even a missing one, counts as a folder.
        node.isDir = row.value(QStringLiteral("FileType")).toString() != QLatin1String("F");
        node.bytes = row.value(QStringLiteral("FileSize")).toString().toLongLong();
        node.fileSize = node.isDir ? QStringLiteral("-") : HCUtility::formatedFileSizeOfBytesForOutlineView(node.bytes);
        node.version = row.value(QStringLiteral("VersionInfo")).toString();
        node.date = trashListingDateText(row.value(QStringLiteral("FileModificationDate")).toString(), input.isZarnUser);
        result.nodes.append(node);
    }
    std::sort(result.checkedPaths.begin(), result.checkedPaths.end());
    result.vanishedPaths = stale.left();
    return result;
}

// The folder's own key is left out; an empty folder means the root and takes every non-empty key.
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
