#include "restore/RestoreListingRows.h"

#include "storage/utility/FileListRows.h"

#include <QDate>
#include <QTime>
#include <QHash>
#include <QVariantMap>

#include <algorithm>
#include <limits>

namespace {

const QString kFileName = QStringLiteral("FileName");
const QString kFileSize = QStringLiteral("FileSize");
const QString kFileDate = QStringLiteral("FileModificationDate");
const QString kFileType = QStringLiteral("FileType");
const QString kVersion = QStringLiteral("VersionInfo");
const QString kTimeMachineStore = QStringLiteral("Backups.backupdb");
const QString kAttributeList = QStringLiteral(".idxlist");

// Whether path is what treePathJoin(folder, name) makes, without making it.
bool isJoined(QStringView path, QStringView folder, QStringView name)
{
    if (folder.isEmpty())
        return path == name;
    const qsizetype slash = folder.endsWith(u'/') ? 0 : 1;
    return path.size() == folder.size() + slash + name.size() && path.startsWith(folder) && path.endsWith(name)
           && (slash == 0 || path.at(folder.size()) == u'/');
}

// The view's text as a string: the owner itself when the view is all of it.
QString textOf(QStringView view, const QString &owner)
{
    if (view.data() == owner.constData() && view.size() == owner.size())
        return owner;
    return view.toString();
}

QStringView withoutLeadingSlash(QStringView name)
{
    return name.startsWith(u'/') ? name.mid(1) : name;
}

QStringView withoutTrailingSlashView(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QStringView lastComponentOf(QStringView path)
{
    const QStringView trimmed = withoutTrailingSlashView(path);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// A row the tree shows; keyIsStore: the listed folder is a Time Machine
// store.
bool isShownRow(QStringView fileName, bool keyIsStore, bool showHidden)
{
    if (!showHidden && lastComponentOf(fileName).startsWith(u'.'))
        return false;
    // Extended-attribute lists of a Time Machine store are not files of the backup.
    return !(keyIsStore && fileName.endsWith(kAttributeList));
}

// The row's name as a deduplicated drive's listing names it below the
// device's folder.
QString rowNameOnDedupDrive(const QString &fileName, const RestoreListingInput &input)
{
    QString name = withoutLeadingSlash(fileName).toString();
    const QString &device = input.restoreDeviceId;
    if (!device.isEmpty() && name.startsWith(device) && name.chopped(name.isEmpty() ? 0 : 1) != device) {
        // "<device>/Docs/" names "Docs" below the device's folder.
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        name = slash < 0 ? QString() : name.mid(slash);
        name = name.size() >= 2 ? name.mid(1, name.size() - 2) : QString();
    }
    return name;
}

// The row's name as the tree names it, in fileName or in storage.
QStringView rowName(const QString &fileName, const RestoreListingInput &input, QString *storage)
{
    if (!(input.isDedup && input.isDriveListing))
        return withoutLeadingSlash(fileName);
    *storage = rowNameOnDedupDrive(fileName, input);
    return *storage;
}

// One listing's rows read into the result, a row at a time, whichever form
// they come in.
class RowsToNodes {
public:
    RowsToNodes(const RestoreListingInput &input, RestoreListingResult &result)
        : mInput(input)
        , mResult(result)
        , mSetIndex(input.restoreSet)
        // The saved paths under this folder, each waiting for a row that
        // shows it or a folder above it.
        , mPending(input.savedPaths, input.parentFullPath, input.key.isEmpty())
        , mKeyIsStore(ListingRows::lastComponent(input.key) == kTimeMachineStore)
    {
    }

    // False when the device's folder is to be listed instead: no more rows.
    bool add(const QString &fileName, QStringView size, QStringView type, const QString &date,
             const QString &version);
    QStringList pendingLeft() const { return mPending.left(); }

private:
    QString dateText(const QString &listed);

    const RestoreListingInput &mInput;
    RestoreListingResult &mResult;
    const ListingRows::SetIndex mSetIndex;
    ListingRows::PendingPaths mPending;
    const bool mKeyIsStore;
    // The last date read and its text: a listing's rows mostly share dates
    // with the row before.
    QString mListedDate;
    QString mShownDate;
    bool mHaveDate = false;
};

QString RowsToNodes::dateText(const QString &listed)
{
    // A row's date is mostly the very text the row before held.
    const bool same = mHaveDate && listed.isNull() == mListedDate.isNull()
                      && ((listed.constData() == mListedDate.constData() && listed.size() == mListedDate.size())
                          || listed == mListedDate);
    if (!same) {
        mListedDate = listed;
        mShownDate = restoreListingDateText(listed, mInput.isDriveListing);
        mHaveDate = true;
    }
    return mShownDate;
}

bool RowsToNodes::add(const QString &fileName, QStringView size, QStringView type, const QString &date,
                      const QString &version)
{
    const RestoreListingInput &input = mInput;
    if (!isShownRow(fileName, mKeyIsStore, input.showHidden))
        return true;

    QString nameStorage;
    const QStringView name = rowName(fileName, input, &nameStorage);
    const QStringView last = lastComponentOf(name);
    if (last.isEmpty() || last == u"." || last == u"..") {
        mResult.unusableRows.append(fileName);
        return true;
    }
    const QString &parent = input.parentFullPath;
    QString rowPath = input.isZarnUser && !parent.isEmpty() && name.size() > parent.size()
                              && name.startsWith(parent) && name.at(parent.size()) == u'/'
                          ? textOf(name, nameStorage.isNull() ? fileName : nameStorage)
                          : treePathJoin(parent, name);
    if (input.isDriveListing)
        rowPath = ListingRows::withoutTrailingSlash(rowPath);

    if (input.isDedup && input.isDriveListing && !input.restoreDeviceId.isEmpty()
        && ListingRows::withoutTrailingSlash(treePathJoin(input.key, name)) == input.restoreDeviceId) {
        mResult.listDeviceFolder = true;
        mResult.nodes.clear();
        mResult.keys.clear();
        mResult.checkedPaths.clear();
        return false;
    }

    mPending.confirm(rowPath);
    qint64 state = input.parentChecked ? 1 : 0;
    if (!input.restoreSet.isEmpty())
        state = input.parentChecked ? 1 : mSetIndex.stateFor(rowPath);
    if (state == 1)
        mResult.checkedPaths.append(rowPath);
    if (input.isDedup && input.isDriveListing && !mPending.isEmpty() && rowPath == input.restoreDeviceId)
        state = -1;

    static const QString folderSize = QStringLiteral("-");
    const bool isDir = type != u"F";
    QString key = isJoined(rowPath, parent, last) ? std::move(rowPath) : treePathJoin(parent, last);
    auto node = std::make_shared<TreeViewNode>(textOf(last, key), input.parent, state, isDir,
                                               isDir ? folderSize : QString(), version, QVariant(dateText(date)));
    if (isDir)
        node->setMSize(size.toLongLong());
    else
        node->setSizeShownFromBytes(size.toLongLong());
    mResult.keys.append(std::move(key));
    mResult.nodes.append(std::move(node));
    return true;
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

void enterNodes(const QList<TreeViewNodePtr> &nodes, const QStringList &keys, TreeViewNodeMap *map)
{
    map->reserveMore(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i)
        map->insert(keys.at(i), nodes.at(i));
}

void setChildrenInOrder(const TreeViewNodePtr &parent, QList<TreeViewNodePtr> nodes, const ChildOrder &order)
{
    if (order.key == TreeViewController::SortByName) {
        // They are all the parent's: a list given up is sorted in place.
        sortSiblingsByName(nodes, order.ascending);
    } else if (std::optional<QList<TreeViewNodePtr>> sorted =
                   TreeViewController::sortArray(nodes, order.ascending, order.key)) {
        nodes = std::move(*sorted);
    }
    parent->children();
    parent->setChildren(nodes);
}

QString withoutTrailingSlash(QString path)
{
    path.truncate(withoutTrailingSlashView(path).size());
    return path;
}

QString lastComponent(const QString &path)
{
    return lastComponentOf(path).toString();
}

bool isShown(const QString &fileName, const QString &key, bool showHidden)
{
    return isShownRow(fileName, lastComponent(key) == kTimeMachineStore, showHidden);
}

SetIndex::SetIndex(const QStringList &paths)
{
    mPlaces.reserve(paths.size());
    // The first path in the panel's order decides: a place once taken stays.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QStringView path = paths.at(i);
        Places &equal = mPlaces[path];
        equal.equal = std::min(equal.equal, i);
        for (qsizetype slash = path.indexOf(u'/'); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
            Places &folder = mPlaces[path.left(slash)];
            folder.firstBelow = std::min(folder.firstBelow, i);
        }
    }
}

qint64 SetIndex::stateFor(QStringView rowPath) const
{
    const auto found = mPlaces.constFind(rowPath);
    if (found == mPlaces.cend())
        return 0;
    const Places places = found.value();
    if (places.equal == kNoPlace && places.firstBelow == kNoPlace)
        return 0;
    return places.equal < places.firstBelow ? 1 : -1;
}

PendingPaths::PendingPaths(const std::set<QString> &saved, const QString &folder, bool root)
{
    if (!root)
        mBase = folder + QLatin1Char('/');
    for (auto it = saved.lower_bound(mBase); it != saved.end() && it->startsWith(mBase); ++it)
        mPaths.append(*it);
    mConfirmed.assign(size_t(mPaths.size()), false);
    mLeft = mPaths.size();
    mByChild.reserve(mPaths.size());
    for (qsizetype i = 0; i < mPaths.size(); ++i) {
        const QStringView path = mPaths.at(i);
        const qsizetype slash = path.indexOf(u'/', mBase.size());
        if (slash < 0) {
            mByChild[path].equal = i;
            continue;
        }
        // The paths below one child are next to each other in this order.
        Below &below = mByChild[path.left(slash)];
        if (below.from == below.to)
            below.from = i;
        below.to = i + 1;
    }
}

void PendingPaths::confirmPlaces(qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (!mConfirmed[size_t(i)]) {
            mConfirmed[size_t(i)] = true;
            --mLeft;
        }
    }
}

void PendingPaths::confirm(QStringView rowPath)
{
    if (mLeft == 0)
        return;
    if (rowPath.startsWith(mBase) && rowPath.indexOf(u'/', mBase.size()) < 0) {
        const auto found = mByChild.find(rowPath);
        if (found == mByChild.end())
            return;
        Below &below = found.value();
        if (below.equal >= 0)
            confirmPlaces(below.equal, below.equal + 1);
        confirmPlaces(below.from, below.to);
        // Confirmed once: a row listed twice walks no range again.
        below = Below();
        return;
    }
    // A row deeper below the folder or outside it: the paths equal to it or
    // below it, searched in their order.
    const QString path = rowPath.toString();
    const QString below = path + QLatin1Char('/');
    const auto at = std::lower_bound(mPaths.cbegin(), mPaths.cend(), path);
    if (at != mPaths.cend() && *at == path)
        confirmPlaces(at - mPaths.cbegin(), at - mPaths.cbegin() + 1);
    auto end = std::lower_bound(mPaths.cbegin(), mPaths.cend(), below);
    const qsizetype from = end - mPaths.cbegin();
    while (end != mPaths.cend() && end->startsWith(below))
        ++end;
    confirmPlaces(from, end - mPaths.cbegin());
}

QStringList PendingPaths::left() const
{
    QStringList paths;
    paths.reserve(mLeft);
    for (qsizetype i = 0; i < mPaths.size(); ++i) {
        if (!mConfirmed[size_t(i)])
            paths.append(mPaths.at(i));
    }
    return paths;
}

} // namespace ListingRows

// Rearranged as text, the digits and the calendar checked: a listing holds
// many thousand dates, and reading each as a local time costs more than the
// rest of its row (and would move a time that the local clock skips).
QString restoreListingDateText(const QString &listed, bool isDriveListing)
{
    if (isDriveListing)
        return listed;
    const QString &received = listed;
    if (received.size() != 19 || received.at(4) != QLatin1Char('/') || received.at(7) != QLatin1Char('/')
        || received.at(10) != QLatin1Char(' ') || received.at(13) != QLatin1Char(':')
        || received.at(16) != QLatin1Char(':'))
        return QString();
    const auto number = [&received](int from, int length, bool *ok) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const QChar c = received.at(i);
            if (!c.isDigit() || c.unicode() > '9') {
                *ok = false;
                return 0;
            }
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    bool ok = true;
    const int year = number(0, 4, &ok), month = number(5, 2, &ok), day = number(8, 2, &ok);
    const int hour = number(11, 2, &ok), minute = number(14, 2, &ok), second = number(17, 2, &ok);
    if (!ok || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return QString();
    // "MM/dd/" + "yyyy" + " HH:mm:ss", written once into the text.
    QString shown(19, Qt::Uninitialized);
    QChar *to = shown.data();
    const QChar *from = received.constData();
    std::copy(from + 5, from + 11, to);
    to[5] = QLatin1Char('/');
    std::copy(from, from + 4, to + 6);
    std::copy(from + 10, from + 19, to + 10);
    return shown;
}

RestoreListingResult restoreListingRowsToNodes(const RestoreListingInput &input)
{
    RestoreListingResult result;
    RowsToNodes rows(input, result);
    const qsizetype utilityRows = input.utilityRows ? input.utilityRows->size() : 0;
    result.nodes.reserve(input.rows.size() + utilityRows);
    result.keys.reserve(result.nodes.capacity());
    for (const QVariant &entry : input.rows) {
        const QVariantMap row = entry.toMap();
        const QString size = row.value(kFileSize).toString();
        const QString type = row.value(kFileType).toString();
        if (!rows.add(row.value(kFileName).toString(), size, type, row.value(kFileDate).toString(),
                      row.value(kVersion).toString()))
            return result;
    }
    if (utilityRows > 0) {
        // A row ends at the first value its line did not carry, as its map
        // would.
        using Field = FileListRows::Field;
        const FileListRows &listed = *input.utilityRows;
        FileListRows::Strings strings(listed);
        const QString folder = input.utilityRowsFolder + QLatin1Char('/');
        for (qsizetype i = 0; i < utilityRows; ++i) {
            const QStringView name = listed.valueView(i, FileListRows::Fname);
            QString fileName;
            fileName.reserve(folder.size() + name.size());
            fileName.append(folder);
            fileName.append(name);
            QString version;
            QStringView size;
            QStringView type;
            QString date;
            if (!listed.valueView(i, FileListRows::FileVer).isNull()) {
                version = strings.value(i, FileListRows::FileVer);
                size = listed.valueView(i, FileListRows::Size);
                if (!size.isNull()) {
                    type = listed.valueView(i, FileListRows::Restype);
                    if (!type.isNull())
                        date = strings.value(i, Field::ModTime);
                }
            }
            if (!rows.add(fileName, size, type, date, version))
                return result;
        }
    }
    result.droppedPaths = rows.pendingLeft();
    return result;
}
