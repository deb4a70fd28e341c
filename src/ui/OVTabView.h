#pragma once

#include <QPointer>
#include <QStackedWidget>

// The tab view that holds the feature views, on white. It remembers the tab
// controller, which sets itself when its view is built.
class OVTabView : public QStackedWidget {
    Q_OBJECT
public:
    explicit OVTabView(QWidget *parent = nullptr);

    void setControllerDelegate(QObject *controller) { mControllerDelegate = controller; }
    QObject *controllerDelegate() const { return mControllerDelegate; }

private:
    QPointer<QObject> mControllerDelegate;
};
