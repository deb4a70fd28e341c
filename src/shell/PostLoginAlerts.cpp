/*
 * Queues one-button alerts while a flag is set and replays them from the event loop. The holder is
 * a named child of the controller, so callers passing the same controller share one queue and one
 * flag.
 */
#include "shell/PostLoginAlerts.h"

#include <QTimer>

namespace {

const QString kName = QStringLiteral("postLoginAlerts");

} // namespace

PostLoginAlerts::PostLoginAlerts(QObject *controller)
    : QObject(controller)
{
    setObjectName(kName);
}

PostLoginAlerts *PostLoginAlerts::of(QObject *controller)
{
    // Only this class makes children of that name.
    if (QObject *found = controller->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
        return static_cast<PostLoginAlerts *>(found);
    return new PostLoginAlerts(controller);
}

bool PostLoginAlerts::hold(const QString &message, const QString &title, const QStringList &buttons)
{
    if (!mRunning || buttons.size() > 1)
        return false;
    mHeld.append({message, title, buttons});
    return true;
}

void PostLoginAlerts::showHeld(Show show)
{
    if (mHeld.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, show = std::move(show)] {
        // The flag is tested again before each alert, since show may run an event loop in which
        // the sequence restarts.
        while (!mRunning && !mHeld.isEmpty()) {
            const Alert alert = mHeld.takeFirst();
            show(alert.message, alert.title, alert.buttons);
        }
    });
}
