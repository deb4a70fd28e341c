#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

// The root of a view that lays out widgets its controller holds as members.
// It hands those back (unparents them) before it deletes its own children,
// so that a window deleting the view never deletes a controller's member,
// and the controller calls releaseOutlets before its members go.
class OutletHostView : public QWidget {
    Q_OBJECT
public:
    explicit OutletHostView(const QString &name, QWidget *parent = nullptr);
    ~OutletHostView() override;

    void borrow(std::initializer_list<QWidget *> outlets);
    void borrow(QWidget *outlet);
    // Unparents every borrowed widget still inside this view.
    void releaseOutlets();
    // What a controller does before its members go: each of them leaves
    // whatever widget holds it, wherever that is.
    static void releaseEverywhere(const QList<QWidget *> &outlets);

signals:
    // The view is about to be shown.
    void willAppear();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QPointer<QWidget>> mBorrowed;
};
