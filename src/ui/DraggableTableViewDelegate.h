#pragma once

#include <QList>

class DraggableTableView;

// Told which rows to delete when Backspace or Delete is pressed in the
// table.
class DraggableTableViewDelegate {
public:
    virtual ~DraggableTableViewDelegate() = default;
    virtual void deleteIndexes(DraggableTableView *tableView, const QList<int> &rows) = 0;
};
