#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Alerts with nothing to choose (one button) raised while the post-login
// sequence runs wait until it has finished: a modal loop inside it would hold
// back what the daemon is told and, after an automatic sign-in at boot, the
// first backup. The main controller's alert function offers each alert
// here first; the sequence marks itself running and shows what was held
// once it is done.
class PostLoginAlerts : public QObject {
public:
    using Show = std::function<void(const QString &message, const QString &title, const QStringList &buttons)>;

    // The holder of this controller, made on first use.
    static PostLoginAlerts *of(QObject *controller);

    bool isRunning() const { return mRunning; }
    void setRunning(bool running) { mRunning = running; }
    // Keeps the alert when the sequence runs and it has at most one button;
    // false when it is to be shown now.
    bool hold(const QString &message, const QString &title, const QStringList &buttons);
    // From the event loop, once the caller has returned: shows what was held,
    // one after the other, in order.
    void showHeld(Show show);
    int heldCount() const { return int(mHeld.size()); }

private:
    explicit PostLoginAlerts(QObject *controller);

    struct Alert {
        QString message;
        QString title;
        QStringList buttons;
    };
    bool mRunning = false;
    QList<Alert> mHeld;
};
