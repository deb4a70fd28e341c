#include "backup/CenteredWindow.h"

#include "foundation/widgets/HCUtilityStyling.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace CenteredWindow {

void place(QWidget *window)
{
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(window);
    if (!frame.isEmpty()) {
        window->setGeometry(frame.toRect());
        return;
    }
    window->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect centred = window->frameGeometry();
        centred.moveCenter(screen->availableGeometry().center());
        window->move(centred.topLeft());
    }
}

} // namespace CenteredWindow
