/*
 * Turns the display texts of a file row into numbers, dates and paths that can be ordered, and
 * sorts, archives and copies such rows. The name, size, date and version comparators fix the
 * direction and hand over to a shared order function, which lets the kind of row decide first and
 * then reads the column through the helpers at the top. The column texts are parsed on each
 * comparison and nothing is cached, so a changed field counts at the next sort. Archiving and
 * copying go field by field, so a new field must be added to encodeWithCoder, initWithCoder and
 * copyWithZone to survive them.
 */
#include "storage/operations/FileSystemNode.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

// Written into the archived form as its class name; initWithCoder does not check it.
const QString FileSystemNode::kClassName = QStringLiteral("FileSystemNode");

namespace {

// Needs only operator<, and treats two values as the same when neither is smaller. Called with a
// QString::compare result and 0, it turns any negative number into exactly OrderedAscending, the
// one value sortNodes tests for.
template <typename T>
FileSystemNode::ComparisonResult order(const T &a, const T &b)
{
    if (a < b)
        return FileSystemNode::OrderedAscending;
    if (b < a)
        return FileSystemNode::OrderedDescending;
    return FileSystemNode::OrderedSame;
}

// Relies on the enum values being -1, 0 and 1: negating swaps the two directions and leaves
// OrderedSame as it is, so ties stay ties in a descending sort.
FileSystemNode::ComparisonResult inverted(FileSystemNode::ComparisonResult result)
{
    return FileSystemNode::ComparisonResult(-int(result));
}

// Trailing slashes are dropped first, so "/a/b//" gives "b". A text without a slash comes back
// whole.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // The root is kept as "/", because cutting after its slash would leave an empty name.
    return slash < 0 || trimmed == QLatin1String("/") ? trimmed : trimmed.mid(slash + 1);
}

// "/a/b/" gives "/a", "/a" gives "/", and the root is its own parent. A path without a slash has
// no parent and gives a null string.
QString parentPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// Dates that do not read as "MM/dd/yyyy HH:mm:ss" sort before every valid
// date and equal to each other.
qint64 dateKey(const QVariant &value)
{
    // A value that already holds a date is used directly; a string is read again in the fixed
    // format, replacing whatever the general conversion made of it.
    QDateTime date = value.toDateTime();
    if (value.typeId() == QMetaType::QString)
        date = QDateTime::fromString(value.toString(), QLatin1String(FileSystemNode::kDateFormat));
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Reads an optional sign and the digits after it, ignoring the rest: "12 (latest)" gives 12.
// Without leading digits, or with a number too large for qint64, the conversion fails and the
// result is 0.
qint64 leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    return QLocale::c().toLongLong(trimmed.left(end));
}

} // namespace

// The relative path is derived from the full path only here; a later setFullPath leaves it
// unchanged.
FileSystemNode::FileSystemNode(const QString &filePath, const QString &fileSize, const QVariant &modificationDate,
                               bool fileType, const QString &version, bool canBackup)
    : mFullPath(filePath)
    , mRelativePath(lastComponent(filePath))
    , mFileSize(fileSize)
    , mModificationDate(modificationDate)
    , mFileVersion(version)
    , mIsAFile(fileType)
    , mCanBackup(canBackup)
{
}

// Looks at the parent folder alone, so two entries of one folder compare same whatever their kind.
// Case matters here, unlike in nameOrder.
FileSystemNode::ComparisonResult FileSystemNode::compareParentFolderPath(const FileSystemNode &other) const
{
    return order(QString::compare(parentPath(mFullPath), parentPath(other.mFullPath), Qt::CaseSensitive), 0);
}

// The row with the flag set comes first. In backup-set lists, where the flag marks a folder, this
// puts the folders on top; in remote lists it puts the files there.
FileSystemNode::ComparisonResult FileSystemNode::kindOrder(const FileSystemNode &other) const
{
    if (mIsAFile == other.mIsAFile)
        return OrderedSame;
    return mIsAFile ? OrderedAscending : OrderedDescending;
}

FileSystemNode::ComparisonResult FileSystemNode::compare(const FileSystemNode &other) const
{
    return kindOrder(other);
}

// Splits the text at spaces into number and unit: "1.5 KB" becomes 1.5 * 1024 = 1536. Units are
// matched in upper case exactly, and a missing or unknown unit counts as plain bytes.
quint64 FileSystemNode::getFileSize(const QString &sizeText)
{
    const QStringList parts = sizeText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 0;
    bool ok = false;
    const double number = QLocale::c().toDouble(parts.first(), &ok);
    // Written as a negated test so that a NaN, which fails every comparison, is turned away too.
    if (!ok || !(number > 0) || !std::isfinite(number))
        return 0;
    double factor = 1;
    const QString unit = parts.size() > 1 ? parts.at(1) : QString();
    if (unit == QLatin1String("TB"))
        factor = 1024.0 * 1024 * 1024 * 1024;
    else if (unit == QLatin1String("GB"))
        factor = 1024.0 * 1024 * 1024;
    else if (unit == QLatin1String("MB"))
        factor = 1024.0 * 1024;
    else if (unit == QLatin1String("KB"))
        factor = 1024;
    const double bytes = number * factor;
    // As a double this limit rounds to 2^64. Converting a value that large to quint64 is
    // undefined, so it is capped first: "16777216 TB" is exactly 2^64 and gives the maximum.
    if (bytes >= 18446744073709551615.0)
        return std::numeric_limits<quint64>::max();
    // The fraction is cut off, not rounded: "0.3 KB" is 307.2 and gives 307.
    return quint64(bytes);
}

// The search flag picks the field that holds the size text. The kind result is returned before any
// inversion, which keeps the kinds in the same order in both directions.
FileSystemNode::ComparisonResult FileSystemNode::sizeOrder(const FileSystemNode &other, bool search,
                                                           bool descending) const
{
    if (const ComparisonResult kind = kindOrder(other); kind != OrderedSame)
        return kind;
    const ComparisonResult result = search ? order(getFileSize(mFileSize), getFileSize(other.mFileSize))
                                           : order(getFileSize(mFileVersion), getFileSize(other.mFileVersion));
    return descending ? inverted(result) : result;
}

// Versions compare as numbers, so "10" comes after "9", which a text comparison would reverse.
FileSystemNode::ComparisonResult FileSystemNode::versionOrder(const FileSystemNode &other, bool descending) const
{
    if (const ComparisonResult kind = kindOrder(other); kind != OrderedSame)
        return kind;
    // Folders carry no version: they stay in their order.
    if (!mIsAFile)
        return OrderedSame;
    const ComparisonResult result = order(leadingInteger(mFileVersion), leadingInteger(other.mFileVersion));
    return descending ? inverted(result) : result;
}

// Rows without a readable date have the smallest key, so within their kind they come first in
// ascending order and last in descending order.
FileSystemNode::ComparisonResult FileSystemNode::dateOrder(const FileSystemNode &other, bool descending) const
{
    if (const ComparisonResult kind = kindOrder(other); kind != OrderedSame)
        return kind;
    const ComparisonResult result = order(dateKey(mModificationDate), dateKey(other.mModificationDate));
    return descending ? inverted(result) : result;
}

// Compares full paths, not the last components, so rows group by folder before name. Paths that
// differ only in case compare same.
FileSystemNode::ComparisonResult FileSystemNode::nameOrder(const FileSystemNode &other, bool descending) const
{
    if (const ComparisonResult kind = kindOrder(other); kind != OrderedSame)
        return kind;
    const ComparisonResult result =
        order(QString::compare(mFullPath, other.mFullPath, Qt::CaseInsensitive), 0);
    return descending ? inverted(result) : result;
}

// The public comparators exist because sortNodes takes a member pointer whose only argument is the
// other row; each one fixes the flags of the shared function. Here "1 GB" comes before "900 MB",
// since 1073741824 is more than 943718400.
FileSystemNode::ComparisonResult FileSystemNode::compareSizeDescending(const FileSystemNode &other) const
{
    return sizeOrder(other, false, true);
}

FileSystemNode::ComparisonResult FileSystemNode::compareSizeAscending(const FileSystemNode &other) const
{
    return sizeOrder(other, false, false);
}

FileSystemNode::ComparisonResult FileSystemNode::compareSizeForSearchAscending(const FileSystemNode &other) const
{
    return sizeOrder(other, true, false);
}

FileSystemNode::ComparisonResult FileSystemNode::compareSizeForSearchDescending(const FileSystemNode &other) const
{
    return sizeOrder(other, true, true);
}

FileSystemNode::ComparisonResult FileSystemNode::compareVersionForSearchAscending(const FileSystemNode &other) const
{
    return versionOrder(other, false);
}

FileSystemNode::ComparisonResult FileSystemNode::compareVersionForSearchDescending(const FileSystemNode &other) const
{
    return versionOrder(other, true);
}

FileSystemNode::ComparisonResult FileSystemNode::compareDateAscending(const FileSystemNode &other) const
{
    return dateOrder(other, false);
}

FileSystemNode::ComparisonResult FileSystemNode::compareDateDescending(const FileSystemNode &other) const
{
    return dateOrder(other, true);
}

FileSystemNode::ComparisonResult FileSystemNode::compareNameAscending(const FileSystemNode &other) const
{
    return nameOrder(other, false);
}

FileSystemNode::ComparisonResult FileSystemNode::compareNameDescending(const FileSystemNode &other) const
{
    return nameOrder(other, true);
}

// Only OrderedAscending counts as "before". Returning true for equal rows as well would break the
// ordering std::stable_sort requires. The comparator must not be null.
void FileSystemNode::sortNodes(QList<FileSystemNode> &nodes, Comparator comparator)
{
    std::stable_sort(nodes.begin(), nodes.end(), [comparator](const FileSystemNode &a, const FileSystemNode &b) {
        return (a.*comparator)(b) == OrderedAscending;
    });
}

// The flags and the check box state are written even when false or 0. An empty string is written
// too; only a null one is left out.
platform::ArchivedObject FileSystemNode::encodeWithCoder() const
{
    platform::ArchivedObject archived;
    archived.className = kClassName;
    auto putObject = [&archived](const char *key, const QVariant &value) {
        // An absent object is simply not written.
        if (value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().isNull()))
            archived.fields.insert(QLatin1String(key), value);
    };
    putObject("fullPath", mFullPath);
    putObject("relativePath", mRelativePath);
    putObject("fileSize", mFileSize);
    putObject("modificationDate", mModificationDate);
    putObject("fileVersion", mFileVersion);
    archived.fields.insert(QStringLiteral("isAFile"), mIsAFile);
    archived.fields.insert(QStringLiteral("canBackup"), mCanBackup);
    archived.fields.insert(QStringLiteral("checkBoxState"), mCheckBoxState);
    putObject("sizeInBytes", mSizeInBytes);
    return archived;
}

// A missing key yields the empty value of its type, so strings left out by encodeWithCoder come
// back null. canBackup needs its explicit default, because a missing value would otherwise read as
// false while a new row starts with true.
FileSystemNode FileSystemNode::initWithCoder(const platform::ArchivedObject &archived)
{
    const QVariantMap &f = archived.fields;
    FileSystemNode node;
    node.setFullPath(f.value(QStringLiteral("fullPath")).toString());
    node.setRelativePath(f.value(QStringLiteral("relativePath")).toString());
    node.setFileSize(f.value(QStringLiteral("fileSize")).toString());
    node.setModificationDate(f.value(QStringLiteral("modificationDate")));
    node.setFileVersion(f.value(QStringLiteral("fileVersion")).toString());
    node.setIsAFile(f.value(QStringLiteral("isAFile")).toBool());
    node.setCanBackup(f.value(QStringLiteral("canBackup"), true).toBool());
    node.setCheckBoxState(f.value(QStringLiteral("checkBoxState")).toLongLong());
    node.setSizeInBytes(f.value(QStringLiteral("sizeInBytes")));
    return node;
}

// Starts from a default row, so fields not set here keep their defaults. The implicit C++ copy
// constructor, in contrast, takes over all fields.
FileSystemNode FileSystemNode::copyWithZone() const
{
    FileSystemNode node;
    node.setFullPath(mFullPath);
    node.setRelativePath(mRelativePath);
    node.setFileSize(mFileSize);
    node.setModificationDate(mModificationDate);
    node.setFileVersion(mFileVersion);
    node.setIsAFile(mIsAFile);
    node.setCanBackup(mCanBackup);
    node.setCheckBoxState(mCheckBoxState);
    node.setSizeInBytes(mSizeInBytes);
    return node;
}
