/*
 * Forwards a delegate's work, from painting to editing, to another delegate chosen by row. Every
 * forwarding method asks dataCellForRow anew: the table delegate's answer comes first, then the
 * column's own cell, then the QStyledItemDelegate base. The view, the cell and the table delegate
 * are held in guarded pointers, which turn null when the objects are destroyed, so the next choice
 * takes over.
 */
#include "ui/CustomNSTableColumn.h"

#include "ui/CustomNSTableColumnDelegate.h"

#include <QAbstractItemView>

CustomNSTableColumn::CustomNSTableColumn(QAbstractItemView *tableView, QAbstractItemDelegate *dataCell,
                                         QObject *parent)
    : QStyledItemDelegate(parent)
    , mTableView(tableView)
    , mDataCell(dataCell)
{
}

QAbstractItemDelegate *CustomNSTableColumn::dataCellForRow(int row) const
{
    // The interface is no QObject, so a dynamic cast finds it; a null or unrelated object gives
    // null and the column's cell is used.
    if (auto *delegate = dynamic_cast<CustomNSTableColumnDelegate *>(mTableDelegate.data())) {
        // The forwarding methods are const, but the delegate takes a mutable column.
        auto *self = const_cast<CustomNSTableColumn *>(this);
        if (QAbstractItemDelegate *cell = delegate->tableColumnInTableViewDataCellForRow(self, mTableView, row))
            return cell;
    }
    return mDataCell;
}

// Each call goes to the row's cell; without any cell, to the standard one.
#define OV_ROW_CELL(index) QAbstractItemDelegate *cell = dataCellForRow((index).row())

void CustomNSTableColumn::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    OV_ROW_CELL(index);
    cell ? cell->paint(painter, option, index) : QStyledItemDelegate::paint(painter, option, index);
}

QSize CustomNSTableColumn::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    OV_ROW_CELL(index);
    return cell ? cell->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

QWidget *CustomNSTableColumn::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    OV_ROW_CELL(index);
    return cell ? cell->createEditor(parent, option, index) : QStyledItemDelegate::createEditor(parent, option, index);
}

// The cell is looked up again here, so the delegate must name the same one for a row while its
// editor is open, or one cell would fill an editor that another created.
void CustomNSTableColumn::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    OV_ROW_CELL(index);
    cell ? cell->setEditorData(editor, index) : QStyledItemDelegate::setEditorData(editor, index);
}

void CustomNSTableColumn::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    OV_ROW_CELL(index);
    cell ? cell->setModelData(editor, model, index) : QStyledItemDelegate::setModelData(editor, model, index);
}

void CustomNSTableColumn::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    OV_ROW_CELL(index);
    cell ? cell->updateEditorGeometry(editor, option, index)
         : QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool CustomNSTableColumn::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    OV_ROW_CELL(index);
    // editorEvent is public in QAbstractItemDelegate, which lets it be called on another delegate.
    return cell ? cell->editorEvent(event, model, option, index)
                : QStyledItemDelegate::editorEvent(event, model, option, index);
}

#undef OV_ROW_CELL
