// Alerts raised by daemon messages. A message is handled inside the link's
// read callback; an alert shown there would run its event loop inside it, and
// a burst of such messages would stack one loop on another. They wait
// instead, and are shown one at a time once the message has been handled.
// Notices raised during the post-login sequence wait in the same queue: a
// modal loop inside it would hold back what the daemon is told.

#include "shell/OVMainController.h"

#include <QMetaObject>

#include <algorithm>

void OVMainController::showAlertAfterDaemonMessage(const QString &message, const QStringList &buttons,
                                                   std::function<void()> afterAnswer)
{
    queueDaemonAlert({QString(), message, buttons, std::move(afterAnswer)});
}

void OVMainController::queueDaemonAlert(DaemonAlert alert)
{
    const auto same = [&alert](const DaemonAlert &other) {
        return other.title == alert.title && other.message == alert.message && other.buttons == alert.buttons;
    };
    if ((mDaemonAlertOnScreen && same(*mDaemonAlertOnScreen))
        || std::any_of(mDaemonAlerts.cbegin(), mDaemonAlerts.cend(), same))
        return;
    // One failure is often told twice in one sequence: by the step that met
    // it and by the save that ran the step, which tells all it could not do.
    // A waiting alert that says all the other says stands for both; alerts
    // followed by an action are kept as they are.
    const auto tells = [](const DaemonAlert &whole, const DaemonAlert &part) {
        return !whole.afterAnswer && !part.afterAnswer && whole.title == part.title && whole.buttons == part.buttons
            && whole.message.contains(part.message);
    };
    for (DaemonAlert &waiting : mDaemonAlerts) {
        if (tells(waiting, alert))
            return;
        if (tells(alert, waiting)) {
            waiting = std::move(alert);
            return;
        }
    }
    mDaemonAlerts.append(std::move(alert));
    scheduleDaemonAlerts();
}

void OVMainController::scheduleDaemonAlerts()
{
    // The alert on screen shows the others after it; a message being handled
    // schedules them when it is done.
    if (mDaemonAlertsScheduled || isHoldingAlerts() || mDaemonAlertOnScreen)
        return;
    mDaemonAlertsScheduled = true;
    QMetaObject::invokeMethod(this, &OVMainController::showWaitingDaemonAlerts, Qt::QueuedConnection);
}

void OVMainController::showWaitingDaemonAlerts()
{
    mDaemonAlertsScheduled = false;
    // A question asked while a message is handled runs an event loop: the
    // alerts still wait for the message's end.
    if (isHoldingAlerts() || mDaemonAlertOnScreen)
        return;
    QPointer<OVMainController> self(this);
    while (!mDaemonAlerts.isEmpty()) {
        const DaemonAlert alert = mDaemonAlerts.takeFirst();
        mDaemonAlertOnScreen = alert;
        if (alert.title.isNull())
            askUser(alert.message, alert.buttons);
        else
            askUserWithTitle(alert.message, alert.title, alert.buttons);
        if (!self)
            return;
        mDaemonAlertOnScreen.reset();
        if (alert.afterAnswer)
            alert.afterAnswer();
        if (!self)
            return;
    }
}
