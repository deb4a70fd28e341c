#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

// A column whose table delegate (not owned) may choose the cell of each
// row; rows it gives no cell for use the column's own cell.
class CustomNSTableColumn : public QStyledItemDelegate {
    Q_OBJECT
public:
    CustomNSTableColumn(QAbstractItemView *tableView, QAbstractItemDelegate *dataCell, QObject *parent = nullptr);

    // Any object; it chooses cells when it is a CustomNSTableColumnDelegate.
    void setTableDelegate(QObject *delegate) { mTableDelegate = delegate; }
    QAbstractItemDelegate *dataCell() const { return mDataCell; }
    QAbstractItemDelegate *dataCellForRow(int row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QPointer<QAbstractItemView> mTableView;
    QPointer<QAbstractItemDelegate> mDataCell;
    QPointer<QObject> mTableDelegate;
};
