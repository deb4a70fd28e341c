#pragma once

#include <QPointer>
#include <QTableView>

// A table whose Backspace and Delete keys go to its delegate (not owned)
// instead of the standard handling; every other key is handled as usual.
// A row selected alone (as a screen reader selects it, which leaves the
// current cell where it was) becomes current, on its first cell that takes
// a change, so that space ticks that row's box.
class KeyDownInTableView : public QTableView {
    Q_OBJECT
public:
    explicit KeyDownInTableView(QWidget *parent = nullptr);

    // Any object; it hears of delete keys when it is a
    // KeyDownInTableViewDelegate.
    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    QObject *delegate() const { return mDelegate; }

    static bool isDeleteKey(const QKeyEvent *event);

    void setModel(QAbstractItemModel *model) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void makeSelectedRowCurrent();

    QPointer<QObject> mDelegate;
};
