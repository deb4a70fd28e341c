#pragma once

#include <QObject>

// Watches the desktop's appearance (a light or dark theme, a new palette).
// The application keeps its light look: when the desktop changes the
// application's palette, the light one is put back and appearanceChanged
// tells the views to apply their colours again.
class AppearanceWatcher : public QObject {
    Q_OBJECT
public:
    explicit AppearanceWatcher(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void appearanceChanged();
};
