/*
 * Presents a list of found rows to a table view as a flat model whose columns are known by name
 * rather than by number. Each lookup first turns the column number into its name through mColumns,
 * so hiding the version column needs no other change. Rows arrive as a whole list, from an archive
 * or appended page by page. Titles and check box clicks go through two callbacks, so the model
 * itself never changes a row's check state.
 */
#include "restore/SearchResultModel.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>

const QString SearchResultModel::kName = QStringLiteral("Name");
const QString SearchResultModel::kSize = QStringLiteral("Size");
const QString SearchResultModel::kVersion = QStringLiteral("File Version");
const QString SearchResultModel::kDate = QStringLiteral("Modified date");

namespace {

// One icon per kind, made once: the table may hold many thousand rows.
QIcon iconFor(bool isFile)
{
    // The key is a bool, so the cache holds at most two icons.
    static QHash<bool, QIcon> icons;
    auto it = icons.find(isFile);
    if (it == icons.end()) {
        QFileIconProvider provider;
        it = icons.insert(isFile, provider.icon(isFile ? QFileIconProvider::File : QFileIconProvider::Folder));
    }
    return *it;
}

} // namespace

SearchResultModel::SearchResultModel(QObject *parent)
    : QAbstractTableModel(parent), mColumns{kName, kSize, kVersion, kDate}
{
}

void SearchResultModel::setRows(QList<FileSystemNode> rows)
{
    // The reset makes views drop their selection and indexes, which would point into the old list.
    beginResetModel();
    mRows = std::move(rows);
    endResetModel();
}

QVariantList SearchResultModel::archivedRows() const
{
    QVariantList archived;
    archived.reserve(mRows.size());
    for (const FileSystemNode &node : mRows)
        archived.append(QVariant::fromValue(node.encodeWithCoder()));
    return archived;
}

void SearchResultModel::setArchivedRows(const QVariantMap &archive)
{
    QList<FileSystemNode> rows;
    // The rows are the value of the map's first entry; its key is not used here.
    const QVariantList stored = archive.isEmpty() ? QVariantList() : archive.first().toList();
    rows.reserve(stored.size());
    for (const QVariant &row : stored)
        rows.append(FileSystemNode::initWithCoder(row.value<platform::ArchivedObject>()));
    setRows(std::move(rows));
}

void SearchResultModel::append(QList<FileSystemNode> rows)
{
    // An empty insert would announce a last row before the first, a range Qt does not allow.
    if (rows.isEmpty())
        return;
    // The range is worked out before the list changes: 20 rows added to 1000 are rows 1000 to
    // 1019.
    beginInsertRows(QModelIndex(), int(mRows.size()), int(mRows.size() + rows.size() - 1));
    // The first rows of a page are taken whole, not copied row by row.
    if (mRows.isEmpty())
        mRows = std::move(rows);
    else
        mRows.append(std::move(rows));
    endInsertRows();
}

void SearchResultModel::refresh()
{
    // For rows changed in place through rows(), which tells the views nothing by itself.
    beginResetModel();
    endResetModel();
}

void SearchResultModel::setVersionColumnShown(bool shown)
{
    // Also keeps a repeated call from inserting the column twice.
    if (shown == hasVersionColumn())
        return;
    beginResetModel();
    // Position 2 lies between size and date, so the date column moves from 2 to 3.
    if (shown)
        mColumns.insert(2, kVersion);
    else
        mColumns.removeAll(kVersion);
    endResetModel();
}

// The keys are those SearchRows::comparatorFor knows; a column out of range falls to the path,
// which sorts by name there.
QString SearchResultModel::sortKey(int column) const
{
    const QString id = mColumns.value(column);
    if (id == kSize)
        return QStringLiteral("Size");
    if (id == kVersion)
        return QStringLiteral("Version");
    if (id == kDate)
        return QStringLiteral("modificationDate");
    return QStringLiteral("fullPath");
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int SearchResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mColumns.size());
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size())
        return {};
    const FileSystemNode &node = mRows.at(index.row());
    const QString id = mColumns.value(index.column());
    if (id == kName) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return mTitle ? mTitle(node) : node.fullPath();
        // Any state other than 1 shows as unchecked.
        if (role == Qt::CheckStateRole)
            return node.checkBoxState() == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DecorationRole)
            return iconFor(node.isAFile());
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    if (id == kSize)
        return node.fileSize();
    if (id == kVersion)
        return node.fileVersion();
    if (id == kDate)
        return node.modificationDate();
    return {};
}

// The offered value is ignored: the toggle callback decides the row's new state. No dataChanged is
// sent from here, so showing the change is left to the callback's side.
bool SearchResultModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || mColumns.value(index.column()) != kName)
        return false;
    if (mToggle)
        mToggle(index.row());
    return true;
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const QString id = mColumns.value(section);
    // The version column's name differs from its heading, so it is swapped before translation; the
    // other names serve as their own text keys.
    return HCLocalizedString(id == kVersion ? QStringLiteral("Version") : id);
}

Qt::ItemFlags SearchResultModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && mColumns.value(index.column()) == kName)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
