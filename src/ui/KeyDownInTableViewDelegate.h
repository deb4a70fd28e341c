#pragma once

class KeyDownInTableView;

// Told when Backspace or Delete is pressed in the table.
class KeyDownInTableViewDelegate {
public:
    virtual ~KeyDownInTableViewDelegate() = default;
    virtual void deleteItemFromTableView(KeyDownInTableView *tableView) = 0;
};
