#pragma once

class CustomNSTableColumn;
class QAbstractItemDelegate;
class QAbstractItemView;

// A table's delegate that picks the cell of some rows itself (a tree's
// "Loading..." row, a list's not-found row); no cell for the other rows.
class CustomNSTableColumnDelegate {
public:
    virtual ~CustomNSTableColumnDelegate() = default;
    virtual QAbstractItemDelegate *tableColumnInTableViewDataCellForRow(CustomNSTableColumn *column,
                                                                        QAbstractItemView *tableView, int row) = 0;
};
