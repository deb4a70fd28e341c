#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

// The rows of the search-result table: "Name" with the check box, path and
// icon, "Size", "File Version" (when shown) and "Modified date". A check
// box click is handed to the view, which owns the checking rules.
class SearchResultModel : public QAbstractTableModel {
public:
    static const QString kName;
    static const QString kSize;
    static const QString kVersion;
    static const QString kDate;

    explicit SearchResultModel(QObject *parent = nullptr);

    QList<FileSystemNode> &rows() { return mRows; }
    const QList<FileSystemNode> &rows() const { return mRows; }
    void setRows(QList<FileSystemNode> rows);
    // The page as the search's page archive stores it, and the rows of such
    // an archive (an empty archive gives no rows).
    QVariantList archivedRows() const;
    void setArchivedRows(const QVariantMap &archive);
    void append(QList<FileSystemNode> rows);
    void refresh();

    QStringList columns() const { return mColumns; }
    bool hasVersionColumn() const { return mColumns.contains(kVersion); }
    void setVersionColumnShown(bool shown);
    // The sort key of a column's header.
    QString sortKey(int column) const;

    void setTitle(std::function<QString(const FileSystemNode &)> title) { mTitle = std::move(title); }
    void setToggle(std::function<void(int row)> toggle) { mToggle = std::move(toggle); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<FileSystemNode> mRows;
    QStringList mColumns;
    std::function<QString(const FileSystemNode &)> mTitle;
    std::function<void(int)> mToggle;
};
