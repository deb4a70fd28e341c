#pragma once

#include <QPointer>
#include <QWidget>

// A view that reports every press on it to its delegate (not owned) and
// then handles the press as usual. It shows the pointing hand.
class EventCatcherView : public QWidget {
    Q_OBJECT
public:
    explicit EventCatcherView(QWidget *parent = nullptr);

    // Any object; it hears of clicks when it is an EventCatcherViewDelegate.
    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    QObject *delegate() const { return mDelegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QObject> mDelegate;
};
