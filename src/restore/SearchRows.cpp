/*
 * Turns the engine's search rows into table nodes and works out what the views need from them:
 * pages, delete sets, the restore selection, check states and texts. A received map is first read
 * into an EngineRow and then converted under the account settings in Inputs, which decide how
 * path, size and date are shown. Drive listings are also filtered, sorted and cut into pages here.
 * The functions keep no state between calls apart from constant tables, so each result follows
 * from the arguments and the helpers called.
 */
#include "restore/SearchRows.h"

#include "restore/RestoreDeletion.h"
#include "restore/RestoreListingRows.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"

#include <QDate>
#include <QTime>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace SearchRows {

namespace {

const QString kFileName = QStringLiteral("FileName");
const QString kFileSize = QStringLiteral("FileSize");
const QString kFileType = QStringLiteral("FileType");

QString itemWord(qsizetype count)
{
    // Zero counts as singular here: 0 and 1 give "item", 2 gives "items".
    return HCLocalizedString(count < 2 ? QStringLiteral("item") : QStringLiteral("items"));
}

QString shownDate(const QString &received)
{
    return restoreListingDateText(received, false);
}

// The last component of a path, trailing "/" aside.
QStringView lastComponent(QStringView path)
{
    // A lone "/" is kept by the size test, and its last component is then empty. "/a/b//" is cut
    // to "/a/b" and gives "b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A template with "%ld" numbers first and then "%@" words.
QString fillCounts(const QString &key, const QList<qint64> &numbers, const QString &word)
{
    QString text = HCLocalizedString(key);
    // Each turn fills the leftmost "%ld" still there, so the numbers go in from left to right.
    // Numbers beyond the template's places are dropped.
    for (qint64 number : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%ld"));
        if (at < 0)
            break;
        text.replace(at, 3, QString::number(number));
    }
    return TextFormat::fill(text, {word});
}

} // namespace

EngineRow readRow(const QVariantMap &row)
{
    using Field = QString EngineRow::*;
    // The fields by key, in the order the map keeps its keys: one walk of
    // both meets each key once, where a look-up per field compares many.
    static const std::vector<std::pair<QString, Field>> kFields = [] {
        std::vector<std::pair<QString, Field>> fields = {
            {kFileName, &EngineRow::fileName},
            {kFileSize, &EngineRow::fileSize},
            {kFileType, &EngineRow::fileType},
            {QStringLiteral("VersionInfo"), &EngineRow::version},
            {QStringLiteral("FileModificationDate"), &EngineRow::date},
            {QStringLiteral("RefId"), &EngineRow::refId},
            {QStringLiteral("encFilename"), &EngineRow::encFileName},
            {QStringLiteral("folderID"), &EngineRow::folderID},
            {QStringLiteral("mpcName"), &EngineRow::mpcName},
        };
        // Sorted by QString's own order, the one QVariantMap uses for its keys; the walk below
        // relies on both orders being equal.
        std::sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return fields;
    }();
    EngineRow out;
    auto field = kFields.cbegin();
    for (auto it = row.cbegin(); it != row.cend() && field != kFields.cend();) {
        // Below zero the map has a key no field wants, above zero the field is absent from the row
        // and stays empty; only the lagging side moves. For a row of just FileName and FileSize,
        // the field FileModificationDate is passed over first, then both keys match.
        const int order = QString::compare(it.key(), field->first);
        if (order == 0)
            out.*(field->second) = it.value().toString();
        if (order <= 0)
            ++it;
        if (order >= 0)
            ++field;
    }
    return out;
}

FileSystemNode convertRow(const EngineRow &row, const Inputs &in)
{
    const QString &name = row.fileName;
    const QString &sizeText = row.fileSize;
    // Text that is not a number, such as a folder's "-", gives 0.
    const qint64 bytes = sizeText.toLongLong();
    if (!in.storageService) {
        QString root = in.legacyRoot;
        // The name must not be empty: replacing an empty string would insert the new text between
        // all characters.
        if (root.contains(QLatin1String("BackUp_nightly.")) && !in.signInName.isEmpty())
            root.replace(in.signInName, in.storageUserName);
        FileSystemNode node(root + name, HCUtility::formatedFileSizeOfBytesForOutlineView(bytes), shownDate(row.date),
                            !name.endsWith(QLatin1Char('/')), row.version);
        node.setMSize(bytes);
        node.setSizeInBytes(bytes);
        return node;
    }
    // Both signs are needed: a "D" row with a numeric size is treated as a file.
    const bool folder = row.fileType == QLatin1String("D") && sizeText == QLatin1String("-");
    const QString shownSize = folder ? QStringLiteral("-") : HCUtility::formatedFileSizeOfBytesForOutlineView(bytes);
    FileSystemNode node(name, shownSize, in.driveMode ? row.date : shownDate(row.date), !folder, row.version);
    node.setMSize(bytes);
    // Kept in the archived form, so that a page shown again restores with its sizes.
    node.setSizeInBytes(bytes);
    node.setEncFileName(row.encFileName);
    node.setFolderID(row.folderID);
    node.setMpcName(in.deduplicated ? in.nickName : row.mpcName);
    return node;
}

FileSystemNode convert(const QVariantMap &row, const Inputs &in)
{
    return convertRow(readRow(row), in);
}

// Converts every row in the order received, with none skipped, unlike drivePages.
QList<FileSystemNode> convertAll(const QVariantList &rows, const Inputs &in)
{
    QList<FileSystemNode> out;
    out.reserve(rows.size());
    for (const QVariant &row : rows)
        out.append(convert(row.toMap(), in));
    return out;
}

// Filters, converts and sorts the whole listing before cutting it, so the order runs on across
// pages. With 2500 rows shown and 1000 to a page, the pages hold 1000, 1000 and 500. The result
// has at least one page, even when no row is shown.
QVariantList drivePages(const QVariantList &rows, const Inputs &in, bool showHidden, int pageRows)
{
    QList<FileSystemNode> shown;
    shown.reserve(rows.size());
    qsizetype skipped = 0;
    for (const QVariant &value : rows) {
        const EngineRow row = readRow(value.toMap());
        if (isSkippedName(row.fileName, showHidden)) {
            ++skipped;
            continue;
        }
        shown.append(convertRow(row, in));
    }
    FileSystemNode::sortNodes(shown, &FileSystemNode::compareParentFolderPath);
    QVariantList pages;
    // A page size of zero or less would keep the loop below from ever moving on.
    const int size = std::max(1, pageRows);
    for (qsizetype first = 0; first < shown.size(); first += size)
        pages.append(QVariant::fromValue(Page{shown.mid(first, size), 0}));
    // The skipped rows count with the first page, or alone when none shows.
    if (pages.isEmpty())
        pages.append(QVariant::fromValue(Page{{}, skipped}));
    else {
        // The QVariant holds its own Page, so the page is taken out, changed and put back.
        Page first = pages.first().value<Page>();
        first.skipped = skipped;
        pages.first() = QVariant::fromValue(first);
    }
    return pages;
}

bool isSkipped(const QVariantMap &row, bool showHidden)
{
    return isSkippedName(row.value(kFileName).toString(), showHidden);
}

bool isSkippedName(const QString &name, bool showHidden)
{
    // Only the last component counts: "/a/.git/" is hidden, "/.git/config" is not. The index lists
    // below are skipped even when hidden names are shown.
    if (!showHidden && lastComponent(name).startsWith(QLatin1Char('.')))
        return true;
    return name.endsWith(QLatin1String(".idxlist"));
}

qint64 byteSize(const FileSystemNode &node)
{
    // The page archive keeps only sizeInBytes, so rows read back from it get their size from
    // there.
    if (node.mSize() != 0)
        return node.mSize();
    return node.sizeInBytes().toLongLong();
}

bool isRootRow(const FileSystemNode &node)
{
    return node.fullPath() == QLatin1String("/") && node.relativePath() == QLatin1String("/");
}

// Takes off one leading "/" and, for a folder, one trailing "/": "/Photos/2020/" becomes
// "Photos/2020". The length tests keep a lone "/" from becoming empty.
QString drivePath(const FileSystemNode &node)
{
    QString name = node.fullPath();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (!node.isAFile() && name.size() >= 2 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

namespace {

bool isPlainFolderPath(const QString &path)
{
    // The split keeps empty parts, so "a//b" is tested as three components, the middle one empty.
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return TextFormat::isPlainPathComponent(part); });
}

} // namespace

// Sorts the rows into folders, files and refused ones by testing each path component. content
// lists the drive path of every row, refused ones included, while refused holds the full path as
// the row has it.
DriveDelete driveDeleteSets(const QList<FileSystemNode> &rows)
{
    DriveDelete sets;
    QStringList files;
    for (const FileSystemNode &row : rows) {
        const QString path = drivePath(row);
        sets.content << path;
        const QString parent = RestoreDeletion::parentPath(path);
        // A file at the top level has no parent to test; otherwise its name and its parent folder
        // must both pass.
        const bool usable = row.isAFile() ? TextFormat::isPlainPathComponent(RestoreDeletion::lastComponent(path))
                                                && (parent.isEmpty() || isPlainFolderPath(parent))
                                          : isPlainFolderPath(path);
        if (!usable)
            sets.refused << row.fullPath();
        else if (row.isAFile())
            files << path;
        else
            sets.folders << path;
    }
    sets.fileGroups = RestoreDeletion::fileGroups(files);
    return sets;
}

QVariantMap sizeEntry(const FileSystemNode &node, bool driveMode)
{
    const QString name = driveMode ? drivePath(node) : node.fullPath();
    // The size is sent as text under "fileSize", with a small f, not under the "FileSize" key that
    // received rows use.
    return {{kFileName, name},
            {kFileType, node.isAFile() ? QStringLiteral("File") : QStringLiteral("Folder")},
            {QStringLiteral("fileSize"), QString::number(byteSize(node))}};
}

CheckAll checkAllState(const QList<FileSystemNode> &rows)
{
    bool on = false;
    bool other = false;
    for (const FileSystemNode &row : rows) {
        // The root row can never be checked: it leaves the box as the others make it.
        if (isRootRow(row))
            continue;
        (row.checkBoxState() == 1 ? on : other) = true;
        if (on && other)
            return CheckAll::Mixed;
    }
    // A list that is empty or holds only root rows gives Off.
    return on ? CheckAll::On : CheckAll::Off;
}

// Drops checked rows that lie under another checked folder, since that folder covers them. The
// folders are gathered in a first pass, so a folder listed after its files still counts. With
// "/a/", "/a/b.txt" and "/ab.txt" checked, "/a/" and "/ab.txt" remain.
QList<FileSystemNode> onlineRestoreSelection(const QList<FileSystemNode> &rows)
{
    QStringList folders;
    for (const FileSystemNode &row : rows) {
        if (row.checkBoxState() == 1 && !row.isAFile()) {
            QString folder = row.fullPath();
            // The closing "/" keeps "/a" from matching "/ab.txt".
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            folders << folder;
        }
    }
    const auto under = [&folders](const QString &path) {
        for (const QString &folder : folders) {
            // A folder starts with its own path, so without the first test it would drop itself.
            if (path != folder && path.startsWith(folder))
                return true;
        }
        return false;
    };
    QList<FileSystemNode> out;
    for (const FileSystemNode &row : rows) {
        if (row.checkBoxState() == 1 && !under(row.fullPath()))
            out.append(row);
    }
    return out;
}

QString nameTitle(const FileSystemNode &node, bool dedupDrive, const QString &nickName)
{
    const QString path = node.fullPath();
    if (!dedupDrive || !path.startsWith(QLatin1Char('/')))
        return path;
    // The first component gives way to the nickname: "/dev1/docs/x" with the nickname "Laptop"
    // shows as "Laptop/docs/x". A path with no second "/" stays as it is.
    const qsizetype second = path.indexOf(QLatin1Char('/'), 1);
    if (second < 0)
        return path;
    return nickName + path.mid(second);
}

QString foundText(qsizetype count)
{
    return fillCounts(QStringLiteral("%ld %@ found"), {qint64(count)}, itemWord(count));
}

QString pageCountText(int pageIndex, qsizetype shown)
{
    // The index counts from 0 and the pages before are taken as 1000 rows each: index 2 with 500
    // rows gives 2001 - 2500. Widening first keeps the product out of int range limits.
    const qint64 first = qint64(pageIndex) * 1000 + 1;
    const qint64 last = qint64(pageIndex) * 1000 + shown;
    return fillCounts(QStringLiteral("Showing %ld - %ld %@"), {first, last}, itemWord(shown));
}

// The keys match those of SearchResultModel::sortKey; any other key, "fullPath" included, sorts by
// name.
FileSystemNode::Comparator comparatorFor(const QString &key, bool ascending)
{
    if (key == QLatin1String("Size"))
        return ascending ? &FileSystemNode::compareSizeForSearchAscending : &FileSystemNode::compareSizeForSearchDescending;
    if (key == QLatin1String("Version"))
        return ascending ? &FileSystemNode::compareVersionForSearchAscending
                         : &FileSystemNode::compareVersionForSearchDescending;
    if (key == QLatin1String("modificationDate"))
        return ascending ? &FileSystemNode::compareDateAscending : &FileSystemNode::compareDateDescending;
    return ascending ? &FileSystemNode::compareNameAscending : &FileSystemNode::compareNameDescending;
}

} // namespace SearchRows
