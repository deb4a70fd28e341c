#pragma once

#include "backupset/ExclusionRows.h"

#include <QAbstractTableModel>
#include <QFileIconProvider>

#include <functional>

// One of the two tables of the exclusion settings view over its rows: the
// columns "State" (a check box) and "Path". Clicks and edits go to the view
// controller, which applies the rules and reloads.
class ExclusionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { FullPath, Pattern };
    enum Column { StateColumn = 0, PathColumn = 1 };

    ExclusionTableModel(Kind kind, ExclusionRows *rows, QObject *parent = nullptr);

    void setStateClicked(std::function<void(int row)> handler) { mStateClicked = std::move(handler); }
    void setNameEdited(std::function<void(int row, const QVariant &value)> handler) { mNameEdited = std::move(handler); }
    // Redraws every row (the rows changed underneath).
    void reloadData();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    static QString columnIdentifier(int column);

private:
    const QList<SourceListNode> &list() const;

    Kind mKind;
    ExclusionRows *mRows;
    QFileIconProvider mIcons;
    // The row count the view was last told of.
    int mShownRows = 0;
    std::function<void(int)> mStateClicked;
    std::function<void(int, const QVariant &)> mNameEdited;
};
