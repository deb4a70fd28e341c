#include "foundation/widgets/AppearanceWatcher.h"

#include "foundation/widgets/HCUtilityStyling.h"

#include <QApplication>
#include <QEvent>

AppearanceWatcher::AppearanceWatcher(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool AppearanceWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // The light palette put back raises one more change, which finds the
    // palette as it should be and ends there.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange
        && HCUtilityStyling::restoreLightAppearance())
        emit appearanceChanged();
    return false;
}
