/*
 * Builds the rows of the set tables from the files AccountFiles keeps, together with the sum, the
 * flags and the total texts shown with them. Both listings take the same way: read the set, prune
 * a size list to it, then check each path on disk and make a normal row or a missing one. Nothing
 * is remembered between calls, so the files are the only shared state. A listing can write as well
 * as read, since a pruned size list goes back to its file.
 */
#include "backupset/BackupSetRows.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityFiles.h"
#include "platform/HomeFolders.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"
#include "session/AccountFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace BackupSetRows {

namespace {

// The set's paths; none, and the listing marked, when the file is there
// but cannot be read.
QSet<QString> readSet(AccountFiles &files, int number, Listing &listing)
{
    const std::optional<QStringList> read = files.readSet(files.pathOf(number));
    // No value and an empty list both end as an empty set below; this flag alone tells a caller
    // which of the two it was.
    listing.setUnreadable = !read;
    const QStringList paths = read.value_or(QStringList());
    return QSet<QString>(paths.cbegin(), paths.cend());
}

QVariantMap readDictionary(AccountFiles &files, int number)
{
    return files.readList(files.pathOf(number)).value_or(QVariantMap());
}

// Drops every key that is not in the set; writes the list back when it
// lost any.
QVariantMap prunedToSet(AccountFiles &files, int number, const QSet<QString> &set)
{
    QVariantMap list = readDictionary(files, number);
    bool removed = false;
    for (auto it = list.begin(); it != list.end();) {
        if (set.contains(it.key())) {
            ++it;
        } else {
            it = list.erase(it);
            removed = true;
        }
    }
    // A list that lost nothing is left alone on disk, so a plain refresh writes no file.
    if (removed)
        files.writeList(files.pathOf(number), list);
    return list;
}

// "fileStatus" of a dictionary entry; true without one.
bool canBackupFrom(const QVariant &entry, bool *unreadable)
{
    // Readable is the default: an entry of another type, or one without "fileStatus", passes. Only
    // a stored false refuses the path.
    if (entry.metaType().id() != QMetaType::QVariantMap)
        return true;
    const QVariantMap map = entry.toMap();
    if (!map.contains(QStringLiteral("fileStatus")))
        return true;
    const bool readable = map.value(QStringLiteral("fileStatus")).toBool();
    // Set but never cleared here, so one refused path marks the listing whatever the later rows
    // say.
    if (!readable)
        *unreadable = true;
    return readable;
}

QString sizeColumnText(const QString &stored)
{
    if (stored == QLatin1String("--"))
        return stored;
    return HCUtility::formatedFileSizeForOutlineView(stored);
}

QString countText(const QVariant &count)
{
    // Only 1 takes the singular: 1 gives "1 File", 0 gives "0 Files", before translation.
    const QString format = HCLocalizedString(count.toLongLong() == 1 ? QStringLiteral("%@ File")
                                                                      : QStringLiteral("%@ Files"));
    return QString(format).replace(QStringLiteral("%@"), count.toString());
}

} // namespace

bool isEnumeratedMode()
{
    return HCUtility::isDedupServer() && HCUtility::checkDedupStatusFromPlist();
}

QList<FileSystemNode> defaultRows()
{
    const QString home = QDir::homePath();
    // The desktop's own user folders, by the names it gives them.
    QStringList folders;
    for (const QString &name : platform::HomeFolders::standardFolders())
        folders << home + QLatin1Char('/') + name;
    if (const QString mail = platform::HomeFolders::mailFolder(); !mail.isEmpty())
        folders << home + QLatin1Char('/') + mail;
    // A home folder below the mount root keeps its paths as they are; any other home has each path
    // turned into the tree's form.
    const bool onStartupDisk = !home.startsWith(platform::MountRoot::path());
    QList<FileSystemNode> rows;
    for (const QString &folder : std::as_const(folders)) {
        const QString path = onStartupDisk ? platform::StartupVolume::treePath(folder) : folder;
        rows.append(FileSystemNode(path, QString(), QVariant(), false, QStringLiteral("--")));
    }
    return rows;
}

QString missingText(const QVariantMap &dedupSizes, const QString &path, bool enumerated)
{
    const QVariantMap entry = dedupSizes.value(path).toMap();
    if (!entry.contains(QStringLiteral("IsFile")))
        return HCLocalizedString(enumerated ? QStringLiteral("Folder is missing")
                                            : QStringLiteral("File/Folder is missing"));
    return HCLocalizedString(entry.value(QStringLiteral("IsFile")).toString() == QLatin1String("1")
                                 ? QStringLiteral("File is missing")
                                 : QStringLiteral("Folder is missing"));
}

QString totalSizeText(double total)
{
    // "%f" keeps large sums out of exponent form: 1234567 is passed on as "1234567.000000", not as
    // "1.23457e+06".
    const QString size = HCUtility::formatedFileSizeForOutlineView(QString::asprintf("%f", total));
    return HCLocalizedString(QStringLiteral("Total Size: %@")).replace(QStringLiteral("%@"), size);
}

QString totalCountText(qint64 count, QString sizeText)
{
    if (sizeText == QLatin1String("0 bytes"))
        sizeText = QStringLiteral("0.00 bytes");
    // One file of "0 bytes" ends as "Total: 1 File / 0.00 bytes". The placeholders are filled
    // after translation, so a translated format has to keep both.
    const QString format = count == 1 ? QStringLiteral("Total: %lld File / %@") : QStringLiteral("Total: %lld Files / %@");
    return HCLocalizedString(format)
        .replace(QStringLiteral("%lld"), QString::number(count))
        .replace(QStringLiteral("%@"), sizeText);
}

Listing sizeListRows(AccountFiles &files, const SizeListSource &source)
{
    Listing listing;
    const QSet<QString> set = readSet(files, source.setFile, listing);
    listing.empty = set.isEmpty();
    if (set.isEmpty() && source.emptyWritesList) {
        files.writeList(files.pathOf(source.sizeFile), QVariantMap());
        return listing;
    }
    const QVariantMap sizes = prunedToSet(files, source.sizeFile, set);
    const QVariantMap dedupSizes = readDictionary(files, ApplicationFile::DedupBackupsetSize);
    // Left empty, the statuses have no entry for any path, and canBackupFrom then lets every
    // present path through.
    const QVariantMap statuses = source.readFileStatus
                                     ? readDictionary(files, source.statusFile)
                                                       : QVariantMap();
    // Rows come from the size list in the order of its keys, not from the set: a path of the set
    // without a size entry gets no row.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        const QString &path = it.key();
        const QString stored = it.value().toString();
        if (HCUtility::isFileExists(path)) {
            const bool canBackup = canBackupFrom(statuses.value(path), &listing.unreadable);
            listing.rows.append(FileSystemNode(path, QString(), QVariant(), HCUtility::isDirectory(path),
                                               sizeColumnText(stored), canBackup));
        } else if (source.genericMissingText) {
            listing.rows.append(FileSystemNode(path, QString(), QVariant(), false,
                                               HCLocalizedString(QStringLiteral("File/Folder is missing"))));
        } else {
            const QString text = missingText(dedupSizes, path, source.enumerated);
            listing.rows.append(FileSystemNode(path, QString(), text, false, text));
        }
        // Missing paths add their stored size too. Entries of "1024", "--" and "512" make a total
        // of 1536.
        if (stored != QLatin1String("--"))
            listing.total += stored.toDouble();
    }
    return listing;
}

Listing countedRows(AccountFiles &files, const CountedSource &source)
{
    Listing listing;
    const QSet<QString> set = readSet(files, ApplicationFile::BackupsetPath, listing);
    listing.empty = set.isEmpty();
    const QVariantMap sizes = prunedToSet(files, ApplicationFile::DedupBackupsetSize, set);
    const QVariantMap order = readDictionary(files, ApplicationFile::DedupBackupsetOrder);

    // The order list's numeric keys in numeric order; other keys say nothing.
    std::map<qulonglong, QString> positions;
    // As text "10" comes before "2"; as numbers 2 comes first. When two keys give the same number,
    // such as "01" and "1", emplace keeps the first one met.
    for (auto it = order.cbegin(); it != order.cend(); ++it) {
        bool numeric = false;
        const qulonglong index = it.key().toULongLong(&numeric);
        if (numeric && it.value().metaType().id() == QMetaType::QString)
            positions.emplace(index, it.value().toString());
    }

    QSet<QString> shown;
    bool scanningShown = false;
    for (const auto &[index, path] : positions) {
        Q_UNUSED(index);
        // The order list is not pruned, so it may still name paths that left the set, or name one
        // twice.
        if (!set.contains(path) || shown.contains(path))
            continue;
        shown.insert(path);
        const QVariantMap entry = sizes.value(path).toMap();
        const bool counted = entry.contains(QStringLiteral("fileSize"));
        QString sizeText;
        QString count;
        if (counted) {
            sizeText = entry.value(QStringLiteral("fileSize")).toString();
            count = countText(entry.value(QStringLiteral("fileCount")));
        } else {
            listing.counting = true;
            // The first uncounted path takes the scanning text; later ones keep an empty count.
            if (!scanningShown)
                count = HCLocalizedString(QStringLiteral("Scanning..."));
            scanningShown = true;
        }
        if (!HCUtility::isFileExists(path)) {
            // A missing path shows its text in place of a count, and its size stays empty even if
            // one is stored.
            listing.rows.append(FileSystemNode(path, QString(), missingText(sizes, path, true), false, QString()));
            continue;
        }
        bool canBackup = true;
        // With fileStatusNeedsSize, an entry still being counted passes as readable and leaves the
        // listing's flag alone.
        if (counted || !source.fileStatusNeedsSize)
            canBackup = canBackupFrom(entry, &listing.unreadable);
        const QString sizeColumn = sizeText.isEmpty() ? QString() : HCUtility::formatedFileSizeForOutlineView(sizeText);
        listing.rows.append(FileSystemNode(path, QString(), count, HCUtility::isDirectory(path), sizeColumn, canBackup));
    }
    return listing;
}

} // namespace BackupSetRows
