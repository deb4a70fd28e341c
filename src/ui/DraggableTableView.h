#pragma once

#include <QPointer>
#include <QTableView>

// The backup-set and restore-set tables: delete keys reach the delegate
// (not owned) with the selected rows after their standard handling, the
// select-all shortcut selects every row and goes on to the menus, and a
// right click selects the row under it unless it is already selected.
class DraggableTableView : public QTableView {
    Q_OBJECT
public:
    explicit DraggableTableView(QWidget *parent = nullptr);

    // Any object; it hears of delete keys when it is a
    // DraggableTableViewDelegate.
    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    QObject *delegate() const { return mDelegate; }

    QList<int> selectedRowIndexes() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rightMouseDown(QMouseEvent *event);

    QPointer<QObject> mDelegate;
};
