#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

// The rows of a set table: the path, its size text and, while the daemon
// counts the set, its file count. A row the daemon cannot read shows its
// name in red and nothing else. Drops of file URLs and sorting go to the
// table's controller through the hooks below.
class BackupSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FilenameColumn = 0, SizeColumn = 1, CountColumn = 2, ColumnCount = 3 };

    explicit BackupSetTableModel(QObject *parent = nullptr);

    QList<FileSystemNode> rows() const { return mRows; }
    void setRows(const QList<FileSystemNode> &rows);
    const FileSystemNode *row(int index) const;

    // The column identifiers and sort keys the controllers use.
    static QString columnIdentifier(int column);
    static QString sortKey(int column);

    // Asked at every cell: whether the third column shows counts, and
    // whether unreadable rows are marked.
    void setEnumeratedMode(std::function<bool()> enumerated) { mEnumerated = std::move(enumerated); }
    void setMarksUnreadable(std::function<bool()> marks) { mMarksUnreadable = std::move(marks); }
    // Drops: whether one is welcome now, and what to do with the paths.
    void setDropHandlers(std::function<bool(const QMimeData *)> validate,
                         std::function<bool(const QMimeData *)> accept);
    // Sorting asked by the table's header.
    void setSortHandler(std::function<void(const QString &key, bool ascending)> handler);
    // Called at every cell value, as the table asks for it.
    void setCellValueHook(std::function<void()> hook) { mCellValueHook = std::move(hook); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    // Rows are never dragged out.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The cell texts, as the table shows them.
    QString cellText(int row, int column) const;

private:
    QList<FileSystemNode> mRows;
    std::function<bool()> mEnumerated;
    std::function<bool()> mMarksUnreadable;
    std::function<bool(const QMimeData *)> mValidateDrop;
    std::function<bool(const QMimeData *)> mAcceptDrop;
    std::function<void(const QString &, bool)> mSortHandler;
    std::function<void()> mCellValueHook;
};
