#pragma once

#include <QPointer>
#include <QWidget>

// A view that reports every press on it to its delegate (not owned) and
// then handles the press as usual. It shows the pointing hand. To a screen
// reader it is a button, named by its accessible name or else by the texts
// it shows, whose press action reports a press at its centre.
class EventCatcherView : public QWidget {
    Q_OBJECT
public:
    explicit EventCatcherView(QWidget *parent = nullptr);

    // Any object; it hears of clicks when it is an EventCatcherViewDelegate.
    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    QObject *delegate() const { return mDelegate; }

    // A press at the centre, as from the keyboard or a screen reader.
    void press();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QObject> mDelegate;
};
