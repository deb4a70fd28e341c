#include "backup/CenteredWindow.h"

#include "foundation/widgets/HCUtilityStyling.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace CenteredWindow {

void place(QWidget *window)
{
    // A window nobody sized yet takes the size it would show at; one that
    // was sized keeps it.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(window);
    if (!frame.isEmpty()) {
        window->setGeometry(frame.toRect());
        return;
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect centred = window->frameGeometry();
        centred.moveCenter(screen->availableGeometry().center());
        window->move(centred.topLeft());
    }
}

} // namespace CenteredWindow
