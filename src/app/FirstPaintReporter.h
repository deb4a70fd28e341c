#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTextStream>
#include <QWidget>

// Prints "first paint" once a widget of the window is first drawn. The
// start-up benchmark reads it from the application (with
// ORVANE_REPORT_FIRST_PAINT set) and from its hello-world window alike.
// Installed on the application, so a window whose own area is covered by its
// children still counts.
class FirstPaintReporter : public QObject {
public:
    explicit FirstPaintReporter(QWidget *window) : QObject(window), mWindow(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == mWindow) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTextStream(stdout) << "first paint" << Qt::endl;
        }
        return false;
    }

private:
    QWidget *mWindow;
};
